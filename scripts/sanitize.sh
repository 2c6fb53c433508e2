#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs the tests there.
#
# Usage: scripts/sanitize.sh [--core] [ctest arguments...]     e.g. scripts/sanitize.sh -j2
#
# Without --core: everything into build-asan, the whole test suite. With --core (what
# scripts/test.sh runs): the core only, without the window (-DSULVANA_BUILD_APP=OFF), into
# build-asan-core, and its tests, all with leak checking.
#
# Leak checking is on for every test of ours. The window tests start QtWebEngine, whose browser
# process keeps Chromium's own allocations (and an uninstrumented library's caches) alive until
# exit by design; for those tests leak checking and the new/delete size check (which trips inside
# Chromium itself) are off, and the leak report comes from the core tests and valgrind
# (scripts/valgrind.sh). Undefined behaviour stops a test. Reports from libraries that are not
# ours are suppressed in scripts/sanitizer/ (asan.supp, lsan.supp, ubsan.supp), each with its
# reason. Tests that bound the process's data size skip their out-of-memory rows in a sanitizer
# build: AddressSanitizer's own mappings count against the bound, and it dies when one fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
core=0
if [ "${1:-}" = "--core" ]; then
  core=1
  shift
fi
scripts/install-deps.sh
if ((core)); then
  build=build-asan-core
  app=OFF
else
  build=build-asan
  app=ON
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSULVANA_SANITIZE=ON -DSULVANA_BUILD_APP=$app \
  ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"${JOBS:-2}"

supp=$root/scripts/sanitizer
export ASAN_OPTIONS=${ASAN_OPTIONS:-suppressions=$supp/asan.supp:detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=0:check_initialization_order=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$supp/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp}

status=0
ctest --test-dir "$build" --output-on-failure --timeout 900 -E '^tst_window_' "$@" || status=1
if ((!core)); then
  # QtWebEngine (Chromium) in the window tests: no leak checking, see above; and Chromium's own
  # sized deletes inside libQt6WebEngineCore (its objects freed as a base type when a page closes)
  # are not checked either.
  ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0:new_delete_type_mismatch=0" \
    ctest --test-dir "$build" --output-on-failure --timeout 900 -R '^tst_window_' "$@" || status=1
fi
exit $status
