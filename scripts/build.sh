#!/usr/bin/env bash
# Configures (once) and builds the tree in build/, or with --sanitize the sanitizer tree in
# build-sanitize/ (AddressSanitizer and UndefinedBehaviorSanitizer).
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
if [[ ! -f $tree/CMakeCache.txt ]]; then
    cmake -S . -B "$tree" -G Ninja "${options[@]}" "$@"
fi
cmake --build "$tree" --parallel "$(nproc)"
