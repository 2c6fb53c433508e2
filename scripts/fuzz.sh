#!/usr/bin/env bash
# Builds the fuzz harnesses (clang, libFuzzer, address and undefined sanitizers) into build-fuzz,
# writes fresh seed corpora and runs each harness for a bounded time, one after the other.
# Inputs that crash, leak, time out or break an invariant are copied into
# tests/data/fuzz-regressions/<harness>/, which the <harness>_regressions tests replay.
#
# Usage: scripts/fuzz.sh [seconds-per-harness] [harness...]   (default 60 s, every harness)
# The growing corpora stay in build-fuzz/fuzz-corpus/ between runs; logs in build-fuzz/fuzz-logs/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh clang-14 libclang-rt-14-dev
seconds=${1:-60}
shift || true
build=$root/build-fuzz # absolute: a harness may change its current folder

CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S . -B "$build" -G Ninja -DSULVANA_BUILD_APP=OFF -DSULVANA_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 >/dev/null

harnesses=("$@")
if ((${#harnesses[@]} == 0)); then
  mapfile -t harnesses < <(find "$build/fuzz" -maxdepth 1 -type f -executable -name 'fuzz_*' ! -name fuzz_make_seeds \
                           -printf '%f\n' | sort)
fi

seeds=$build/fuzz-seeds
rm -rf "$seeds"
"$build/fuzz/fuzz_make_seeds" "$seeds"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
found=0
printf '%-16s %10s %8s %8s %7s  %s\n' harness executions cov ft corpus findings
for h in "${harnesses[@]}"; do
  corpus=$build/fuzz-corpus/$h
  artifacts=$build/fuzz-artifacts/$h
  logs=$build/fuzz-logs
  mkdir -p "$corpus" "$artifacts" "$logs" "$seeds/$h"
  log=$logs/$h.log
  dict=()
  case $h in
    fuzz_parse | fuzz_transform | fuzz_tree_dump) dict=(-dict="$root/fuzz/xml.dict") ;;
  esac
  before=$(find "$artifacts" -type f | wc -l)
  nice "$build/fuzz/$h" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=1536 -max_len=16384 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "${dict[@]}" "$corpus" "$seeds/$h" >"$log" 2>&1 || true
  after=$(find "$artifacts" -type f | wc -l)
  findings=$((after - before))
  if ((findings > 0)); then
    found=1
    mkdir -p "tests/data/fuzz-regressions/$h"
    find "$artifacts" -type f -printf '%T@ %p\n' | sort -n | tail -n "$findings" | cut -d' ' -f2- |
      while IFS= read -r f; do cp -n "$f" "tests/data/fuzz-regressions/$h/"; done
  fi
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo '?')
  last=$(grep -E '^#[0-9]+' "$log" | grep -o 'cov: [0-9]* ft: [0-9]* corp: [0-9]*' | tail -1)
  cov=$(sed -n 's/cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.*ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.*corp: \([0-9]*\).*/\1/p' <<<"$last")
  printf '%-16s %10s %8s %8s %7s  %s\n' "$h" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$findings"
done
if ((found)); then
  echo "New findings copied into tests/data/fuzz-regressions/ (see $build/fuzz-logs/)."
  exit 1
fi
