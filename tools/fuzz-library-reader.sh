#!/usr/bin/env bash
# fuzz-library-reader.sh build <folder>
#   builds the libFuzzer target of the library file reader with clang into the
#   folder (the build step does this; the test only runs it).
# fuzz-library-reader.sh run <folder> [seconds] [seed]
#   runs it for the given time (default 45 s) with a fixed seed (default 1),
#   from the seeds in tests/fuzz/seeds and an empty working corpus, so the
#   same seed replays the same run. Exits non-zero when the fuzzer finds a
#   crash, a hang or a sanitizer report, or when the target was not built.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
usage="usage: fuzz-library-reader.sh build <folder> | run <folder> [seconds] [seed]"
mode=${1:?$usage}
out=${2:?$usage}

case "$mode" in
  build)
    if [ ! -f "$out/build.ninja" ]; then
      cmake -S "$root/tests/fuzz" -B "$out" -G Ninja \
            -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    fi
    cmake --build "$out" -- -j"${CORVELA_JOBS:-3}"
    ;;
  run)
    seconds=${3:-45}
    seed=${4:-1}
    fuzzer="$out/library_reader_fuzzer"
    [ -x "$fuzzer" ] || { echo "$fuzzer is not built (the build step makes it)" >&2; exit 1; }
    echo "library reader fuzz: seed $seed for $seconds s (replay: $0 run $out $seconds $seed)"
    rm -rf "$out/corpus"
    mkdir -p "$out/corpus" "$out/artifacts"
    cd "$out"
    ./library_reader_fuzzer -seed="$seed" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$out/artifacts/" -print_final_stats=1 \
        "$out/corpus" "$root/tests/fuzz/seeds"
    ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
