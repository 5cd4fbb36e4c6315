# The Debian package of everything `cmake --install` puts in place, made by cpack in a build tree
# (scripts/package makes it from a Release tree). Library dependencies come from dpkg-shlibdeps.
set(VEV_PACKAGE_MAINTAINER "VELTRAX maintainers <maintainers@veltrax.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veltrax)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VEV_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "encrypted text browser keeping notes in password-protected books")
set(CPACK_PACKAGE_DESCRIPTION
    "VELTRAX keeps private notes in password-protected e-book files (.vev). The window opens, \
edits, reorders and saves records, cleans up text and converts Chinese between GBK and BIG5 and \
between simplified and traditional characters. The command-line tool vev gives scripted access \
to books and text filters.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # veltrax_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VEV_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's platform plugins are only recommended by its libraries, yet the window cannot start
# without them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Chinese in Qt's own dialogs, and a CJK font for the window.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)

include(CPack)
