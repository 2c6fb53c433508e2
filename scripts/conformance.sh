#!/usr/bin/env bash
# Runs the W3C XML Conformance Test Suite (not-wf, valid and invalid cases) through the program's
# parse path. The suite's archive is unpacked into a temporary folder for the run and removed after.
#
# Usage: scripts/conformance.sh [--build-dir DIR] [--runner PATH] [--zip PATH] [--verbose]
#   --build-dir  where to build the runner (default: build)
#   --runner     an already built conformance_runner (nothing is built)
#   --zip        the suite's archive (default: ../shared/testdata/xmlts20130923.zip from the
#                repository, or $XMLTS_ZIP)
# Exit status 0: every case agrees or is a listed known deviation (tests/conformance/known-deviations.txt).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=build
runner=
zip=${XMLTS_ZIP:-}
extra=()
while (($#)); do
  case $1 in
    --build-dir) build=$2; shift 2 ;;
    --runner) runner=$2; shift 2 ;;
    --zip) zip=$2; shift 2 ;;
    --verbose) extra+=(--verbose); shift ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
if [ -z "$zip" ]; then
  for candidate in "$root/../shared/testdata" "$root/../../shared/testdata"; do
    if [ -f "$candidate/xmlts20130923.zip" ]; then zip=$candidate/xmlts20130923.zip; break; fi
  done
fi
[ -f "$zip" ] || { echo "xmlts20130923.zip not found; pass --zip PATH" >&2; exit 2; }
zip=$(cd "$(dirname "$zip")" && pwd)/$(basename "$zip")

if [ -z "$runner" ]; then
  cd "$root"
  [ -f "$build/build.ninja" ] || [ -f "$build/Makefile" ] || cmake -S . -B "$build" -G Ninja >/dev/null
  cmake --build "$build" -j2 --target conformance_runner >/dev/null
  runner=$root/$build/tests/conformance/conformance_runner
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && cmake -E tar xf "$zip")
"$runner" "$tmp/xmlconf" "$root/tests/conformance/known-deviations.txt" "${extra[@]}"
