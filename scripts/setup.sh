#!/usr/bin/env bash
# Installs what is missing (Debian 12 or 13) and builds. Quick when everything is already there.
# Usage: scripts/setup.sh [extra packages...]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh "$@"

build_type=${BUILD_TYPE:-RelWithDebInfo}
extra=()
[ "${CI:-}" = "true" ] && extra+=(-DSULVANA_WERROR=ON)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$build_type" "${extra[@]}" ${CMAKE_ARGS:-} >/dev/null
cmake --build build -j"$(nproc)"
