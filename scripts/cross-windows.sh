#!/usr/bin/env bash
# Cross-builds the whole program and its tests for 64-bit Windows with MinGW-w64 in build-windows/,
# against the Qt and libraries that scripts/windows-deps.sh builds once per machine, and runs the
# tests under wine through ctest: the unit and gui tests, and the packages' test (the installer
# installed, started and uninstalled in a fresh prefix).
#
#   scripts/cross-windows.sh [--core | --package] [ctest arguments...]
#
# --package makes the installer and the zip (build-windows/kestrune-<version>-windows-x64.exe and
# .zip) instead of running the tests. --core builds only the Qt-free core (lobby, IRC engine, Qt-free
# platform parts, the session's and the game's rules), linked -static, in build-windows-core/ and runs
# its unit tests; it needs no Qt build. Arguments go to ctest (for example -R FileChecksum or -L unit).
# KESTRUNE_JOBS caps the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

core=false
package=false
if [[ ${1:-} == --core ]]; then
    core=true
    shift
elif [[ ${1:-} == --package ]]; then
    package=true
    shift
fi

for tool in x86_64-w64-mingw32-g++-posix wine wineserver; do
    if ! command -v "$tool" >/dev/null; then
        echo "cross-windows: $tool is missing: install the Debian packages g++-mingw-w64-x86-64-posix," \
            "wine and wine64 (scripts/setup-deps.sh)" >&2
        exit 1
    fi
done

jobs=${KESTRUNE_JOBS:-$(nproc)}
start=$SECONDS
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
if $core; then
    tree=build-windows-core
    options=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DKESTRUNE_CORE_ONLY=ON)
else
    tree=build-windows
    deps=$(KESTRUNE_JOBS=$jobs scripts/windows-deps.sh)
    options=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-qt.cmake -DKESTRUNE_WINDOWS_DEPS="$deps")
    # A tree configured against other Qt and libraries (or the core alone) starts again.
    if [[ -f $tree/CMakeCache.txt ]] && ! grep -qxF "KESTRUNE_WINDOWS_DEPS:PATH=$deps" "$tree/CMakeCache.txt"; then
        rm -rf "$tree"
    fi
fi
prepared=$SECONDS
if [[ ! -f $tree/CMakeCache.txt ]]; then
    cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" "${launcher[@]}"
fi
cmake --build "$tree" --parallel "$jobs"
built=$SECONDS
if $package; then
    (cd "$tree" && cpack -G "NSIS;ZIP" >/dev/null)
    ls -1 "$PWD/$tree"/kestrune-*-windows-x64.*
    exit 0
fi

# One wineserver for the whole run, started outside ctest: started by the first test, it and the
# services it spawns would hold that test's output pipe open, and ctest would wait for it.
export WINEPREFIX=$PWD/$tree/wineprefix
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
cmake/wine-run.sh "$WINEPREFIX" cmd /c exit </dev/null >/dev/null 2>&1
status=0
ctest --test-dir "$tree" --output-on-failure --timeout 900 -j "$jobs" "$@" || status=$?
wineserver -k 2>/dev/null || true
if $core; then
    echo "cross-windows: configure and build $((built - start)) s, tests under wine $((SECONDS - built)) s"
else
    echo "cross-windows: Qt and libraries $((prepared - start)) s, configure and build $((built - prepared)) s," \
        "tests under wine $((SECONDS - built)) s"
fi
exit "$status"
