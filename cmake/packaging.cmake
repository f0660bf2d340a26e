# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian packages, built by CPack from the install rules: `cpack -G DEB` in a build folder
# configured with -DCMAKE_INSTALL_PREFIX=/usr (scripts/package does both). Three packages, split by
# install component as Debian expects of a shared library:
#   libostraapi-wN      the library libostraAPI_w.so.N (component lib; N is its SOVERSION)
#   libostraapi-w-dev   its header, .so link and pkg-config file (component dev)
#   tarnwell            the program, tarnwell-cli, the workbook writer module, the benchmark child and
#                       the data (component tarnwell)
set(TARNWELL_PACKAGE_MAINTAINER "Tarnwell developers <devel@tarnwell.org>"
    CACHE STRING "The Maintainer field of the Debian package")
set(TARNWELL_DEB_RELEASE 1)
set(TARNWELL_DEB_VERSION ${PROJECT_VERSION}-${TARNWELL_DEB_RELEASE})
set(TARNWELL_RELEASE_DATE 2026-12-14)
set(TARNWELL_LIB_PACKAGE libostraapi-w${OSTRA_SOVERSION})
set(TARNWELL_DEV_PACKAGE libostraapi-w-dev)

# Debian's documentation files of each package: the copyright and the changelog (compressed, no
# time stamp).
configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog.Debian @ONLY)
find_program(GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
    COMMAND ${GZIP} -9n -f -k ${CMAKE_BINARY_DIR}/packaging/changelog.Debian
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian
    COMMENT "Compressing the package's changelog")
add_custom_target(tarnwell_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
foreach(pair "tarnwell;tarnwell" "lib;${TARNWELL_LIB_PACKAGE}" "dev;${TARNWELL_DEV_PACKAGE}")
    list(GET pair 0 component)
    list(GET pair 1 package)
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()
set(DEB_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tarnwell)

# Drive health for Prometheus: the alert rules beside the documentation, and the service and timer
# that write tarnwell-cli metrics into the textfile folder of Debian's prometheus-node-exporter
# (installed, not enabled). Debian 12's systemd reads units from /lib/systemd/system.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/prometheus/tarnwell.rules.yml DESTINATION ${DEB_DOC_DIR}/prometheus)
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(TARNWELL_SYSTEMD_UNIT_DIR /lib/systemd/system)
else()
    set(TARNWELL_SYSTEMD_UNIT_DIR lib/systemd/system)
endif()
set(TARNWELL_CLI_PATH ${CMAKE_INSTALL_PREFIX}/${TARNWELL_INSTALL_BINDIR}/tarnwell-cli)
configure_file(${CMAKE_SOURCE_DIR}/packaging/systemd/tarnwell-metrics.service.in
               ${CMAKE_BINARY_DIR}/packaging/tarnwell-metrics.service @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/tarnwell-metrics.service
              ${CMAKE_SOURCE_DIR}/packaging/systemd/tarnwell-metrics.timer
        DESTINATION ${TARNWELL_SYSTEMD_UNIT_DIR})

# AppStream metadata, where software centres read it.
configure_file(${CMAKE_SOURCE_DIR}/packaging/appstream/org.tarnwell.Tarnwell.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/org.tarnwell.Tarnwell.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/org.tarnwell.Tarnwell.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_PACKAGE_NAME tarnwell)
set(CPACK_PACKAGE_VENDOR "The Tarnwell developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TARNWELL_PACKAGE_MAINTAINER})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL tarnwell lib dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TARNWELL_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TARNWELL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tarnwell.org/")
# The libraries the binaries link (Qt 5, cJSON, liburing, libudev; libxlsxwriter through the workbook
# writer module, read like the programs) come from dpkg-shlibdeps, which finds libostraAPI_w in the
# build folder; the dependencies between the three packages are exact (this version and build).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
set(TARNWELL_EXACT_LIB "${TARNWELL_LIB_PACKAGE} (= ${TARNWELL_DEB_VERSION})")

set(CPACK_DEBIAN_TARNWELL_PACKAGE_NAME tarnwell)
set(CPACK_DEBIAN_TARNWELL_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_TARNWELL_PACKAGE_DEPENDS
    "${TARNWELL_EXACT_LIB}, dmidecode, fonts-noto-cjk, qttranslations5-l10n, e2fsprogs, dosfstools, ntfs-3g")
# The drive database names the attributes of other makers' drives (read at run time).
set(CPACK_DEBIAN_TARNWELL_PACKAGE_RECOMMENDS "pkexec, smartmontools")
set(CPACK_DEBIAN_TARNWELL_PACKAGE_SUGGESTS "prometheus-node-exporter")
set(CPACK_COMPONENT_TARNWELL_DESCRIPTION
    "toolbox for solid-state drives
Tarnwell reads the identity and S.M.A.R.T. data of SATA, NVMe and USB-bridged
solid-state drives, rates their health, measures their speed, erases them
securely, copies a system to another drive and updates the firmware of the
maker's drives.
.
This package holds the desktop program Tarnwell (Qt 5), the command-line front
end tarnwell-cli with its Prometheus metrics (a systemd timer, not enabled,
and alert rules), and the benchmark child they start.")

set(CPACK_DEBIAN_LIB_PACKAGE_NAME ${TARNWELL_LIB_PACKAGE})
set(CPACK_DEBIAN_LIB_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_LIB_DESCRIPTION
    "device library of the Tarnwell SSD toolbox
libostraAPI_w talks to SATA, NVMe and USB-bridged solid-state drives through a
flat C interface: ATA, SCSI/ATA translation and NVMe commands, identify and
S.M.A.R.T. analysis, firmware update and host information.
.
This package holds the shared library.")
# Its shlibs file (programs built against it depend on this version or later) and the ldconfig
# trigger.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
file(WRITE ${CMAKE_BINARY_DIR}/packaging/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/triggers)

set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${TARNWELL_DEV_PACKAGE})
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${TARNWELL_EXACT_LIB}")
set(CPACK_DEBIAN_DEV_PACKAGE_SHLIBDEPS OFF)
set(CPACK_COMPONENT_DEV_DESCRIPTION
    "device library of the Tarnwell SSD toolbox (development files)
libostraAPI_w talks to SATA, NVMe and USB-bridged solid-state drives through a
flat C interface.
.
This package holds the C header ostraAPI.h, the link libostraAPI_w.so and the
pkg-config file ostraAPI_w.pc for building programs against the library.")
set(CPACK_GENERATOR DEB)
include(CPack)
