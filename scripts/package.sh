#!/usr/bin/env bash
# Builds the Debian package (build-package/liravon_<version>_<arch>.deb) after checking the menu
# entry and the AppStream metainfo. Install it with: sudo apt install ./build-package/liravon_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh dpkg-dev desktop-file-utils appstream
desktop-file-validate packaging/com.tessmark.Liravon.desktop
appstreamcli validate --no-net --pedantic packaging/com.tessmark.Liravon.metainfo.xml || \
  appstreamcli validate --no-net packaging/com.tessmark.Liravon.metainfo.xml
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DLIRAVON_BUILD_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr
cmake --build build-package -j "$(nproc)" --target liravon
(cd build-package && cpack -G DEB)
ls build-package/liravon_*.deb
