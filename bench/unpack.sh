#!/bin/sh
# Unpacking benchmark: our unpack step beside base64 -di | zlib-flate -uncompress and a bare
# zlib loop, on a reproducible packed file carrying about 100 MB of XML.
#
#   bench/unpack.sh [RUNS] [MEGABYTES]
#
# Needs zlib-flate (package qpdf) and GNU base64. Builds bench/unpack_bench in build-bench/
# (RelWithDebInfo) unless BUILD_DIR names an existing build; work files go to a temporary
# folder (about 4 x MEGABYTES of disk) that is removed afterwards unless KEEP=1.
set -eu

RUNS=${1:-5}
MEGABYTES=${2:-100}
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$SRC/build-bench}

for tool in base64 zlib-flate; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (zlib-flate: apt-get install -y qpdf)" >&2; exit 1; }
done

if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    cmake -S "$SRC" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSULVANA_BUILD_APP=OFF >/dev/null
fi
cmake --build "$BUILD_DIR" -j2 --target unpack_bench >/dev/null

WORK=$(mktemp -d "${TMPDIR:-/tmp}/unpack-bench.XXXXXX")
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$WORK"' EXIT
echo "machine: $(nproc) cores, $(uname -sr); zlib-flate from qpdf $(dpkg-query -W -f '${Version}' qpdf 2>/dev/null || echo '?')"
"$BUILD_DIR/bench/unpack_bench" "$WORK" "$RUNS" "$MEGABYTES"
