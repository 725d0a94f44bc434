if(CMAKE_CROSSCOMPILING)
    # No GoogleTest libraries exist for the target system: build Debian's sources with the tree.
    set(KESTRUNE_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
    if(NOT EXISTS ${KESTRUNE_GTEST_SOURCE_DIR}/CMakeLists.txt)
        message(FATAL_ERROR "No GoogleTest sources in ${KESTRUNE_GTEST_SOURCE_DIR}: "
                            "install the Debian package googletest")
    endif()
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    # Its targets come with the GTest:: names that find_package gives.
    add_subdirectory(${KESTRUNE_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
    find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# kestrune_add_gtest(NAME LABEL unit|server|gui|e2e SOURCES ... LIBS ... [POSIX_SOURCES ...]
#                    [POSIX_LIBS ...] [LOCK name] [TIMEOUT s])
# One executable per layer and label; every discovered test carries exactly that one label.
# POSIX_SOURCES and POSIX_LIBS are tests and fixtures that need what only POSIX systems have (signals,
# shell scripts, the openssl tool): the Windows build leaves them out of the executable.
function(kestrune_add_gtest name)
    cmake_parse_arguments(T "" "LABEL;LOCK;TIMEOUT" "SOURCES;LIBS;POSIX_SOURCES;POSIX_LIBS" ${ARGN})
    if(NOT T_LABEL MATCHES "^(unit|server|gui|e2e)$")
        message(FATAL_ERROR "test ${name}: LABEL must be unit, server, gui or e2e")
    endif()
    if(WIN32)
        # The server and e2e tests run real servers, games and network namespaces of the build
        # machine: they are Linux's.
        if(T_LABEL MATCHES "^(server|e2e)$")
            message(STATUS "Windows build leaves out ${name} (label ${T_LABEL})")
            return()
        endif()
        if(T_POSIX_SOURCES)
            list(JOIN T_POSIX_SOURCES " " left_out)
            message(STATUS "Windows build leaves out of ${name}: ${left_out}")
        endif()
    else()
        list(APPEND T_SOURCES ${T_POSIX_SOURCES})
        list(APPEND T_LIBS ${T_POSIX_LIBS})
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    if(KESTRUNE_CORE_ONLY)
        # The core build keeps the unit tests whose libraries are all core libraries; the others
        # need Qt, the test servers or outside programs.
        set(absent)
        foreach(lib IN LISTS T_LIBS)
            if(NOT TARGET ${lib})
                list(APPEND absent ${lib})
            endif()
        endforeach()
        if(NOT T_LABEL STREQUAL "unit" OR absent)
            set(why "label ${T_LABEL}")
            if(absent)
                list(JOIN absent " " absent)
                string(APPEND why "; not in the core: ${absent}")
            endif()
            message(STATUS "Core build leaves out ${name} (${why})")
            return()
        endif()
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
    target_compile_definitions(${name} PRIVATE KESTRUNE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                               KESTRUNE_BINARY_DIR="${PROJECT_BINARY_DIR}")
    kestrune_warnings(${name})
    set(props LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    if(T_LOCK)
        list(APPEND props RESOURCE_LOCK ${T_LOCK})
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                         PROPERTIES ${props})
endfunction()

# A target whose tests use tests/support/TestWindow.h: the header is one of its sources, so that the
# target generates the main form's ui_Main.h that it includes.
function(kestrune_use_test_window target)
    if(NOT TARGET ${target})
        return() # a test this build leaves out
    endif()
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/TestWindow.h)
    set_target_properties(${target} PROPERTIES AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/forms)
endfunction()
