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
    # the Windows build: its zlib, the installer, its test's clicks and unpacking, the offscreen font
    libz-mingw-w64-dev nsis xdotool unzip fonts-dejavu-core
    clang libclang-rt-dev clang-format
    ngircd ii
    inspircd atheme-services openssl libltdl7
    qtkeychain-qt6-dev libsecret-1-0 gnome-keyring dbus-daemon dbus-bin
    chocolate-doom freedoom
    xvfb xauth iproute2 util-linux procps python3 ccache
    # a real window manager on Xvfb, for the test of where the first window opens
    openbox x11-utils
    dpkg-dev desktop-file-utils appstream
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

SUDO=""
if [[ $(id -u) -ne 0 ]]; then
    SUDO="sudo"
fi
if ((${#missing[@]} > 0)); then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# ircd-hybrid cannot be installed beside ngircd (the package removes it), so the server tests run it
# from its unpacked package; tests/support/TestHybrid looks for it here.
HYBRID_ROOT=${KESTRUNE_IRCD_HYBRID_ROOT:-/opt/kestrune/ircd-hybrid}
if [[ ! -x $HYBRID_ROOT/usr/sbin/ircd-hybrid ]]; then
    echo "Unpacking ircd-hybrid into $HYBRID_ROOT"
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    # apt fetches as its own user when it can write the folder.
    if id _apt >/dev/null 2>&1 && [[ $(id -u) -eq 0 ]]; then chown _apt "$tmp"; fi
    (cd "$tmp" && apt-get download -qq ircd-hybrid)
    $SUDO mkdir -p "$HYBRID_ROOT"
    $SUDO dpkg -x "$tmp"/ircd-hybrid_*.deb "$HYBRID_ROOT"
fi
