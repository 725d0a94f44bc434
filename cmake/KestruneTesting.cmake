find_package(GTest REQUIRED)
include(GoogleTest)

# kestrune_add_gtest(NAME LABEL unit|server|gui|e2e SOURCES ... LIBS ... [LOCK name] [TIMEOUT s])
# One executable per layer and label; every discovered test carries exactly that one label.
function(kestrune_add_gtest name)
    cmake_parse_arguments(T "" "LABEL;LOCK;TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT T_LABEL MATCHES "^(unit|server|gui|e2e)$")
        message(FATAL_ERROR "test ${name}: LABEL must be unit, server, gui or e2e")
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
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
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/TestWindow.h)
    set_target_properties(${target} PROPERTIES AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/forms)
endfunction()
