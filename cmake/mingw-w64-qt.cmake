# Cross build of the whole program for 64-bit Windows, against the Qt and libraries that
# scripts/windows-deps.sh builds: -DKESTRUNE_WINDOWS_DEPS=<the folder it prints>. Qt's build tools
# (moc, uic, rcc) are the host's, the same Debian version.
#
# Linked against DLLs, not -static: Qt's own DLLs use libstdc++-6.dll, and one C++ runtime per
# process is what keeps exceptions and the heap whole across them; the runtime DLLs ship beside the
# program.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

# try_compile projects read this file again, without the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KESTRUNE_WINDOWS_DEPS)
if(NOT KESTRUNE_WINDOWS_DEPS AND DEFINED ENV{KESTRUNE_WINDOWS_DEPS})
    set(KESTRUNE_WINDOWS_DEPS $ENV{KESTRUNE_WINDOWS_DEPS})
endif()
if(NOT KESTRUNE_WINDOWS_DEPS OR NOT EXISTS ${KESTRUNE_WINDOWS_DEPS}/complete)
    message(FATAL_ERROR "KESTRUNE_WINDOWS_DEPS names no finished build of scripts/windows-deps.sh "
                        "(\"${KESTRUNE_WINDOWS_DEPS}\"); run it and pass the folder it prints")
endif()
set(KESTRUNE_WINDOWS_DEPS ${KESTRUNE_WINDOWS_DEPS} CACHE PATH "Qt and libraries for Windows (scripts/windows-deps.sh)")

list(APPEND CMAKE_FIND_ROOT_PATH ${KESTRUNE_WINDOWS_DEPS}/qt ${KESTRUNE_WINDOWS_DEPS}/deps)
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake)
# miniupnpc is found through its pkg-config file, which must be the Windows one.
set(ENV{PKG_CONFIG_LIBDIR} ${KESTRUNE_WINDOWS_DEPS}/deps/lib/pkgconfig)
unset(ENV{PKG_CONFIG_PATH})

# ctest and gtest_discover_tests start every Windows program through wine, in a prefix of the build
# tree's own, finding Qt's, the libraries' and the MinGW runtime's DLLs.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;${CMAKE_BINARY_DIR}/wineprefix;--dlls;${KESTRUNE_WINDOWS_DEPS}/qt/bin;--dlls;${KESTRUNE_WINDOWS_DEPS}/deps/bin")
endif()
