#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds and runs every test (headless), then
# builds the core with AddressSanitizer and UndefinedBehaviorSanitizer (leak checking on) and
# runs its tests there, so that undefined behaviour and leaks fail the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh xvfb xauth fonts-dejavu-core clang-format docbook-xsl python3-pyatspi at-spi2-core dbus-x11 \
  xdotool poppler-utils openssl
scripts/check-format.sh
scripts/setup.sh
# Every core at once: most window and at-spi tests wait on the browser or the bus, not the CPU.
jobs=$(($(nproc) > 2 ? $(nproc) : 2))
ctest --test-dir build --output-on-failure --timeout 600 -j"$jobs"
JOBS=$jobs scripts/sanitize.sh --core -j"$jobs"
