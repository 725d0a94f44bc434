#!/usr/bin/env bash
# Configures (once) and builds the tree in build/, or with --sanitize the sanitizer tree in
# build-sanitize/ (AddressSanitizer and UndefinedBehaviorSanitizer).
#
#   scripts/build.sh [--sanitize] [-DOPTION=VALUE ...] [target ...]
#
# Options go to the first configure; named targets are built alone (run.sh builds only the program),
# none builds everything. CMAKE_BUILD_PARALLEL_LEVEL sets the number of jobs (default: one per
# processor).
set -euo pipefail
cd "$(dirname "$0")/.."
tree=build
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [[ ${1:-} == --sanitize ]]; then
    shift
    tree=build-sanitize
    options+=(-DKESTRUNE_SANITIZE=ON)
fi
if command -v ccache >/dev/null; then options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
targets=()
for arg in "$@"; do
    if [[ $arg == -D* ]]; then
        options+=("$arg")
    else
        targets+=(--target "$arg")
    fi
done
if [[ ! -f $tree/CMakeCache.txt ]]; then
    cmake -S . -B "$tree" -G Ninja "${options[@]}"
fi
cmake --build "$tree" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"
