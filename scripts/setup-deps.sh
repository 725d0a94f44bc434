#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need. Idempotent: packages that
# are already there are left alone, and nothing is fetched when nothing is missing.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libarchive-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    g++-mingw-w64-x86-64-posix wine wine64
    # the Windows build: its zlib, the installer, its test's clicks and unpacking, the offscreen font
    libz-mingw-w64-dev nsis xdotool unzip fonts-dejavu-core
    clang libclang-rt-dev clang-format
    ngircd ii
    # irc2 reads its configuration through m4; ircu is built from its Debian source (below)
    m4 flex byacc libfl-dev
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
    # bench/clients: the other IRC clients it measures beside the program, driven under Xvfb and tmux
    xdotool tmux irssi hexchat weechat-curses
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

# The two older server families run from /opt/kestrune too (they conflict with each other). irc2 as
# packaged; ircu's package refuses to start on any machine whose open-file limit is below about a
# million (it is built for as many connections as the build machine allowed), so it is built from its
# Debian source with room for 4,096 connections.
fetch_deb() { # package, folder
    (cd "$2" && apt-get download -qq "$1")
}
IRC2_ROOT=${KESTRUNE_IRCD_IRC2_ROOT:-/opt/kestrune/ircd-irc2}
if [[ ! -x $IRC2_ROOT/usr/sbin/ircd ]]; then
    echo "Unpacking ircd-irc2 into $IRC2_ROOT"
    tmp2=$(mktemp -d)
    if id _apt >/dev/null 2>&1 && [[ $(id -u) -eq 0 ]]; then chown _apt "$tmp2"; fi
    fetch_deb ircd-irc2 "$tmp2"
    $SUDO mkdir -p "$IRC2_ROOT"
    $SUDO dpkg -x "$tmp2"/ircd-irc2_*.deb "$IRC2_ROOT"
    rm -rf "$tmp2"
fi
IRCU_ROOT=${KESTRUNE_IRCD_IRCU_ROOT:-/opt/kestrune/ircd-ircu}
if [[ ! -x $IRCU_ROOT/usr/sbin/ircd-ircu ]]; then
    echo "Building ircd-ircu from its Debian source into $IRCU_ROOT"
    tmpu=$(mktemp -d)
    mkdir -p "$tmpu"/lists/partial "$tmpu"/cache/archives/partial "$tmpu"/sources "$tmpu"/src
    # A source list of our own, so the machine's apt configuration stays as it is.
    cat >"$tmpu"/sources/debian-src.sources <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $(. /etc/os-release && echo "$VERSION_CODENAME")
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    if id _apt >/dev/null 2>&1 && [[ $(id -u) -eq 0 ]]; then chown -R _apt "$tmpu"; fi
    apt_src=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$tmpu"/sources
        -o Dir::State::Lists="$tmpu"/lists -o Dir::Cache="$tmpu"/cache)
    apt-get "${apt_src[@]}" update -qq
    (cd "$tmpu"/src && apt-get "${apt_src[@]}" source --download-only -qq ircd-ircu)
    (cd "$tmpu"/src && dpkg-source -x --no-check ircd-ircu_*.dsc ircu >/dev/null)
    (
        cd "$tmpu"/src/ircu
        # The paths of the Debian package, so the tests lay their files where the server looks.
        ./configure -q --prefix=/usr --sbindir=/usr/sbin --sysconfdir=/etc/ircd --with-dpath=/etc/ircd \
            --with-cpath=/etc/ircd/ircd.conf --with-lpath=/var/log/ircd/ircd.log --with-domain=localhost \
            --with-maxcon=4096 >/dev/null
        sed -i 's|/bin/ircd|/sbin/ircd-ircu|g' config.h
        make -s -j"$(nproc)" >../make.log 2>&1 || { cat ../make.log; exit 1; }
    )
    $SUDO mkdir -p "$IRCU_ROOT"/usr/sbin
    $SUDO install -m 0755 "$tmpu"/src/ircu/ircd/ircd "$IRCU_ROOT"/usr/sbin/ircd-ircu
    rm -rf "$tmpu"
fi
