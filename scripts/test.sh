#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds and runs every test (headless).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh xvfb xauth fonts-dejavu-core clang-format docbook-xsl
scripts/check-format.sh
scripts/setup.sh
ctest --test-dir build --output-on-failure --timeout 600
