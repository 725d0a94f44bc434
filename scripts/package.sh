#!/usr/bin/env bash
# Builds the program and its GetWAD library and makes the Debian package in build/:
# kestrune_<version>_<arch>.deb, to install with `sudo apt-get install ./build/kestrune_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
scripts/build.sh kestrune getwad
cd build
cpack -G DEB
ls -1 "$PWD"/kestrune_*.deb
