# Cross build of the Qt-free core for 64-bit Windows; the test programs run under wine
# (cmake/wine-run.sh). Used with -DKESTRUNE_CORE_ONLY=ON.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

# Each .exe stands alone: no libstdc++, libgcc or winpthread DLL to be found at run time.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# ctest and gtest_discover_tests start every Windows program through wine, in a prefix of the build
# tree's own.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;${CMAKE_BINARY_DIR}/wineprefix")
endif()
