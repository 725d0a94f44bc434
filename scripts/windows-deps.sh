#!/usr/bin/env bash
# Builds what the Windows build links and no Debian package ships for MinGW-w64: Qt (Core, Gui,
# Widgets, Network over Schannel, Test), libarchive, miniupnpc, libnatpmp and qtkeychain, from
# Debian's own sources, once per machine. The result is a folder
#   /opt/kestrune/win64-<Debian version of qt6-base>-<hash of this script>/{qt,deps}
# whose path is printed last. Qt's build tools come from the host's Qt (qt6-base-dev-tools), so the
# source must be the same Debian version; a new version or a change to this script makes a new folder.
# Everything is built in a temporary folder and moved into place at the end, so a build that stopped
# half-way is never taken for a whole one.
#
#   KESTRUNE_WINDOWS_DEPS_ROOT  where the folders live (default /opt/kestrune)
#   KESTRUNE_JOBS               parallel build jobs (default: one per processor)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=${KESTRUNE_WINDOWS_DEPS_ROOT:-/opt/kestrune}
jobs=${KESTRUNE_JOBS:-$(nproc)}
triple=x86_64-w64-mingw32

qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null || true)
if [[ -z $qt_version ]]; then
    echo "windows-deps: qt6-base-dev-tools is not installed (scripts/setup-deps.sh)" >&2
    exit 1
fi
key=win64-${qt_version//[:\/]/_}-$(sha256sum "$0" | cut -c1-12)
dest=$root/$key
if [[ -f $dest/complete ]]; then
    echo "$dest"
    exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi

# Sources: a deb-src twin of every apt source that serves this machine's release, so they come
# from the archive the machine already installs from.
add_source_entries() {
    local codename
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    local sources=/etc/apt/sources.list.d/kestrune-deb-src.sources list=/etc/apt/sources.list.d/kestrune-deb-src.list
    local stanzas="" lines="" f
    for f in /etc/apt/sources.list.d/*.sources; do
        [[ -f $f && $f != "$sources" ]] || continue
        # deb822 stanzas are separated by blank lines; the enabled deb ones of this release are kept.
        stanzas+=$(awk -v codename="$codename" '
            function flush() {
                if (text != "" && types ~ /(^| )deb( |$)/ && enabled && suites ~ ("(^| )" codename "([-/ ]|$)"))
                    printf "%s\n", text
                text = ""; types = ""; suites = ""; enabled = 1
            }
            BEGIN { enabled = 1 }
            /^[ \t]*$/ { flush(); next }
            /^#/ { next }
            /^Types:/ { types = $0; sub(/^Types:[ \t]*/, "", types); text = text "Types: deb-src\n"; next }
            /^Enabled:[ \t]*no/ { enabled = 0 }
            /^Suites:/ { suites = $0; sub(/^Suites:[ \t]*/, "", suites) }
            { text = text $0 "\n" }
            END { flush() }' "$f")$'\n\n'
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -f $f && $f != "$list" ]] || continue
        lines+=$(awk -v codename="$codename" '$1 == "deb" && $0 ~ ("[ \t]" codename "([-/ \t]|$)") {
            sub(/^deb/, "deb-src"); print }' "$f")$'\n'
    done
    if [[ -z ${stanzas//[$'\n']/} && -z ${lines//[$'\n']/} ]]; then
        echo "windows-deps: no apt source serves this machine's release ($codename)" >&2
        exit 1
    fi
    echo "windows-deps: adding deb-src entries for the machine's own archive" >&2
    if [[ -n ${stanzas//[$'\n']/} ]]; then printf '%s' "$stanzas" | $SUDO tee "$sources" >/dev/null; fi
    if [[ -n ${lines//[$'\n']/} ]]; then printf '%s' "$lines" | $SUDO tee "$list" >/dev/null; fi
}

for tool in $triple-gcc-posix $triple-g++-posix dpkg-source cmake ninja wine; do
    if ! command -v "$tool" >/dev/null; then
        echo "windows-deps: $tool is missing (scripts/setup-deps.sh)" >&2
        exit 1
    fi
done

# The source of the host's very Qt version, or a machine without deb-src entries yet.
if ! apt-cache showsrc "qt6-base=$qt_version" 2>/dev/null | grep -q '^Package: qt6-base$'; then
    if ! apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -qx Sources; then
        add_source_entries
    fi
    $SUDO apt-get update -qq >&2
fi

start=$SECONDS
$SUDO mkdir -p "$root"
work=$(mktemp -d "$root/.building-XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/out
mkdir -p "$work/src" "$prefix/qt" "$prefix/deps"

echo "windows-deps: fetching the sources (qt6-base $qt_version)" >&2
# apt fetches as its own user when it can write the folder.
if id _apt >/dev/null 2>&1 && [[ $(id -u) -eq 0 ]]; then chown _apt "$work/src"; fi
(cd "$work/src" && apt-get source -qq --download-only "qt6-base=$qt_version" libarchive miniupnpc libnatpmp qtkeychain) >&2
for dsc in "$work"/src/*.dsc; do
    name=$(basename "$dsc" .dsc)
    dpkg-source --no-check -x "$dsc" "$work/src/${name%%_*}" >/dev/null
done

# The toolchain: Debian's MinGW-w64 with posix threads (std::thread), libraries from the MinGW
# tree and what is built here; try-run checks run under wine, in a private prefix kept offline.
runtime_dir=$(dirname "$($triple-g++-posix -print-file-name=libstdc++-6.dll)")
cat >"$work/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER $triple-gcc-posix)
set(CMAKE_CXX_COMPILER $triple-g++-posix)
set(CMAKE_RC_COMPILER $triple-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triple $prefix/qt $prefix/deps)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR $here/../cmake/wine-run.sh;$work/wineprefix)
EOF
export WINEPATH="$runtime_dir;/usr/$triple/lib;/usr/$triple/bin"
common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" -DCMAKE_BUILD_TYPE=Release -Wno-dev
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)

echo "windows-deps: building Qt (about 20 minutes of processor time)" >&2
t=$SECONDS
# Only what the program and its tests use; the rest of Qt is off, and pieces the +dfsg source lacks
# (wintab for tablets) or that need outside libraries are off or built from Qt's bundled copies.
# In 6.4 opengl is turned off by INPUT_opengl, and direct2d off needs directwrite3 off too. The
# offscreen platform that the tests use comes only with freetype.
cmake "${common[@]}" -S "$work/src/qt6-base" -B "$work/qt-build" -DCMAKE_INSTALL_PREFIX="$prefix/qt" -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DINPUT_opengl=no -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF \
    -DFEATURE_androiddeployqt=OFF -DFEATURE_vulkan=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_xml=OFF -DFEATURE_openssl=OFF -DINPUT_openssl=no -DFEATURE_schannel=ON -DFEATURE_zstd=OFF \
    -DFEATURE_icu=OFF -DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF -DFEATURE_fontconfig=OFF \
    -DFEATURE_tabletevent=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
    -DFEATURE_system_jpeg=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_doubleconversion=OFF \
    >"$work/qt-configure.log" 2>&1 || { tail -50 "$work/qt-configure.log" >&2; exit 1; }
cmake --build "$work/qt-build" --parallel "$jobs" >"$work/qt-build.log" 2>&1 ||
    { tail -50 "$work/qt-build.log" >&2; exit 1; }
cmake --install "$work/qt-build" >/dev/null
rm -rf "$work/qt-build"
echo "windows-deps: Qt built in $((SECONDS - t)) s" >&2

t=$SECONDS
deps=$prefix/deps
# libarchive: zip reading for GetWAD, checksums from CNG, zlib from Debian's MinGW package.
off=()
for feature in OPENSSL MBEDTLS NETTLE LIBB2 LZ4 LZO LZMA ZSTD BZip2 LIBXML2 EXPAT PCREPOSIX LIBGCC TAR CPIO \
               CAT XATTR ACL ICONV TEST; do
    off+=(-DENABLE_$feature=OFF)
done
cmake "${common[@]}" -S "$work/src/libarchive" -B "$work/libarchive-build" -DCMAKE_INSTALL_PREFIX="$deps" \
    -DENABLE_CNG=ON -DENABLE_ZLIB=ON -DPOSIX_REGEX_LIB=NONE "${off[@]}" \
    >"$work/libarchive.log" 2>&1 || { tail -50 "$work/libarchive.log" >&2; exit 1; }
cmake --build "$work/libarchive-build" --parallel "$jobs" >>"$work/libarchive.log" 2>&1 ||
    { tail -50 "$work/libarchive.log" >&2; exit 1; }
cmake --install "$work/libarchive-build" >/dev/null

# miniupnpc has its own CMake files.
cmake "${common[@]}" -S "$work/src/miniupnpc" -B "$work/miniupnpc-build" -DCMAKE_INSTALL_PREFIX="$deps" \
    -DUPNPC_BUILD_SHARED=ON -DUPNPC_BUILD_STATIC=OFF -DUPNPC_BUILD_TESTS=OFF -DUPNPC_BUILD_SAMPLE=OFF \
    >"$work/miniupnpc.log" 2>&1 || { tail -50 "$work/miniupnpc.log" >&2; exit 1; }
cmake --build "$work/miniupnpc-build" --parallel "$jobs" >>"$work/miniupnpc.log" 2>&1 ||
    { tail -50 "$work/miniupnpc.log" >&2; exit 1; }
cmake --install "$work/miniupnpc-build" >/dev/null

# libnatpmp has only a 32-bit MinGW makefile: three files, compiled here.
(
    cd "$work/src/libnatpmp"
    for c in natpmp.c getgateway.c wingettimeofday.c; do
        $triple-gcc-posix -O2 -DWIN32 -DNATPMP_EXPORTS -DENABLE_STRNATPMPERR -c "$c"
    done
    $triple-gcc-posix -shared -o libnatpmp.dll natpmp.o getgateway.o wingettimeofday.o \
        -Wl,--out-implib,libnatpmp.dll.a -lws2_32 -liphlpapi
    mkdir -p "$deps/bin" "$deps/lib" "$deps/include"
    cp libnatpmp.dll "$deps/bin/"
    cp libnatpmp.dll.a "$deps/lib/"
    cp natpmp.h natpmp_declspec.h "$deps/include/" 2>/dev/null || cp natpmp.h declspec.h "$deps/include/"
) >"$work/libnatpmp.log" 2>&1 || { tail -50 "$work/libnatpmp.log" >&2; exit 1; }

# qtkeychain keeps the password in the Windows credential store.
cmake "${common[@]}" -S "$work/src/qtkeychain" -B "$work/qtkeychain-build" -DCMAKE_INSTALL_PREFIX="$deps" \
    -DBUILD_WITH_QT6=ON -DBUILD_TRANSLATIONS=OFF -DBUILD_TEST_APPLICATION=OFF \
    >"$work/qtkeychain.log" 2>&1 || { tail -50 "$work/qtkeychain.log" >&2; exit 1; }
cmake --build "$work/qtkeychain-build" --parallel "$jobs" >>"$work/qtkeychain.log" 2>&1 ||
    { tail -50 "$work/qtkeychain.log" >&2; exit 1; }
cmake --install "$work/qtkeychain-build" >/dev/null

# The MinGW runtime and zlib beside the libraries, so one folder serves a program at run time.
cp "$runtime_dir"/libstdc++-6.dll "$runtime_dir"/libgcc_s_seh-1.dll "/usr/$triple/lib/libwinpthread-1.dll" \
    "$deps/bin/"
cp "/usr/$triple/bin/zlib1.dll" "$deps/bin/" 2>/dev/null || cp "/usr/$triple/lib/zlib1.dll" "$deps/bin/"
# pkg-config files name the folder they were installed to; this one moves.
for pc in "$deps"/lib/pkgconfig/*.pc; do
    sed -i "s|$deps|\${pcfiledir}/../..|g" "$pc"
done
echo "windows-deps: libarchive, miniupnpc, libnatpmp, qtkeychain built in $((SECONDS - t)) s" >&2

echo "qt6-base $qt_version, built $(date -u +%FT%TZ) in $((SECONDS - start)) s" >"$prefix/complete"
# Only a whole build is ever at $dest; one made meanwhile by another run is as good as this one.
if [[ -e $dest && ! -f $dest/complete ]]; then rm -rf "$dest"; fi
mv -T "$prefix" "$dest" 2>/dev/null || [[ -f $dest/complete ]] || { echo "windows-deps: cannot make $dest" >&2; exit 1; }
echo "$dest"
