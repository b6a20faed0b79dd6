#!/bin/sh
# Runs a command against a real Secret Service: gnome-keyring in a private D-Bus session, with a
# private home, so the user's own keyring is never touched.
set -eu

tmp=$(mktemp -d "${TMPDIR:-/tmp}/liravon-keyring.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir -p "$tmp/home" "$tmp/run"
chmod 700 "$tmp/run"
export HOME="$tmp/home"
export XDG_RUNTIME_DIR="$tmp/run"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_CACHE_HOME="$HOME/.cache"

# A non-empty password: with an empty one the daemon tries to prompt and fails.
status=0
dbus-run-session -- sh -c '
    printf some-pass | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    exec "$@"
' sh "$@" || status=$?
exit "$status"
