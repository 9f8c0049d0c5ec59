# What `cmake --install` puts under the prefix, and the Debian package made
# of the same files by CPack.
include(GNUInstallDirs)

install(TARGETS kvr-app RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/doc/kvr-app.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kvr-app)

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
80 columns and 24 rows with UTF-8 output.")
# The library dependencies come from the binary itself (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
