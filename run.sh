#!/usr/bin/env bash
# Installs what is missing, builds the program and its GetWAD library (not the tests), starts a local
# chat server when none listens on 127.0.0.1:6667, and starts Kestrune from its own folder.
#
#   KESTRUNE_IRCD_LAN=1 ./run.sh    opens that chat server to the LAN (default: this machine only)
#   scripts/local-ircd.sh stop      stops it again
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup-deps.sh
scripts/build.sh kestrune getwad
scripts/local-ircd.sh
cd build/bin
exec ./kestrune
