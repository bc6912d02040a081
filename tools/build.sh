#!/usr/bin/env bash
# build.sh <config> [targets...]: configures and builds one configuration into
# build/<config>. Configurations: release, asan (ASan + UBSan), tsan.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
config=${1:-release}; shift || true

# Debug information is line tables and functions (-g1): every backtrace, from
# gdb or a sanitizer, still names the function, file and line, and a cold
# build takes about a fifth less time than with every variable described.
case "$config" in
  release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG") ;;
  asan)    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCORVELA_SANITIZE=address) ;;
  tsan)    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCORVELA_SANITIZE=thread) ;;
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
