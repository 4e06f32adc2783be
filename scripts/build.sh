#!/bin/sh
# Configures and builds into ./build (BUILD_DIR overrides). TRELON_WERROR=ON
# makes warnings errors (scripts/test.sh and CI do); off by default, so that a
# newer compiler's new warning does not stop a user's build.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
  -DTRELON_WERROR="${TRELON_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j"$(nproc)"
