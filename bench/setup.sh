#!/usr/bin/env bash
# Installs the build's packages and the tools the benchmarks compare against, only those
# missing (Debian 12).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh libxml2-utils xsltproc xalan libsaxonhe-java default-jre-headless qpdf time python3 docbook-xsl >&2
