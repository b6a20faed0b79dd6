#!/usr/bin/env bash
# Installs what the render benchmark compares against (LibreOffice headless for DOCX -> PDF) on top
# of the build and test packages. Only the benchmark needs it; the build and the tests do not.
set -euo pipefail
exec bash "$(dirname "$0")/setup.sh" libreoffice-writer-nogui
