#!/usr/bin/env bash
# Installs what is needed, builds every configuration and runs every test:
# the whole suite in the release and the ASan + UBSan builds, and the
# thread-heavy suites listed in tests/tsan-suites.txt under TSan.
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

count_ctest() {  # adds up ctest's "N% tests passed, F tests failed out of T"
  local line; line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n1)
  if [ -z "$line" ]; then failed=$((failed + 1)); return; fi
  local f t
  f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  t=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
  passed=$((passed + t - f)); failed=$((failed + f))
}

run_config() {  # run_config <config>
  local config=$1
  echo "=== $config: build ==="
  if ! "$root/tools/build.sh" "$config"; then failed=$((failed + 1)); return; fi
  echo "=== $config: test ==="
  (cd "$root/build/$config" && ctest --output-on-failure -j"$jobs") 2>&1 | tee "$log"
  count_ctest
}

run_config release

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_config asan

# Lines: <test program target> <gtest filter>
mapfile -t tsan_lines < <(grep -v '^#' "$root/tests/tsan-suites.txt" | awk 'NF')
if [ ${#tsan_lines[@]} -gt 0 ]; then
  echo "=== tsan: build ==="
  targets=$(printf '%s\n' "${tsan_lines[@]}" | awk '{print $1}' | sort -u)
  # shellcheck disable=SC2086
  if "$root/tools/build.sh" tsan $targets corvela_stage corvela_plugins; then
    "$root/tools/make-test-media.sh" "$root/build/tsan/test-media"
    for line in "${tsan_lines[@]}"; do
      read -r target filter <<<"$line"
      echo "=== tsan: $target $filter ==="
      program=$(find "$root/build/tsan/tests" -name "$target" -type f -perm -u+x | head -n1)
      if [ -n "$program" ] && \
         TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp" \
         "$program" --gtest_filter="${filter:-*}" --gtest_brief=1; then
        passed=$((passed + 1))
      else
        failed=$((failed + 1))
      fi
    done
  else
    failed=$((failed + 1))
  fi
fi

rm -f "$log"
echo "Total: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
