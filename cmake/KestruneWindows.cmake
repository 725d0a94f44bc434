# The Windows install and its packages: one folder with the program, getwad.dll, the documents and
# every DLL and Qt plugin they need, as a zip to unpack anywhere (a portable copy keeps its settings
# beside the program) and as an NSIS installer (Program Files, a Start menu entry, an uninstaller; the
# installed copy keeps its settings in the user's folder).

# The installer writes this uninstaller into the program folder, which marks an installed copy.
set(KESTRUNE_WINDOWS_UNINSTALLER_NAME Uninstall)
if(WIN32)
    add_compile_definitions(KESTRUNE_WINDOWS_UNINSTALLER="${KESTRUNE_WINDOWS_UNINSTALLER_NAME}.exe")
endif()

macro(kestrune_windows_install_rules)
    set(data ${PROJECT_SOURCE_DIR}/data)
    configure_file(${data}/help.html ${CMAKE_BINARY_DIR}/bin/help.html COPYONLY)

    install(TARGETS kestrune getwad RUNTIME DESTINATION .)
    install(FILES ${PROJECT_SOURCE_DIR}/changelog.txt ${data}/help.html ${data}/windows/notice.txt DESTINATION .)

    # The DLLs they and Qt's plugins link, from Qt's, the libraries' and the MinGW runtime's folders.
    set(plugin_kinds platforms styles tls imageformats)
    set(plugin_globs)
    foreach(kind IN LISTS plugin_kinds)
        list(APPEND plugin_globs \"${KESTRUNE_WINDOWS_DEPS}/qt/plugins/${kind}/*.dll\")
    endforeach()
    list(JOIN plugin_globs " " plugin_globs)
    install(CODE "
        file(GLOB plugins ${plugin_globs})
        set(KESTRUNE_DLL_USERS \$<TARGET_FILE:kestrune> \$<TARGET_FILE:getwad> \${plugins})
        set(KESTRUNE_DLL_FOLDERS ${KESTRUNE_WINDOWS_DEPS}/qt/bin ${KESTRUNE_WINDOWS_DEPS}/deps/bin)
        set(KESTRUNE_OBJDUMP ${CMAKE_OBJDUMP})
        set(KESTRUNE_STRIP ${CMAKE_STRIP})
        include(${PROJECT_SOURCE_DIR}/cmake/KestruneWindowsDlls.cmake)")
    # Qt finds its plugins in these folders beside the program: the Windows platform, its native
    # style, TLS over Schannel (and the certificate-only backend), the image formats.
    foreach(kind IN LISTS plugin_kinds)
        install(DIRECTORY ${KESTRUNE_WINDOWS_DEPS}/qt/plugins/${kind} DESTINATION .
                FILES_MATCHING PATTERN "*.dll")
    endforeach()

    set(CPACK_GENERATOR ZIP NSIS)
    set(CPACK_PACKAGE_NAME Kestrune)
    set(CPACK_PACKAGE_VENDOR Kestrune)
    set(CPACK_PACKAGE_VERSION ${KESTRUNE_PROG_VERSION})
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Lobby client and game launcher for Chocolate Doom netgames")
    set(CPACK_PACKAGE_FILE_NAME kestrune-${KESTRUNE_PROG_VERSION}-windows-x64)
    set(CPACK_PACKAGE_INSTALL_DIRECTORY Kestrune)
    set(CPACK_PACKAGE_EXECUTABLES kestrune Kestrune)
    set(CPACK_STRIP_FILES ON)
    # The notice names the libraries' licences; it is installed, not a licence to agree to.
    set(CPACK_NSIS_IGNORE_LICENSE_PAGE ON)
    # A 64-bit installer for the 64-bit program (NSIS makes 32-bit ones unless told), which also runs
    # where wine has no 32-bit half.
    set(CPACK_NSIS_DEFINES "  Unicode true\n  Target amd64-unicode")
    set(CPACK_NSIS_PACKAGE_NAME Kestrune)
    set(CPACK_NSIS_DISPLAY_NAME Kestrune)
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
    # The program is at the top of the folder, not in bin\.
    set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
    set(CPACK_NSIS_INSTALLED_ICON_NAME kestrune.exe)
    set(CPACK_NSIS_URL_INFO_ABOUT "${KESTRUNE_WEBSITE_URL}")
    set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
    set(CPACK_NSIS_UNINSTALL_NAME ${KESTRUNE_WINDOWS_UNINSTALLER_NAME})
    set(CPACK_NSIS_MODIFY_PATH OFF)
    include(CPack)
endmacro()
