#!/usr/bin/env bash
# Cross-builds the Qt-free core (lobby, IRC engine, Qt-free platform parts, the session's and the
# game's rules) and its unit tests for
# 64-bit Windows with MinGW-w64 in build-windows/, and runs the tests under wine through ctest.
# Arguments go to ctest (for example -R FileChecksum). KESTRUNE_JOBS caps the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in x86_64-w64-mingw32-g++-posix wine wineserver; do
    if ! command -v "$tool" >/dev/null; then
        echo "cross-windows: $tool is missing: install the Debian packages g++-mingw-w64-x86-64-posix," \
            "wine and wine64 (scripts/setup-deps.sh)" >&2
        exit 1
    fi
done

jobs=${KESTRUNE_JOBS:-$(nproc)}
start=$SECONDS
if [[ ! -f build-windows/CMakeCache.txt ]]; then
    launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DKESTRUNE_CORE_ONLY=ON "${launcher[@]}"
fi
cmake --build build-windows --parallel "$jobs"

built=$SECONDS
status=0
ctest --test-dir build-windows --output-on-failure --timeout 300 -j "$jobs" "$@" || status=$?
# wine's server for this prefix would stay a few seconds after the last program; end it with the run.
WINEPREFIX=$PWD/build-windows/wineprefix wineserver -k 2>/dev/null || true
echo "cross-windows: configure and build $((built - start)) s, tests under wine $((SECONDS - built)) s"
exit "$status"
