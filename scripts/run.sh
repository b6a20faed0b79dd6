#!/usr/bin/env bash
# Sets up the machine, builds the application and starts it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
# Its own build folder: the test command's build is instrumented with sanitizers.
cmake -S "$root" -B "$root/build-app" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build-app" -j "$(nproc)" --target liravon
# The program keeps its files (config/, output/, projects/, logs/) in the folder it starts in.
mkdir -p "$HOME/Liravon"
cd "$HOME/Liravon"
exec "$root/build-app/liravon" "$@"
