# Two Debian packages from one build: `velkoda` (the game, its assets and menu
# entry) and `velkoda-server` (the server, its config as a conffile, a systemd
# unit). `scripts/package` drives it; `cpack -G DEB` in a build folder also works.
include(GNUInstallDirs)

set(VELKODA_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

# A manual page, compressed as Debian keeps them.
function(velkoda_install_man page section component)
    set(gz ${CMAKE_BINARY_DIR}/packaging/${page}.gz)
    add_custom_command(
        OUTPUT ${gz}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
        COMMAND sh -c "gzip -9nc '${VELKODA_PACKAGING_DIR}/${page}' > '${gz}'"
        DEPENDS ${VELKODA_PACKAGING_DIR}/${page}
        VERBATIM)
    add_custom_target(velkoda_man_${page} ALL DEPENDS ${gz})
    install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/${section} COMPONENT ${component})
endfunction()

# Who answers for the packages (Maintainer field and changelog).
set(VELKODA_PACKAGE_CONTACT "The Velkoda developers <developers@velkoda.example>"
    CACHE STRING "Maintainer of the Debian packages: Name <address>")

# The game: games/velkoda finds share/velkoda/{assets,velkoda.toml} beside it,
# as a build's bin/velkoda finds ../assets.
install(TARGETS velkoda RUNTIME DESTINATION games COMPONENT game)
# The clip decoder, loaded by the game from ../lib/games/velkoda when the tutorial clip plays.
install(TARGETS velkoda_clip_decoder LIBRARY DESTINATION lib/games/velkoda COMPONENT game)
# The pictures' WebP copies are for the browser build only.
install(DIRECTORY ${VELKODA_ASSET_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/velkoda/assets COMPONENT game
        PATTERN "icon-*.png" EXCLUDE PATTERN "fonts" EXCLUDE PATTERN "*.webp" EXCLUDE)
# The fonts are Debian's own (a dependency), linked rather than copied.
set(VELKODA_INSTALLED_FONTS "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/velkoda/assets/fonts")
install(CODE "file(MAKE_DIRECTORY \"${VELKODA_INSTALLED_FONTS}\")" COMPONENT game)
foreach(font DejaVuSans.ttf DejaVuSans-Bold.ttf)
    install(CODE "file(CREATE_LINK ../../../fonts/truetype/dejavu/${font} \"${VELKODA_INSTALLED_FONTS}/${font}\" SYMBOLIC)"
            COMPONENT game)
endforeach()
velkoda_install_man(velkoda.6 man6 game)
install(FILES ${PROJECT_SOURCE_DIR}/config/velkoda.toml DESTINATION ${CMAKE_INSTALL_DATADIR}/velkoda COMPONENT game)
install(FILES ${VELKODA_PACKAGING_DIR}/velkoda.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT game)
foreach(size 48 64 128 256)
    install(FILES ${VELKODA_ASSET_DIR}/logo/icon-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME velkoda.png COMPONENT game)
endforeach()

# The server: its settings are the operator's (a conffile), its state is
# systemd's StateDirectory.
install(TARGETS velkoda-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
install(FILES ${PROJECT_SOURCE_DIR}/config/server.toml DESTINATION /etc/velkoda COMPONENT server)
install(FILES ${VELKODA_PACKAGING_DIR}/velkoda-server.service DESTINATION lib/systemd/system COMPONENT server)
velkoda_install_man(velkoda-server.8 man8 server)

# Each package's doc folder: the copyright file and the compressed changelog
# (a native package: changelog.gz), and the compressed manual pages.
set(VELKODA_PACKAGE_VERSION ${PROJECT_VERSION})
configure_file(${VELKODA_PACKAGING_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
set(VELKODA_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
    OUTPUT ${VELKODA_CHANGELOG_GZ}
    COMMAND sh -c "gzip -9nc '${CMAKE_BINARY_DIR}/packaging/changelog' > '${VELKODA_CHANGELOG_GZ}'"
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
    VERBATIM)
add_custom_target(velkoda_changelog ALL DEPENDS ${VELKODA_CHANGELOG_GZ})
foreach(pair "game;velkoda" "server;velkoda-server")
    list(GET pair 0 component)
    list(GET pair 1 package)
    install(FILES ${VELKODA_PACKAGING_DIR}/copyright ${VELKODA_CHANGELOG_GZ}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velkoda)
set(CPACK_PACKAGE_VENDOR "The Velkoda developers")
set(CPACK_PACKAGE_CONTACT "${VELKODA_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game server)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME velkoda)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS fonts-dejavu-core)
set(CPACK_COMPONENT_GAME_DESCRIPTION "3D dice game with six picture dice\nSix dice with six picture symbols are thrown by real rigid-body physics on\na table. Two players can meet in an online room and play the same recorded\nthrow.")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME velkoda-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_COMPONENT_SERVER_DESCRIPTION "online server for the Velkoda dice game\nA realtime JSON database that speaks the hosted realtime database's\nWebSocket protocol, anonymous sign-in and the game endpoint, run as a\nconfined systemd service.")
# The config is a conffile; the maintainer scripts hand the unit to systemd.
configure_file(${VELKODA_PACKAGING_DIR}/server-conffiles ${CMAKE_BINARY_DIR}/packaging/server/conffiles COPYONLY)
foreach(script postinst prerm postrm)
    configure_file(${VELKODA_PACKAGING_DIR}/server-${script} ${CMAKE_BINARY_DIR}/packaging/server/${script} COPYONLY
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                   WORLD_EXECUTE)
endforeach()
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${CMAKE_BINARY_DIR}/packaging/server/conffiles ${CMAKE_BINARY_DIR}/packaging/server/postinst
    ${CMAKE_BINARY_DIR}/packaging/server/prerm ${CMAKE_BINARY_DIR}/packaging/server/postrm)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
