#!/usr/bin/env bash
# wine-run.sh PREFIX [--dlls FOLDER]... PROGRAM [ARGS...]: runs one Windows program of the cross build
# under wine, as ctest's emulator, finding DLLs also in each FOLDER. The prefix is private to the
# build tree; wine gets no display (unless KESTRUNE_WINE_DISPLAY names one), prints no debug channels
# and offers no add-on downloads, so a run needs neither X nor the network.
set -uo pipefail

# wine takes only an absolute prefix.
prefix=$(realpath -m -- "$1")
shift
dlls=()
while [[ ${1:-} == --dlls ]]; do
    # Wine's own form of a folder of the build machine: drive Z: is its root.
    dlls+=("Z:$(realpath -m -- "$2" | tr / '\\')")
    shift 2
done
if ! command -v wine >/dev/null; then
    echo "wine-run: wine is missing: install the Debian packages wine and wine64 (scripts/setup-deps.sh)" >&2
    exit 127
fi

export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all
# mscoree and mshtml would ask to download Mono and Gecko; winemenubuilder writes desktop entries;
# winedbg would hold a crashed program open, waiting for someone to debug it.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
# Printers: wine asks CUPS, by default over TCP on port 631; a socket path that never exists keeps it
# off the network.
export CUPS_SERVER=$prefix/no-cups-server
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
# A test that looks at a real window names the private X display it made.
if [[ -n ${KESTRUNE_WINE_DISPLAY:-} ]]; then export DISPLAY=$KESTRUNE_WINE_DISPLAY; fi
if ((${#dlls[@]} > 0)); then
    WINEPATH=$(IFS=';'; echo "${dlls[*]}")${WINEPATH:+;$WINEPATH}
    export WINEPATH
fi
# Qt's offscreen platform draws with the fonts of one folder; the machine's DejaVu serves.
if [[ -z ${QT_QPA_FONTDIR:-} && -d /usr/share/fonts/truetype/dejavu ]]; then
    QT_QPA_FONTDIR='Z:\usr\share\fonts\truetype\dejavu'
fi
# wine keeps the build machine's QT_ variables from Windows programs and hands on WINEQT_ ones as QT_.
for name in $(compgen -v QT_); do
    export "WINE$name=${!name}"
done

if [[ ! -f $prefix.ready ]]; then
    mkdir -p "$(dirname "$prefix")"
    # Tests started in parallel may all find no prefix: one makes it while the others wait.
    (
        flock 9
        if [[ ! -f $prefix.ready ]]; then
            if ! wineboot --init >"$prefix.log" 2>&1; then
                echo "wine-run: wineboot could not make $prefix (see $prefix.log)" >&2
                exit 1
            fi
            touch "$prefix.ready"
        fi
    ) 9>"$prefix.lock" || exit 1
fi

# Windows programs end lines with CR LF; ctest and gtest_discover_tests read lines ending in LF.
# Unbuffered, so that a reader sees each line as the program writes it.
wine "$@" 2> >(stdbuf -o0 tr -d '\r' >&2) | stdbuf -o0 tr -d '\r'
exit "${PIPESTATUS[0]}"
