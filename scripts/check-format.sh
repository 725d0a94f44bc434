#!/usr/bin/env bash
# Checks that the project's own C++ sources (those git tracks under src, tests, bench and fuzz) are laid
# out as clang-format and the root .clang-format lay them out. Names each file that is not and exits 1;
# `scripts/check-format.sh --fix` formats them in place. The layout is Debian 12's clang-format (14);
# another version may lay out a few lines otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
    echo "check-format: clang-format is missing: install the Debian package clang-format" \
        "(scripts/setup-deps.sh)" >&2
    exit 1
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' \
        'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h')
else
    mapfile -t files < <(find src tests bench fuzz -name '*.cpp' -o -name '*.h' | sort)
fi
if [[ ${1:-} == --fix ]]; then
    clang-format -i "${files[@]}"
    exit 0
fi
mapfile -t bad < <(clang-format --dry-run "${files[@]}" 2>&1 | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning:.*/\1/p' |
    sort -u)
if ((${#bad[@]} > 0)); then
    printf 'check-format: not laid out as .clang-format says: %s\n' "${bad[@]}" >&2
    echo "check-format: scripts/check-format.sh --fix formats them" >&2
    exit 1
fi
echo "check-format: ${#files[@]} files as .clang-format says"
