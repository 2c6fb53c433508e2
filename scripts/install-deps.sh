#!/usr/bin/env bash
# Installs with apt-get whatever packages of the build are missing (the names are the same on
# Debian 12 and 13), plus the packages named as arguments. Quick when everything is already there.
# Usage: scripts/install-deps.sh [extra packages...]
set -euo pipefail
packages=(cmake g++ ninja-build pkg-config
          qt6-base-dev qt6-base-private-dev qt6-webengine-dev libxml2-dev libxslt1-dev zlib1g-dev
          libmimalloc-dev
          qt6-l10n-tools qt6-tools-dev
          "$@")
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

