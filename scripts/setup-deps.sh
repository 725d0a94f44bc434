#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need. Idempotent: packages that
# are already there are left alone, and nothing is fetched when nothing is missing.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libssl-dev libarchive-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    g++-mingw-w64-x86-64-posix wine wine64
    clang libclang-rt-dev
    ngircd ii
    chocolate-doom freedoom
    xvfb xauth iproute2 util-linux procps python3 ccache
    # port mapping through the home router, and the tests' router daemon and reference clients
    libminiupnpc-dev libnatpmp-dev
    miniupnpd-nftables nftables miniupnpc natpmpc
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then
    SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
