# The Qt-free core alone (KESTRUNE_CORE_ONLY): the engine, the protocol records, the INI text, the
# session's and the game's rules. The folders' own CMakeLists.txt declare the libraries and tests,
# each leaving out what needs Qt; kestrune_add_gtest keeps the unit tests whose libraries
# are all here. This is what the Windows cross build (cmake/mingw-w64.cmake) compiles and runs.
set(KESTRUNE_CORE_FOLDERS base lobby irc platform session game)

foreach(folder IN LISTS KESTRUNE_CORE_FOLDERS)
    add_subdirectory(src/${folder})
endforeach()

if(KESTRUNE_TESTS)
    enable_testing()
    include(cmake/KestruneTesting.cmake)
    foreach(folder IN LISTS KESTRUNE_CORE_FOLDERS)
        add_subdirectory(tests/${folder})
        # A test executable that comes to link a library outside the core drops out of this build;
        # a folder left with none would pass here while testing nothing.
        get_property(targets DIRECTORY tests/${folder} PROPERTY BUILDSYSTEM_TARGETS)
        if(NOT targets)
            message(FATAL_ERROR "The core build has no unit tests of tests/${folder}: each of its test "
                                "executables links a library outside the core (see the messages above)")
        endif()
    endforeach()
endif()
