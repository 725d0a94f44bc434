# Install layout, desktop integration and the Debian package.
#
# Included before the sources, so the layout reaches every target as compile definitions;
# kestrune_install_rules() is called once the targets exist.
include(GNUInstallDirs)

set(KESTRUNE_APP_ID "org.kestrune.Kestrune" CACHE STRING "Desktop entry, icon and AppStream id")
set(KESTRUNE_PACKAGE_CONTACT "Kestrune developers <kestrune@example.org>" CACHE STRING
    "Maintainer of the Debian package")

# A private folder: nothing else links to libgetwad, and the system's library folders stay clean.
set(KESTRUNE_INSTALL_PRIVATE_LIBDIR "${CMAKE_INSTALL_LIBDIR}/kestrune")
set(KESTRUNE_INSTALL_DOCDIR "${CMAKE_INSTALL_DATADIR}/doc/kestrune")

# The program finds its private folder and documents relative to its own folder, so an installed
# tree still works after dpkg -x, a DESTDIR or another prefix.
foreach(dir PRIVATE_LIBDIR DOCDIR)
    if(IS_ABSOLUTE "${KESTRUNE_INSTALL_${dir}}")
        set(full "${KESTRUNE_INSTALL_${dir}}")
    else()
        set(full "${CMAKE_INSTALL_PREFIX}/${KESTRUNE_INSTALL_${dir}}")
    endif()
    file(RELATIVE_PATH KESTRUNE_${dir}_FROM_BIN "${CMAKE_INSTALL_FULL_BINDIR}" "${full}")
endforeach()
if(NOT WIN32)
    add_compile_definitions(KESTRUNE_PRIVATE_LIBDIR="${KESTRUNE_PRIVATE_LIBDIR_FROM_BIN}"
                            KESTRUNE_DOC_DIR="${KESTRUNE_DOCDIR_FROM_BIN}")
endif()

# The package version follows the program's own version text ("0.2-beta4" becomes "0.2~beta4", which
# Debian sorts before the final "0.2").
file(STRINGS "${PROJECT_SOURCE_DIR}/src/lobby/Globals.h" prog_version_line
     REGEX "ProgVersion = \"[^\"]+\"")
string(REGEX REPLACE ".*ProgVersion = \"([^\"]+)\".*" "\\1" KESTRUNE_PROG_VERSION "${prog_version_line}")
if(NOT KESTRUNE_PROG_VERSION)
    message(FATAL_ERROR "ProgVersion not found in src/lobby/Globals.h")
endif()
string(REPLACE "-" "~" KESTRUNE_DEB_VERSION "${KESTRUNE_PROG_VERSION}")

macro(kestrune_install_rules)
    set(data ${PROJECT_SOURCE_DIR}/data)
    set(generated ${PROJECT_BINARY_DIR}/data)

    # Beside the built program too, where the program looks first.
    configure_file(${data}/help.html ${CMAKE_BINARY_DIR}/bin/help.html COPYONLY)

    set_target_properties(kestrune PROPERTIES INSTALL_RPATH "$ORIGIN/${KESTRUNE_PRIVATE_LIBDIR_FROM_BIN}")
    install(TARGETS kestrune RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(TARGETS getwad LIBRARY DESTINATION ${KESTRUNE_INSTALL_PRIVATE_LIBDIR})

    configure_file(${data}/kestrune.desktop.in ${generated}/${KESTRUNE_APP_ID}.desktop @ONLY)
    configure_file(${data}/kestrune.metainfo.xml.in ${generated}/${KESTRUNE_APP_ID}.metainfo.xml @ONLY)
    install(FILES ${generated}/${KESTRUNE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${generated}/${KESTRUNE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    foreach(size 16 32 48 64 128 256)
        install(FILES ${data}/icons/${size}x${size}/kestrune.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                RENAME ${KESTRUNE_APP_ID}.png)
    endforeach()
    install(FILES ${data}/icons/kestrune.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
            RENAME ${KESTRUNE_APP_ID}.svg)
    install(FILES ${PROJECT_SOURCE_DIR}/changelog.txt ${data}/help.html DESTINATION ${KESTRUNE_INSTALL_DOCDIR})

    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGE_NAME kestrune)
    set(CPACK_PACKAGE_VERSION ${KESTRUNE_DEB_VERSION})
    set(CPACK_PACKAGE_CONTACT "${KESTRUNE_PACKAGE_CONTACT}")
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lobby client and game launcher for Chocolate Doom netgames")
    string(CONCAT CPACK_PACKAGE_DESCRIPTION
           "Players meet in one IRC channel and chat; a host invites other Kestrune users and\n"
           "starts Chocolate Doom as the game server; invited players check by MD5 that their game\n"
           "files match the host's, can fetch a missing PWAD from the idgames archive, and join as\n"
           "clients.")
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_STRIP_FILES ON)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION games)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KESTRUNE_WEBSITE_URL}")
    # The libraries the binaries link come from dpkg-shlibdeps; Qt loads its platform plugins at run
    # time, so their package is named by hand (without it no window opens).
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
    # The game it launches and a free IWAD to play; chat works without them.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "chocolate-doom, freedoom | doom-wad")
    set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ngircd")
    include(CPack)
endmacro()
