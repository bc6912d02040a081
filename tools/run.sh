#!/usr/bin/env bash
# Installs what is needed, builds Corvela with its plug-ins and starts it from
# its staged install folder. Without a display it starts under Xvfb.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/tools/install-deps.sh"
"$root/tools/build.sh" release Corvela corvela_stage corvela_plugins
source "$root/tools/session.sh"
corvela_need_display
corvela_need_sound
"$root/build/release/Corvela/Corvela" "$@"
