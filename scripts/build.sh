#!/usr/bin/env bash
# Configures (once) and builds the tree in build/: the targets named on the command line, or all of
# them. CMAKE_BUILD_PARALLEL_LEVEL sets the number of jobs (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ! -f build/CMakeCache.txt ]]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
targets=()
for t in "$@"; do
    targets+=(--target "$t")
done
cmake --build build --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"
