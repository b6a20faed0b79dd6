#!/usr/bin/env bash
# Installs what the render benchmark compares against (LibreOffice headless for DOCX -> PDF) and
# Google Benchmark. Only the benchmark needs these; the build and the tests do not.
# Idempotent and non-interactive.
set -euo pipefail

packages=(libbenchmark-dev libreoffice-writer-nogui pandoc poppler-utils)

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
