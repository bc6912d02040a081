#!/usr/bin/env bash
# fuzz-library-reader.sh <build folder> [seconds]: builds the libFuzzer target
# of the library file reader with clang into the folder and runs it for the
# given time (default 45 s), starting from the seeds in tests/fuzz/seeds.
# Exits non-zero when the fuzzer finds a crash, a hang or a sanitizer report.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:?usage: fuzz-library-reader.sh <build folder> [seconds]}
seconds=${2:-45}

if [ ! -f "$out/build.ninja" ]; then
  cmake -S "$root/tests/fuzz" -B "$out" -G Ninja \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$out" -- -j"${CORVELA_JOBS:-3}"

mkdir -p "$out/corpus" "$out/artifacts"
cd "$out"
./library_reader_fuzzer -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$out/artifacts/" -print_final_stats=1 \
    "$out/corpus" "$root/tests/fuzz/seeds"
