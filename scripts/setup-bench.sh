#!/usr/bin/env bash
# Installs what the render benchmark compares against (LibreOffice headless for DOCX -> PDF). The
# tests need LibreOffice too now, so setup.sh already installs it; kept for the benchmark's README.
set -euo pipefail
exec bash "$(dirname "$0")/setup.sh"
