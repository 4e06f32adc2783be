#!/bin/sh
# Installs what is missing, builds and runs every test.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
# Warnings fail the build here, as in CI.
TRELON_WERROR=${TRELON_WERROR:-ON} "$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j"$(nproc)"
