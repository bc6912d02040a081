#!/usr/bin/env bash
# Shows the preferences page under Xvfb and captures the screen.
# Usage: preferences-screenshot.sh <test_ui program> <screenshot.png> [en|ja]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
program=${1:?test_ui program}
shot=${2:?screenshot file}
GUI_SCREEN=1024x600x24 gui_start_display
CORVELA_SCREENSHOT="$shot" CORVELA_SCREENSHOT_LANGUAGE="${3:-en}" \
  "$program" --gtest_filter='SettingsPageLook.screenshotOnTheDisplay'
