#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the program's, then the Qt-free core's built
# for Windows and run under wine (scripts/cross-windows.sh). Tests run inside a private network
# namespace with only loopback when the machine allows one.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup-deps.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen

isolated() {
    if [[ $(id -u) -eq 0 ]] && unshare --net true 2>/dev/null; then
        unshare --net sh -c 'ip link set lo up && exec "$@"' sh "$@"
    elif unshare --user --map-root-user --net true 2>/dev/null; then
        unshare --user --map-root-user --net sh -c 'ip link set lo up && exec "$@"' sh "$@"
    else
        echo "note: no private network namespace here; tests use loopback only" >&2
        "$@"
    fi
}

windows=0
isolated scripts/cross-windows.sh || windows=$?
status=0
isolated ctest --test-dir build --output-on-failure --timeout 600 -j "$(nproc)" || status=$?
if ((windows != 0)); then
    echo "test.sh: the Windows cross build or its tests failed (see scripts/cross-windows.sh above)" >&2
    status=$windows
fi
exit "$status"
