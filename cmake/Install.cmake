# What `cmake --install` puts under the prefix, and the Debian package made
# of the same files by CPack.
include(GNUInstallDirs)

# The manual page and the changelog go in compressed as Debian has them:
# gzip -9n, so that no name or time stamp makes two builds differ.
find_program(KVR_GZIP gzip REQUIRED)
set(KVR_DOC_OUTPUT_DIR ${CMAKE_BINARY_DIR}/doc)
set(KVR_MAN_PAGE_GZ ${KVR_DOC_OUTPUT_DIR}/kvr-app.1.gz)
set(KVR_CHANGELOG_GZ ${KVR_DOC_OUTPUT_DIR}/changelog.gz)
add_custom_command(
  OUTPUT ${KVR_MAN_PAGE_GZ} ${KVR_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KVR_DOC_OUTPUT_DIR}
  COMMAND ${KVR_GZIP} -9n -c ${CMAKE_SOURCE_DIR}/doc/kvr-app.1 > ${KVR_MAN_PAGE_GZ}
  COMMAND ${KVR_GZIP} -9n -c ${CMAKE_SOURCE_DIR}/doc/package/changelog > ${KVR_CHANGELOG_GZ}
  DEPENDS ${CMAKE_SOURCE_DIR}/doc/kvr-app.1 ${CMAKE_SOURCE_DIR}/doc/package/changelog
  COMMENT "Compressing the manual page and the changelog")
add_custom_target(kvr_compressed_docs DEPENDS ${KVR_MAN_PAGE_GZ} ${KVR_CHANGELOG_GZ})
# Built with the program, so that building the program alone is enough to
# install or package it.
add_dependencies(kvr-app kvr_compressed_docs)

set(KVR_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/kvr-app)
install(TARGETS kvr-app RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KVR_MAN_PAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/doc/package/copyright ${KVR_CHANGELOG_GZ}
        DESTINATION ${KVR_DOC_DIR})
# What the README links to, where its links find it beside the installed
# README.
install(FILES ${CMAKE_SOURCE_DIR}/doc/hosting.md ${CMAKE_SOURCE_DIR}/doc/design.md DESTINATION ${KVR_DOC_DIR}/doc)
install(FILES ${CMAKE_SOURCE_DIR}/doc/screens/main-menu.png DESTINATION ${KVR_DOC_DIR}/doc/screens)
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
# The library dependencies come from the binary itself (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
