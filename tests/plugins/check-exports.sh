#!/usr/bin/env bash
# check-exports.sh <plugin folder>: every EFX*.so there must export exactly
# VSTPluginMain and main (nm -D, defined symbols only).
set -euo pipefail
folder=$1
shopt -s nullglob
libraries=("$folder"/EFX*.so)
if [ ${#libraries[@]} -eq 0 ]; then
  echo "no plug-in libraries in $folder" >&2
  exit 1
fi
status=0
for library in "${libraries[@]}"; do
  exports=$(nm -D --defined-only "$library" | awk '{print $3}' | grep -v '^$' | sort | tr '\n' ' ')
  if [ "$exports" != "VSTPluginMain main " ]; then
    echo "$(basename "$library") exports: $exports" >&2
    status=1
  fi
done
exit $status
