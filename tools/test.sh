#!/usr/bin/env bash
# Installs what is needed, builds every configuration and runs every test:
# the whole suite in the release and the ASan + UBSan builds, and the
# thread-heavy suites listed in tests/tsan-suites.txt under TSan. A test that
# is skipped or does not run counts as failed; a test that cannot run in a
# configuration is left out by name below, with the reason beside it. Each
# configuration's build and test time is printed.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/tools/install-deps.sh" || exit 1
source "$root/tools/session.sh"
corvela_need_display
corvela_need_sound
export CORVELA_REGISTRY_FILE=/nonexistent/corvela.conf   # tests never read the machine's key

jobs=${CORVELA_JOBS:-$(nproc)}
passed=0
failed=0
log=$(mktemp)
details=$(mktemp)

build_root=${CORVELA_BUILD_ROOT:-$root/build}
timings=()
failures=()   # what failed, repeated at the end where a log's tail shows it

# Tests left out of a configuration's run (ctest -E patterns), each with the
# reason it cannot run there.
left_out_release=()
left_out_asan=(
  'EffectHostAllocationTest\.'   # counts allocations through operator new, which the sanitizer replaces
)

# failure_output <config> <ctest line "Name (Failed)">: the end of what that
# test printed, kept to be shown again at the end of the run.
failure_output() {
  local test=${2% (*}
  echo "--- $1: $test, the end of its output ---"
  awk -v t="$test" '
    $0 ~ /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { inside = (index($0, ": " t " ") > 0) }
    / tests passed, [0-9]+ tests? failed out of / { inside = 0 }
    inside && ! /^ +Start +[0-9]+: /' "$log" | tail -n 40
}

count_ctest() {  # adds up ctest's "N% tests passed, F tests failed out of T"; skips fail
  local line; line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n1)
  if [ -z "$line" ]; then failed=$((failed + 1)); failures+=("$1: ctest did not finish"); return; fi
  local f t
  f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  t=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
  # ctest counts a skipped test as passed and a disabled one not at all; both fail here.
  local not_run skipped disabled
  not_run=$(sed -n '/The following tests did not run:/,/^$/p' "$log" | grep -E '\((Skipped|Disabled)\)')
  skipped=$(grep -c '(Skipped)' <<<"$not_run")
  disabled=$(grep -c '(Disabled)' <<<"$not_run")
  if [ -n "$not_run" ]; then
    echo "Skipped or disabled, counted as failed:"; echo "$not_run"
  fi
  local name
  while read -r name; do
    [ -n "$name" ] || continue
    failures+=("$1: $name")
    failure_output "$1" "${name#* - }" >>"$details"
  done < <(sed -n '/The following tests FAILED:/,/^Errors while running/p' "$log" | grep -E '^[[:space:]]+[0-9]+ - ' | sed -E 's/^[[:space:]]+//')
  while read -r name; do
    [ -n "$name" ] && failures+=("$1: $name")
  done <<<"$not_run"
  passed=$((passed + t - f - skipped)); failed=$((failed + f + skipped + disabled))
}

# time_config <config> <start seconds>: notes how long a configuration took.
time_config() {
  local took=$((SECONDS - $2))
  timings+=("$1: $((took / 60)) min $((took % 60)) s")
  echo "=== $1: took $((took / 60)) min $((took % 60)) s ==="
}

# The media fixtures are made once, and each configuration's build gets a copy
# before its tests run, so the clips ffmpeg takes longest to encode (the 4K
# HEVC one) are encoded once per run rather than once per configuration.
shared_media="$build_root/test-media-shared"
give_test_media() {  # give_test_media <build dir>
  "$root/tools/make-test-media.sh" "$shared_media" >/dev/null || return 0   # the tests' own step reports it
  mkdir -p "$1/test-media"
  cp -a "$shared_media/." "$1/test-media/"
}

run_config() {  # run_config <config> <left-out patterns...>
  local config=$1; shift
  local start=$SECONDS
  local exclude=()
  if [ $# -gt 0 ]; then exclude=(-E "$(IFS='|'; echo "$*")"); fi
  echo "=== $config: build ==="
  if ! "$root/tools/build.sh" "$config"; then failed=$((failed + 1)); failures+=("$config: build"); time_config "$config" "$start"; return; fi
  echo "=== $config: built in $(( (SECONDS - start) / 60 )) min $(( (SECONDS - start) % 60 )) s; test ==="
  give_test_media "$build_root/$config"
  (cd "$build_root/$config" && ctest --output-on-failure -j"$jobs" "${exclude[@]}") 2>&1 | tee "$log"
  count_ctest "$config"
  time_config "$config" "$start"
}

run_config release "${left_out_release[@]}"

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_config asan "${left_out_asan[@]}"

# Lines: <test program target> <gtest filter>
mapfile -t tsan_lines < <(grep -v '^#' "$root/tests/tsan-suites.txt" | awk 'NF')
# ThreadSanitizer maps its shadow memory at fixed addresses, which a kernel
# with high mmap randomisation (vm.mmap_rnd_bits above 28) collides with; the
# programs run with address randomisation off for themselves.
tsan_run=()
if setarch "$(uname -m)" -R true 2>/dev/null; then tsan_run=(setarch "$(uname -m)" -R); fi
tsan_out=$(mktemp)
if [ ${#tsan_lines[@]} -gt 0 ]; then
  tsan_start=$SECONDS
  echo "=== tsan: build ==="
  targets=$(printf '%s\n' "${tsan_lines[@]}" | awk '{print $1}' | sort -u)
  # shellcheck disable=SC2086
  if "$root/tools/build.sh" tsan $targets corvela_stage corvela_plugins; then
    echo "=== tsan: built in $(( (SECONDS - tsan_start) / 60 )) min $(( (SECONDS - tsan_start) % 60 )) s ==="
    give_test_media "$build_root/tsan"
    for line in "${tsan_lines[@]}"; do
      read -r target filter <<<"$line"
      echo "=== tsan: $target $filter ==="
      program=$(find "$build_root/tsan/tests" -name "$target" -type f -perm -u+x | head -n1)
      if [ -z "$program" ]; then echo "no test program $target"; failed=$((failed + 1)); failures+=("tsan: no program $target"); continue; fi
      TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp" \
        "${tsan_run[@]}" "$program" --gtest_filter="${filter:-*}" 2>&1 | tee "$tsan_out" | grep -vE '^\[ +(RUN|OK) +\]'
      code=${PIPESTATUS[0]}
      # A filter that matches nothing, or a test that skips, proves nothing.
      if [ "$code" -eq 0 ] && ! grep -q '^\[  SKIPPED \]' "$tsan_out" && \
         ! grep -qE '^\[==========\] 0 tests' "$tsan_out"; then
        passed=$((passed + 1))
      else
        echo "=== tsan: $target $filter failed ==="
        failed=$((failed + 1)); failures+=("tsan: $target $filter")
        { echo "--- tsan: $target $filter, the end of its output ---"; tail -n 40 "$tsan_out"; } >>"$details"
      fi
    done
  else
    failed=$((failed + 1)); failures+=("tsan: build")
  fi
  time_config tsan "$tsan_start"
fi

cat "$details"
rm -f "$log" "$tsan_out" "$details"
printf 'Time per configuration:\n'; printf '  %s\n' "${timings[@]}"
if [ ${#failures[@]} -gt 0 ]; then printf 'Failed:\n'; printf '  %s\n' "${failures[@]}"; fi
echo "Total: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
