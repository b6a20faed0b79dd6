#!/usr/bin/env bash
# Installs the Debian package on this machine, starts the program the way the menu entry does
# (headless), checks that it keeps its files in ~/Liravon and nothing loose in the home folder,
# removes the package and checks that the user's files stay. Run scripts/package.sh first.
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(ls build-package/liravon_*.deb | head -n1)
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get install -y -q "./$deb"

[ -f /usr/share/liravon/translations/liravon_en.qm ] || { echo "the English window is not installed" >&2; exit 1; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/com.tessmark.Liravon.desktop)
# The menu starts the program in the home folder; it shows its start-up warning and waits there.
(cd "$home" && HOME="$home" QT_QPA_PLATFORM=offscreen timeout 10 $exec_line >/dev/null 2>&1) || true
for path in Liravon/config/settings.json Liravon/logs/app.log Liravon/output Liravon/projects; do
  [ -e "$home/$path" ] || { echo "missing: ~/$path" >&2; exit 1; }
done
for loose in config output projects logs; do
  [ ! -e "$home/$loose" ] || { echo "loose in the home folder: ~/$loose" >&2; exit 1; }
done
echo "started from the menu: files in ~/Liravon"

$SUDO apt-get remove -y -q liravon
[ ! -e /usr/bin/liravon ] || { echo "the program is still installed" >&2; exit 1; }
[ -f "$home/Liravon/config/settings.json" ] || { echo "removing the package took the user's files" >&2; exit 1; }
echo "removed; the user's files stay"
