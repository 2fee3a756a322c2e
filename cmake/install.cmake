# Installation and the Debian package. Lays out an installation the way
# Debian users expect (GNUInstallDirs under CMAKE_INSTALL_PREFIX):
#   bin/vorn, bin/vorn-sim
#   share/man/man1/vorn.1.gz, vorn-sim.1.gz   (from doc/man, the edited source)
#   share/applications/vorn.desktop, share/icons/hicolor/{48x48,128x128,scalable}/apps/
#   share/vorn/units/                         (the simulator's sample units and their files)
#   share/doc/vorn/                           (README, licences, changelog, examples/)
# and tells the programs where their data directory lies relative to bin/,
# so an installation finds its own files wherever it is put.
# tools/package.sh makes the .deb from an existing build with CPack.
include(GNUInstallDirs)

# Installing (and packing) builds nothing on its own: tools/package.sh builds
# the programs it needs, the test command has built everything before.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# The version is the program's own version text (session/options.h).
file(STRINGS ${PROJECT_SOURCE_DIR}/src/session/options.h vorn_version_line
     REGEX "kVersionText = \"Vorn [0-9.]+ ")
string(REGEX REPLACE ".*\"Vorn ([0-9.]+) .*" "\\1" VORN_VERSION "${vorn_version_line}")
if(NOT VORN_VERSION MATCHES "^[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "No version found in src/session/options.h")
endif()

set(VORN_PACKAGE_MAINTAINER "Vorn maintainers <maintainers@users.noreply.c-seed-b75dfaa4.example>"
    CACHE STRING "Maintainer field of the Debian package")

set(vorn_data_dir ${CMAKE_INSTALL_DATADIR}/vorn)
set(vorn_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/vorn)
file(RELATIVE_PATH vorn_bin_to_data ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/vorn)
target_compile_definitions(vorn_platform_core PRIVATE
  VORN_BIN_TO_DATA="${vorn_bin_to_data}" VORN_DATA_DIR="${CMAKE_INSTALL_FULL_DATADIR}/vorn")

# Manual pages and the changelog are installed compressed (gzip -9n: no name,
# no time stamp, so the package is the same from one build to the next).
find_program(VORN_GZIP gzip REQUIRED)
set(vorn_gz_dir ${CMAKE_BINARY_DIR}/install-gz)
set(vorn_gz_files)
foreach(page vorn vorn-sim)
  add_custom_command(
    OUTPUT ${vorn_gz_dir}/${page}.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${vorn_gz_dir}
    COMMAND ${VORN_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/doc/man/${page}.1 > ${vorn_gz_dir}/${page}.1.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/doc/man/${page}.1
    COMMENT "Compressing the manual page ${page}(1)")
  list(APPEND vorn_gz_files ${vorn_gz_dir}/${page}.1.gz)
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/data/changelog ${vorn_gz_dir}/changelog @ONLY)
add_custom_command(
  OUTPUT ${vorn_gz_dir}/changelog.gz
  COMMAND ${VORN_GZIP} -9n -c ${vorn_gz_dir}/changelog > ${vorn_gz_dir}/changelog.gz
  DEPENDS ${vorn_gz_dir}/changelog
  COMMENT "Compressing the changelog")
list(APPEND vorn_gz_files ${vorn_gz_dir}/changelog.gz)
add_custom_target(vorn_install_files ALL DEPENDS ${vorn_gz_files})

install(TARGETS vorn vorn-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${vorn_gz_dir}/vorn.1.gz ${vorn_gz_dir}/vorn-sim.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/data/vorn.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/vorn.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 128)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/vorn-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME vorn.png)
endforeach()
file(GLOB vorn_sample_units ${PROJECT_SOURCE_DIR}/sim/units/*.unit)
install(FILES ${vorn_sample_units} DESTINATION ${vorn_data_dir}/units)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/sim/units/files DESTINATION ${vorn_data_dir}/units)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/data/copyright
              ${vorn_gz_dir}/changelog.gz
        DESTINATION ${vorn_doc_dir})
install(FILES ${PROJECT_SOURCE_DIR}/sim/README.md DESTINATION ${vorn_doc_dir} RENAME README.sim.md)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSES/console-fonts.txt DESTINATION ${vorn_doc_dir}/licenses)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/examples/ DESTINATION ${vorn_doc_dir}/examples)

# The Debian package (cpack -G DEB, run by tools/package.sh).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorn)
set(CPACK_PACKAGE_VERSION ${VORN_VERSION})
set(CPACK_PACKAGE_CONTACT "${VORN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VORN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service, test and production tool for motion reference units")
# CPack puts the summary first, as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Vorn finds a marine motion reference unit (roll, pitch, heading, heave) on a
serial line or on the network, shows what it is and how it is, reads and
rewrites its configuration, sends programs and files, shows and logs live
data, and sets up new units in production. Its face is an 80 x 40 character
console in a window.
.
vorn-sim, the unit simulator, plays units on UDP loopback and on
pseudo-terminals, so everything can be tried without hardware.
.
Serial devices belong to the group dialout: a user needs to be in it
(adduser <user> dialout, then log in again) before Vorn can open a serial port.")
include(CPack)
