#!/usr/bin/env bash
# Installs what is missing, builds and starts the program with the caller's arguments, in the
# caller's current folder: relative file names, and the work files, are taken from there.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/scripts/setup.sh"
exec "$repo/build/app/sulvana" "$@"
