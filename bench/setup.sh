#!/usr/bin/env bash
# Installs the tools the benchmarks compare against, only those missing (Debian 12).
set -euo pipefail

# libmimalloc-dev: sulvana-cli links mimalloc when it is there (see cli/CMakeLists.txt).
packages=(libxml2-utils xsltproc xalan libsaxonhe-java default-jre-headless qpdf time python3 libmimalloc-dev)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}" >&2
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi
