# The Debian package, built by CPack from the install rules: `cpack -G DEB` in a build folder
# configured with -DCMAKE_INSTALL_PREFIX=/usr (scripts/package does both).
set(TARNWELL_PACKAGE_MAINTAINER "Tarnwell developers <devel@tarnwell.org>"
    CACHE STRING "The Maintainer field of the Debian package")
set(TARNWELL_DEB_RELEASE 1)
set(TARNWELL_DEB_VERSION ${PROJECT_VERSION}-${TARNWELL_DEB_RELEASE})

# Debian's documentation files: the copyright and the changelog (compressed, no time stamp).
set(DEB_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tarnwell)
configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog.Debian @ONLY)
find_program(GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
    COMMAND ${GZIP} -9n -f -k ${CMAKE_BINARY_DIR}/packaging/changelog.Debian
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian
    COMMENT "Compressing the package's changelog")
add_custom_target(tarnwell_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
    DESTINATION ${DEB_DOC_DIR})

set(CPACK_PACKAGE_NAME tarnwell)
set(CPACK_PACKAGE_VENDOR "The Tarnwell developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TARNWELL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "toolbox for solid-state drives")
set(CPACK_PACKAGE_DESCRIPTION
    "Tarnwell reads the identity and S.M.A.R.T. data of SATA, NVMe and USB-bridged
solid-state drives, rates their health, measures their speed, erases them
securely, copies a system to another drive and updates the firmware of the
maker's drives.
.
This package holds the desktop program Tarnwell (Qt 5), the command-line front
end tarnwell-cli, the benchmark child they start, and the device library
libostraAPI_w with its C header and pkg-config file.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})

set(CPACK_DEBIAN_PACKAGE_NAME tarnwell)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TARNWELL_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TARNWELL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the binaries link (Qt 5, cJSON, libxlsxwriter, liburing, libudev) come from
# dpkg-shlibdeps; what they start or open by name is listed here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "dmidecode, fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pkexec")
# The package carries a shared library: its shlibs file and the ldconfig trigger.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
file(WRITE ${CMAKE_BINARY_DIR}/packaging/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_GENERATOR DEB)
include(CPack)
