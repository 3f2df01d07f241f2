# Installation layout and the Debian packages made by CPack.
#
#   cmake --build --preset default --target package
#
# makes build/default/korvan_<version>_<arch>.deb (the program) and
# korvan-server_<version>_<arch>.deb (the results server). The program lives
# in /usr/lib/korvan beside its data archive and sound-check file, because it
# finds both in its own folder; /usr/bin/korvan points to it.

include(GNUInstallDirs)

set(KORVAN_APP_ID example.velmora.Korvan)
set(KORVAN_LIBEXEC_DIR ${CMAKE_INSTALL_LIBDIR}/korvan)
set(_pkg ${CMAKE_SOURCE_DIR}/packaging)
set(_out ${CMAKE_BINARY_DIR}/packaging)

# The program's icon in the sizes of the desktop's icon theme, and the
# compressed man pages.
set(KORVAN_ICON_SIZES 16 22 24 32 48 64 128 256)
set(_icons "")
foreach(_size IN LISTS KORVAN_ICON_SIZES)
    list(APPEND _icons ${_out}/icons/${_size}.png)
endforeach()
add_custom_command(OUTPUT ${_icons}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:imagegen> --desktop-icons ${_out}/icons
    DEPENDS imagegen VERBATIM
    COMMENT "Drawing the desktop icons")
set(_manpages "")
foreach(_page korvan.1 korvan-server.8)
    add_custom_command(OUTPUT ${_out}/${_page}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_out}
        COMMAND gzip -9 -n -c ${_pkg}/${_page} > ${_out}/${_page}.gz
        DEPENDS ${_pkg}/${_page}
        COMMENT "Compressing the man page ${_page}")
    list(APPEND _manpages ${_out}/${_page}.gz)
endforeach()
add_custom_target(korvan_desktop_files ALL DEPENDS ${_icons} ${_manpages})

install(TARGETS Korvan RUNTIME DESTINATION ${KORVAN_LIBEXEC_DIR} COMPONENT korvan)
install(FILES ${KORVAN_BIN_DIR}/appdata.lib ${KORVAN_BIN_DIR}/soundcheck.mp3
    DESTINATION ${KORVAN_LIBEXEC_DIR} COMPONENT korvan)
install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(CREATE_LINK ../${KORVAN_LIBEXEC_DIR}/Korvan
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/korvan\" SYMBOLIC)"
    COMPONENT korvan)
install(FILES ${_pkg}/${KORVAN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT korvan)
install(FILES ${_pkg}/${KORVAN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT korvan)
foreach(_size IN LISTS KORVAN_ICON_SIZES)
    install(FILES ${_out}/icons/${_size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps
        RENAME ${KORVAN_APP_ID}.png COMPONENT korvan)
endforeach()
install(FILES ${_out}/korvan.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT korvan)
install(FILES ${_pkg}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvan COMPONENT korvan)
foreach(_doc IN LISTS KORVAN_GENERATED_DOCS)
    if(_doc MATCHES "/PublicDocs/")
        install(FILES ${_doc} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvan COMPONENT korvan)
    endif()
endforeach()

# The results server: the service runs it as the system user korvan-server
# with the settings of /etc/korvan-server/korvan-server.conf and keeps its
# SQLite database in /var/lib/korvan-server.
if(TARGET korvan-server)
    install(TARGETS korvan-server RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR} COMPONENT server)
    install(FILES ${_pkg}/korvan-server.service DESTINATION lib/systemd/system COMPONENT server)
    install(FILES ${_pkg}/korvan-server.conf DESTINATION /etc/korvan-server COMPONENT server)
    install(FILES ${_out}/korvan-server.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man8 COMPONENT server)
    install(FILES ${_pkg}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvan-server COMPONENT server)
endif()

# The desktop entry and the AppStream data are checked by the tools the
# desktop uses to read them.
find_program(KORVAN_DESKTOP_FILE_VALIDATE desktop-file-validate)
find_program(KORVAN_APPSTREAMCLI appstreamcli)
if(KORVAN_DESKTOP_FILE_VALIDATE AND KORVAN_APPSTREAMCLI)
    add_test(NAME desktop-entry COMMAND ${KORVAN_DESKTOP_FILE_VALIDATE} ${_pkg}/${KORVAN_APP_ID}.desktop)
    add_test(NAME appstream-metadata
        COMMAND ${KORVAN_APPSTREAMCLI} validate --no-net --explain ${_pkg}/${KORVAN_APP_ID}.metainfo.xml)
    set_tests_properties(desktop-entry PROPERTIES FAIL_REGULAR_EXPRESSION "error:")
else()
    message(WARNING "desktop-file-validate or appstreamcli missing: the desktop files are not checked")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvan)
set(CPACK_PACKAGE_VENDOR "Velmora University")
set(CPACK_PACKAGE_CONTACT "Velmora University <korvan@velmora.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL "${KORVAN_WEBPAGE_URL}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL korvan)
if(TARGET korvan-server)
    list(APPEND CPACK_COMPONENTS_ALL server)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_KORVAN_PACKAGE_NAME korvan)
set(CPACK_DEBIAN_KORVAN_PACKAGE_SECTION science)
# What the program loads at run time besides the libraries it links: the
# multimedia back end for recording and playback.
set(CPACK_DEBIAN_KORVAN_PACKAGE_DEPENDS
    "libqt5multimedia5-plugins, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-pulseaudio")
set(CPACK_DEBIAN_KORVAN_DESCRIPTION "administration of the diagnostic battery for specific learning disorders
Korvan is used by school psychologists and special educators to administer
a standardised battery of 15 diagnostic subtests for specific learning
disorders to a child. It records answers, times and speech, renders a result
protocol and an anonymised one as PDF, and sends closed tests to a results
server. The user interface is in Czech.")
set(CPACK_COMPONENT_KORVAN_DESCRIPTION "${CPACK_DEBIAN_KORVAN_DESCRIPTION}")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME korvan-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser, libqt5sql5-sqlite")
set(CPACK_DEBIAN_SERVER_PACKAGE_SUGGESTS "libqt5sql5-psql, postgresql")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${_pkg}/server-control/postinst ${_pkg}/server-control/prerm ${_pkg}/server-control/postrm
    ${_pkg}/server-control/conffiles)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_DEBIAN_SERVER_DESCRIPTION "results server for the Korvan test administration program
The server receives the tests that examiners close and send in Korvan,
checks each package and stores only its anonymised data, in SQLite or in
PostgreSQL. It runs as the systemd service korvan-server.")
set(CPACK_COMPONENT_SERVER_DESCRIPTION "${CPACK_DEBIAN_SERVER_DESCRIPTION}")
include(CPack)
