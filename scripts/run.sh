#!/bin/sh
# Installs what is missing, builds, lays out a fresh program folder and starts trelon.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}
dest=${PROGRAM_DIR:-$root/program}
cmake --install "$build" --prefix "$dest" --component program >/dev/null
echo "program folder: $dest"
exec "$dest/trelon"
