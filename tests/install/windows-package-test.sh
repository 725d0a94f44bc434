#!/usr/bin/env bash
# The Windows packages as a user meets them. The installer is made with CPack from the build tree,
# installed silently into a fresh wine prefix, and its program started from the install folder on a
# private X display, with Chocolate Doom and an IWAD in a folder on the PATH as a Windows player keeps
# them: its window must show, the first start must find both, and its first Save must land in the
# user's folder and not beside the program. Then the uninstaller removes the program and its Start menu entry. The zip,
# unpacked, must start by itself (no DLL from elsewhere) and carry no uninstaller.
#
#   windows-package-test.sh BUILD_DIR PLUGIN_DIR
# PLUGIN_DIR holds generic/kestrune_fill_and_click.dll, which types and clicks in the program.
# KESTRUNE_SCREENSHOT=FILE keeps a picture of the installed program's window; KESTRUNE_KEEP=1 keeps
# the work folder (prefix, logs) for a look afterwards.
set -euo pipefail
build=$(realpath "$1")
plugins=$(realpath "$2")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
wine_run=$source_dir/cmake/wine-run.sh

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
for tool in Xvfb xdotool makensis unzip wine wineserver cpack; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup-deps.sh)"
done
# Windows' name of a folder of the build machine.
windows_path() { echo "Z:$(echo "$1" | tr / '\\')"; }
# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.5
    done
}

# The installed program shows on the private X display below: the offscreen platform that the other
# tests of the run are given would leave it without a window.
unset QT_QPA_PLATFORM
work=$(mktemp -d)
prefix=$work/prefix
xvfb_pid=""
cleanup() {
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    if [[ -n ${KESTRUNE_KEEP:-} ]]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
run() { "$wine_run" "$prefix" "$@"; }

echo "== packages"
(cd "$build" && cpack -G "NSIS;ZIP" -B "$work/packages") >"$work/cpack.log" 2>&1 ||
    { tail -40 "$work/cpack.log"; fail "cpack did not make the packages"; }
installer=$(echo "$work"/packages/kestrune-*-windows-x64.exe)
zip=$(echo "$work"/packages/kestrune-*-windows-x64.zip)
[[ -f $installer && -f $zip ]] || fail "no installer and zip in $(ls "$work/packages")"
echo "$(basename "$installer") $(du -k "$installer" | cut -f1) KiB, $(basename "$zip") $(du -k "$zip" | cut -f1) KiB"

echo "== install into a fresh prefix"
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
wait_for 30 test -s "$work/display" || fail "Xvfb did not start"
export KESTRUNE_WINE_DISPLAY=:$(cat "$work/display")
run "$installer" /S >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "the installer failed"; }
drive=$prefix/drive_c
folder="$drive/Program Files/Kestrune"
for file in kestrune.exe getwad.dll Uninstall.exe help.html changelog.txt Qt6Widgets.dll libstdc++-6.dll \
    platforms/qwindows.dll styles/qwindowsvistastyle.dll tls/qschannelbackend.dll; do
    [[ -f $folder/$file ]] || fail "the install folder lacks $file"
done
shortcut=$(find "$drive" -path '*/Start Menu/Programs/Kestrune/Kestrune.lnk' | head -1)
[[ -n $shortcut ]] || fail "no Start menu entry"
echo "installed; Start menu entry ${shortcut#"$drive"/}"

echo "== the installed program's first start"
# The game unpacked into a folder of its own on the PATH, the IWAD beside it. The search looks only
# for the file; nothing here starts the game.
mkdir -p "$drive/Games/Chocolate Doom"
: >"$drive/Games/Chocolate Doom/chocolate-doom.exe"
printf 'IWAD' >"$drive/Games/Chocolate Doom/freedoom2.wad"
hold=$work/looked
: >"$work/run.log"
QT_PLUGIN_PATH=$(windows_path "$plugins") QT_QPA_GENERIC_PLUGINS=kestrunefillandclick \
    KESTRUNE_TEST_HOLD=$(windows_path "$hold") KESTRUNE_TEST_FILL="edtNick=installed;edtAltNick=installed_" \
    KESTRUNE_TEST_CLICK=btnSaveMainConfig WINEPATH='C:\Games\Chocolate Doom' \
    timeout 300 "$wine_run" "$prefix" 'C:\Program Files\Kestrune\kestrune.exe' >"$work/run.log" 2>&1 &
program=$!
running_and_shown() {
    kill -0 "$program" 2>/dev/null || { cat "$work/run.log"; fail "the program ended before its window showed"; }
    grep -q '^getwad=' "$work/run.log"
}
# The first start in a new prefix is slow: wine sets up the user's folders.
wait_for 180 running_and_shown || { cat "$work/run.log"; fail "no window with GetWAD loaded"; }
grep -qix 'getwad=C:[\/]Program Files[\/]Kestrune[\/]getwad.dll' "$work/run.log" ||
    fail "GetWAD loaded from elsewhere: $(grep '^getwad=' "$work/run.log")"
# Qt has shown it; the X server maps it a moment later.
mapped() { window=$(DISPLAY=$KESTRUNE_WINE_DISPLAY xdotool search --onlyvisible --name '^Kestrune - v' | head -1); [[ -n $window ]]; }
wait_for 60 mapped || fail "the window is not on the display; its windows: $(DISPLAY=$KESTRUNE_WINE_DISPLAY \
    xdotool search --name . getwindowname %@ 2>&1 | tr '\n' '|')"
echo "window shown: $(DISPLAY=$KESTRUNE_WINE_DISPLAY xdotool getwindowname "$window")"
if [[ -n ${KESTRUNE_SCREENSHOT:-} ]]; then
    sleep 2 # the first paint of every control
    DISPLAY=$KESTRUNE_WINE_DISPLAY import -window "$window" "$KESTRUNE_SCREENSHOT"
fi
touch "$hold"
wait "$program" || { cat "$work/run.log"; fail "the program ended with status $?"; }
grep -qx clicked "$work/run.log" || { cat "$work/run.log"; fail "Save was not clicked"; }
settings=$(find "$drive/users" -path '*/AppData/Local/Kestrune/Kestrune.ini' | head -1)
[[ -n $settings ]] || fail "no settings file in the user's folder"
grep -q '^Nickname=installed' "$settings" || fail "the settings file lacks the nickname: $(cat "$settings")"
# The folders are kept in their short form, which wine gives as CHOC~*.
for key in ChocDoomPath IWADPath; do
    grep -qi "^$key=C:.Games.CHOC" "$settings" || fail "$key is not the game's folder: $(grep "^$key=" "$settings")"
done
[[ ! -e $folder/Kestrune.ini ]] || fail "settings were written into the install folder"
echo "settings in ${settings#"$drive"/}"

echo "== uninstall"
run 'C:\Program Files\Kestrune\Uninstall.exe' /S >"$work/uninstall.log" 2>&1 ||
    { cat "$work/uninstall.log"; fail "the uninstaller failed"; }
# The uninstaller goes on from a copy of itself; the prefix's server ends when all have ended.
WINEPREFIX=$prefix timeout 120 wineserver -w
[[ ! -e $folder/kestrune.exe && ! -e $folder/getwad.dll ]] || fail "the program is still there"
[[ ! -e $shortcut ]] || fail "the Start menu entry is still there"
echo "uninstalled"

echo "== the zip"
mkdir -p "$drive/Portable"
unzip -q "$zip" -d "$drive/Portable"
unpacked=$(basename "$zip" .zip)
[[ ! -e $drive/Portable/$unpacked/Uninstall.exe ]] || fail "the zip carries an uninstaller"
version=$(run "C:\\Portable\\$unpacked\\kestrune.exe" --version 2>&1) || fail "the unpacked program did not start: $version"
[[ $version == "Kestrune "* ]] || fail "the unpacked program answered: $version"
echo "unpacked program: $version"
echo "windows-package-test: all passed"
