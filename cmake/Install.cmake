# What `cmake --install` puts under the prefix, and the Debian package made
# of the same files by CPack.
include(GNUInstallDirs)

# The manual page and the changelog go in compressed as Debian has them:
# gzip -9n, so that no name or time stamp makes two builds differ.
find_program(KVR_GZIP gzip REQUIRED)
set(KVR_DOC_OUTPUT_DIR ${CMAKE_BINARY_DIR}/doc)
set(KVR_CHANGELOG_GZ ${KVR_DOC_OUTPUT_DIR}/changelog.gz)
add_custom_command(
  OUTPUT ${KVR_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KVR_DOC_OUTPUT_DIR}
  COMMAND ${KVR_GZIP} -9n -c ${CMAKE_SOURCE_DIR}/doc/package/changelog > ${KVR_CHANGELOG_GZ}
  DEPENDS ${CMAKE_SOURCE_DIR}/doc/package/changelog
  COMMENT "Compressing the changelog")
add_custom_target(kvr_compressed_docs DEPENDS ${KVR_CHANGELOG_GZ})
# Built with the program, so that building the program alone is enough to
# install or package it.
add_dependencies(kvr-app kvr_compressed_docs)

set(KVR_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/kvr-app)
install(TARGETS kvr-app RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The manual page's FILES section names the installed paths: @KVR_PREFIX@
# in doc/kvr-app.1 becomes the prefix of this very install (cmake --install
# --prefix, or /usr in the package), so the page is made as it is installed.
install(CODE "set(KVR_MAN_SOURCE \"${CMAKE_SOURCE_DIR}/doc/kvr-app.1\")
set(KVR_MAN_STAGE \"${KVR_DOC_OUTPUT_DIR}/installed-page\")
set(KVR_MAN_DESTINATION \"${CMAKE_INSTALL_MANDIR}/man1\")
set(KVR_GZIP \"${KVR_GZIP}\")")
install(CODE [[
set(KVR_PREFIX "${CMAKE_INSTALL_PREFIX}")
configure_file("${KVR_MAN_SOURCE}" "${KVR_MAN_STAGE}/kvr-app.1" @ONLY)
execute_process(COMMAND "${KVR_GZIP}" -9n -f "${KVR_MAN_STAGE}/kvr-app.1" RESULT_VARIABLE kvr_gzip_failed)
if(kvr_gzip_failed)
  message(FATAL_ERROR "gzip failed on the manual page")
endif()
file(INSTALL "${KVR_MAN_STAGE}/kvr-app.1.gz" DESTINATION "${CMAKE_INSTALL_PREFIX}/${KVR_MAN_DESTINATION}")
]])
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/doc/package/copyright ${KVR_CHANGELOG_GZ}
        DESTINATION ${KVR_DOC_DIR})
# What the README links to, where its links find it beside the installed
# README.
install(FILES ${CMAKE_SOURCE_DIR}/doc/hosting.md ${CMAKE_SOURCE_DIR}/doc/design.md DESTINATION ${KVR_DOC_DIR}/doc)
install(FILES ${CMAKE_SOURCE_DIR}/doc/screens/main-menu.png DESTINATION ${KVR_DOC_DIR}/doc/screens)
# The sshd drop-in the hosting guide shows, ready to copy.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/sshd-kvr-app.conf DESTINATION ${KVR_DOC_DIR}/examples)

# The service only the Debian package installs, where the system has it:
# the browser front's systemd unit, its settings and the rotation of its
# session log. A component of its own that `cmake --install` leaves out and
# CPack adds.
set(KVR_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
install(FILES ${KVR_PACKAGING_DIR}/kvr-app-web.service DESTINATION /lib/systemd/system
        COMPONENT kvr_package_only EXCLUDE_FROM_ALL)
install(FILES ${KVR_PACKAGING_DIR}/logrotate DESTINATION /etc/logrotate.d RENAME kvr-app
        COMPONENT kvr_package_only EXCLUDE_FROM_ALL)
install(FILES ${KVR_PACKAGING_DIR}/kvr-app.toml DESTINATION /etc/kvr-app
        COMPONENT kvr_package_only EXCLUDE_FROM_ALL)
# Installing and packaging need the program only, not the tests and
# measurements the build may also hold.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvr-app)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KOLVAR PRODUCTIONS")
set(CPACK_PACKAGE_CONTACT "KOLVAR PRODUCTIONS <staff@kolvar.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "membership application of the art group KOLVAR PRODUCTIONS")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Installed below DESTDIR with the prefix /usr itself, so that the paths
# outside /usr land in the package and the manual page names /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/" "${CMAKE_BINARY_DIR};${PROJECT_NAME};kvr_package_only;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "KOLVAR PRODUCTIONS <staff@kolvar.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The long description; CPack puts the summary above it and indents it as
# the control file wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A full-screen 80x25 text-mode program in the look of a DOS-era intro: from
a bar menu the applicant picks an artist or a board application, fills in a
form of four to seven pages and gets a plain text application file to send
to the group with samples of their work. It runs in any terminal of at least
80 columns and 24 rows, in UTF-8 or code page 437.
.
It also serves applicants who are not at the host: as a door of a bulletin
board (--door, with the board's DOOR32.SYS drop file, over telnet or
standard input and output), as the forced command of an ssh account
(--inbox), and in a web browser through its own browser front end
(--serve). Serving many applicants, it stores each application in a private
folder of its own, so that none replaces another.")
# The library dependencies come from the binary itself (dpkg-shlibdeps);
# adduser makes and removes the service's account.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS adduser)
# The account (postinst, and postrm on purge), the server stopped before
# removal (prerm), the settings and the logrotate file kept as the
# administrator changed them.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${KVR_PACKAGING_DIR}/postinst ${KVR_PACKAGING_DIR}/prerm
    ${KVR_PACKAGING_DIR}/postrm ${KVR_PACKAGING_DIR}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
