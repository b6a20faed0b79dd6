#!/usr/bin/env bash
# Installs every Debian package the build, the application and the tests need.
# Idempotent and non-interactive: packages already present are skipped.
set -euo pipefail

packages=(
  # build
  cmake g++ ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libgl-dev
  nlohmann-json3-dev libcurl4-openssl-dev qtkeychain-qt6-dev libmd4c-dev libzip-dev libsimdjson-dev zlib1g-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev libssl-dev libtsan2
  libasan8 libubsan1
  # fuzzing: clang with libFuzzer and its sanitizer runtimes, GNU time for the processor time
  # (fuzz/run.sh)
  clang libclang-rt-14-dev time
  # the PDF fuzz target reads the built books back with it (fuzz/ only)
  libqpdf-dev
  # the formatter the test command checks the tree with (scripts/check-format.sh)
  clang-format
  gnome-keyring dbus dbus-x11 poppler-utils pandoc epubcheck
  # a word processor's reading of the DOCX (its contents' page numbers) and the render benchmark's
  # DOCX -> PDF peer: about 90 MB to fetch, 300 MB installed
  libreoffice-writer-nogui
  # runtime: Unicode fonts for the PDF books, colour emoji for the labels, the platform plugins
  fonts-dejavu-core fonts-noto-cjk fonts-noto-color-emoji fonts-symbola libqt6svg6 qt6-qpa-plugins
)

# Callers may ask for more (the benchmark set-up adds LibreOffice).
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
