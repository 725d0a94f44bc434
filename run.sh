#!/usr/bin/env bash
# Installs what is missing, builds, starts a local chat server when none listens on 127.0.0.1:6667,
# and starts Kestrune from its own folder.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup-deps.sh
scripts/build.sh
scripts/local-ircd.sh
cd build/bin
exec ./kestrune
