#!/usr/bin/env bash
# Runs the core tests (no window, no browser) under valgrind's memcheck in the ordinary build:
# any memory error or a leak of ours (definitely or indirectly lost) fails.
#
# Usage: scripts/valgrind.sh [test-name-pattern]      (default: every tst_core_* test)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh valgrind
pattern=${1:-tst_core_}
build=build
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j"${JOBS:-2}" >/dev/null

# Under valgrind a test function runs many times slower than QtTest's watchdog (5 min) allows.
export QTEST_FUNCTION_TIMEOUT=${QTEST_FUNCTION_TIMEOUT:-7200000}
status=0
for test in $(find "$build/tests" -maxdepth 1 -type f -executable -name "*${pattern}*" | sort); do
  name=$(basename "$test")
  log=$build/valgrind-$name.log
  work=$(mktemp -d)
  printf '%-24s ' "$name"
  # Tests write only inside their own temporary folders; the run starts in an empty one.
  if (cd "$work" && valgrind --tool=memcheck --leak-check=full --errors-for-leak-kinds=definite,indirect \
        --show-leak-kinds=definite,indirect --error-exitcode=99 --track-origins=no --num-callers=30 \
        --suppressions="$root/scripts/sanitizer/valgrind.supp" --log-file="$root/$log" \
        "$root/$test" -silent >/dev/null 2>&1); then
    echo "clean"
  else
    echo "FAILED (see $log)"
    status=1
  fi
  grep -E 'ERROR SUMMARY|definitely lost|indirectly lost' "$log" | sed 's/^==[0-9]*== /    /'
  rm -rf "$work"
done
exit $status
