#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Tests that cross the network run inside a
# private network namespace with only loopback when the machine allows one.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup-deps.sh
scripts/build.sh
cd build
export QT_QPA_PLATFORM=offscreen
CTEST=(ctest --output-on-failure --timeout 600 -j "$(nproc)")
if [[ $(id -u) -eq 0 ]] && unshare --net true 2>/dev/null; then
    exec unshare --net sh -c 'ip link set lo up && exec "$@"' sh "${CTEST[@]}"
elif unshare --user --map-root-user --net true 2>/dev/null; then
    exec unshare --user --map-root-user --net sh -c 'ip link set lo up && exec "$@"' sh "${CTEST[@]}"
else
    echo "note: no private network namespace here; tests use loopback only" >&2
    exec "${CTEST[@]}"
fi
