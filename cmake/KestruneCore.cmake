# The Qt-free core alone (KESTRUNE_CORE_ONLY): the folders' own CMakeLists.txt declare the libraries
# and tests, each leaving out what needs Qt; kestrune_add_gtest keeps the unit tests whose libraries
# are all here. This is what the Windows cross build (cmake/mingw-w64.cmake) compiles and runs.
set(KESTRUNE_CORE_FOLDERS lobby irc platform)

foreach(folder IN LISTS KESTRUNE_CORE_FOLDERS)
    add_subdirectory(src/${folder})
endforeach()

if(KESTRUNE_TESTS)
    enable_testing()
    include(cmake/KestruneTesting.cmake)
    foreach(folder IN LISTS KESTRUNE_CORE_FOLDERS)
        add_subdirectory(tests/${folder})
    endforeach()
endif()
