#!/usr/bin/env bash
# build.sh <config> [targets...]: configures and builds one configuration into
# build/<config>. Configurations: release, asan (ASan + UBSan), tsan.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
config=${1:-release}; shift || true

case "$config" in
  release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan)    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" -DCORVELA_SANITIZE=address) ;;
  tsan)    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" -DCORVELA_SANITIZE=thread) ;;
  *) echo "unknown configuration: $config" >&2; exit 2 ;;
esac

dir="${CORVELA_BUILD_ROOT:-$root/build}/$config"
# A configuration whose flags changed since it was made is made afresh.
wanted="${flags[*]}"
if [ ! -f "$dir/build.ninja" ] || [ "$(cat "$dir/.corvela-flags" 2>/dev/null)" != "$wanted" ]; then
  rm -rf "$dir"
  cmake -S "$root" -B "$dir" -G Ninja "${flags[@]}" >/dev/null
  echo "$wanted" > "$dir/.corvela-flags"
fi
target_args=()
for t in "$@"; do target_args+=(--target "$t"); done
cmake --build "$dir" "${target_args[@]}" -- -j"${CORVELA_JOBS:-$(nproc)}"
