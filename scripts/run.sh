#!/bin/sh
# Installs what is missing, builds, lays out a fresh program folder and starts trelon.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}
dest=${PROGRAM_DIR:-$root/program}
cmake --install "$build" --prefix "$dest" --component program >/dev/null
# The database holds the user's figures: lay out the shipped one only when
# the folder has none (under any spelling of its name).
if ! ls "$dest" 2>/dev/null | grep -qix 'db1trl.mdb'; then
  cp "$build/program/DB1TRL.mdb" "$dest/DB1TRL.mdb"
  # A fresh head database imports its organisations at the first start; the
  # sample list stands in for the one the ministry supplies.
  if ! ls "$dest" | grep -qix 'infoscriptgenerate.xml'; then
    cp "$root/app/InfoScriptGenerate.xml" "$dest/InfoScriptGenerate.xml"
  fi
fi
echo "program folder: $dest"
exec "$dest/trelon"
