#!/usr/bin/env bash
# Installs what is missing, checks the sources' layout against .clang-format (scripts/check-format.sh),
# builds, and runs every test; then builds everything again with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the tests once more there; then builds the whole program for
# Windows and runs its unit, gui and package tests under wine (scripts/cross-windows.sh). Tests that
# cross the network run inside a private network namespace with only loopback when the machine allows
# one.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup-deps.sh
# Qt and the libraries for Windows, from Debian's sources: built once per machine, before the tests
# are shut off from the network.
scripts/windows-deps.sh >/dev/null
scripts/build.sh

export QT_QPA_PLATFORM=offscreen
# A started game's process object outlives the program on purpose; nothing else may leak.
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp"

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

run_ctest() {
    local tree=$1
    shift
    isolated ctest --test-dir "$tree" --output-on-failure --timeout 600 -j "$(nproc)" "$@"
}

status=0
scripts/check-format.sh || status=$?
run_ctest build || status=$?
echo "== the same tests with AddressSanitizer and UndefinedBehaviorSanitizer"
scripts/build.sh --sanitize
run_ctest build-sanitize || status=$?
echo "== the program built for Windows with MinGW-w64, its unit, gui and package tests under wine"
isolated scripts/cross-windows.sh || status=$?
exit "$status"
