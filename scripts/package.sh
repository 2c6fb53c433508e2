#!/usr/bin/env bash
# Builds the Debian package of sulvana into build-pkg/ (sulvana_VERSION_ARCH.deb): the window
# and sulvana-cli in release mode with Debian's hardening flags, installed under /usr with
# their desktop entry, icons, AppStream data and manual pages. The package's Depends come
# from the binaries (dpkg-shlibdeps). Then checks the metadata and runs lintian on the package;
# lintian errors fail the script, its other findings are printed.
# Usage: scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh dpkg-dev file gzip xz-utils lintian appstream desktop-file-utils

appstreamcli validate --no-net --pedantic packaging/*.metainfo.xml
desktop-file-validate packaging/*.desktop

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# CMake reads CFLAGS, CXXFLAGS and LDFLAGS when it first configures; it has no CPPFLAGS.
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CFLAGS CXXFLAGS LDFLAGS

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# A fresh folder each time, so that flags from an earlier configure cannot linger.
rm -rf build-pkg
cmake -S . -B build-pkg -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "${launcher[@]}"
# Only what the package holds; the tests and benchmarks are left out.
cmake --build build-pkg -j"$(nproc)" --target sulvana sulvana-cli sulvana_docs
(cd build-pkg && cpack -G DEB)

deb=$(ls build-pkg/sulvana_*.deb)
echo
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
echo "Size: $(stat -c %s "$deb") bytes"
echo
echo "lintian:"
lintian --info --display-level '>=pedantic' --fail-on error "$deb"
echo "Package: $deb"
