# Installing and the Debian package (Linux only): cmake --install, or
# cmake --build BUILD --target package for vorlin_<version>_amd64.deb.
#   bin/vorlin, bin/kestrava, bin/vorlin-radiosim (the simulated radio)
#   share/vorlin/wave               the recorded voice (English)
#   share/vorlin/voices/LANG        the voice of each other language
#   share/vorlin/vor-lin.cfg        the sample a first start puts in place
#   share/doc/vorlin                README.md, a sample vor-lin.cfg, the
#                                   copyright file and the changelog
#   share/man/man1                  a manual page for each program
#   share/applications              a desktop entry
# The programs find the voice from their own folder (see
# src/platform/posix/prompt_files.cpp), so any prefix works.
if(WIN32 OR CMAKE_CROSSCOMPILING OR NOT TARGET vorlin)
  return()
endif()
include(GNUInstallDirs)

install(TARGETS vorlin kestrava RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET radiosim)
  install(PROGRAMS $<TARGET_FILE:radiosim> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME vorlin-radiosim)
  # Stripped as install(TARGETS) strips the others (cmake --install --strip, CPack).
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vorlin-radiosim\")
  endif()")
endif()
if(TARGET voice)
  # Built by the voice target, which every build runs.
  install(DIRECTORY ${CMAKE_BINARY_DIR}/wave/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vorlin/wave
          FILES_MATCHING PATTERN "*.wav" PATTERN ".made" EXCLUDE)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/voices/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vorlin/voices
          FILES_MATCHING PATTERN "*.wav" PATTERN ".made" EXCLUDE)
endif()
install(FILES README.md config/vor-lin.cfg DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The licence (a machine-readable copyright file, as Debian keeps it) and
# the changelog, compressed as Debian keeps it (-n: the same bytes each build).
install(FILES packaging/linux/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
set(_changelog_gz ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${_changelog_gz}
  COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/linux/changelog > ${_changelog_gz}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/linux/changelog
  VERBATIM)
add_custom_target(changelog ALL DEPENDS ${_changelog_gz})
install(FILES ${_changelog_gz} DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The sample a first start from the desktop entry puts into ~/radio (data,
# not documentation, which a system may leave out).
install(FILES config/vor-lin.cfg DESTINATION ${CMAKE_INSTALL_DATADIR}/vorlin)
install(FILES packaging/linux/vorlin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# Manual pages, compressed as Debian keeps them (-n: the same bytes each build).
# The options of vorlin's and kestrava's pages are their --help's, put in by
# packaging/linux/man_page.sh, so that the two cannot drift apart.
find_program(VORLIN_GZIP gzip REQUIRED)
set(_man_pages)
foreach(_page vorlin kestrava vorlin-radiosim)
  set(_page_source ${PROJECT_SOURCE_DIR}/packaging/linux/${_page}.1)
  set(_page_text ${CMAKE_BINARY_DIR}/man/${_page}.1)
  set(_gz ${_page_text}.gz)
  if(TARGET ${_page})
    set(_make_text sh ${PROJECT_SOURCE_DIR}/packaging/linux/man_page.sh ${_page_source} $<TARGET_FILE:${_page}>
                   ${_page_text})
    set(_depends ${_page_source} ${PROJECT_SOURCE_DIR}/packaging/linux/man_page.sh ${_page})
  else()
    set(_make_text ${CMAKE_COMMAND} -E copy ${_page_source} ${_page_text})
    set(_depends ${_page_source})
  endif()
  add_custom_command(OUTPUT ${_gz} ${_page_text}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${_make_text}
    COMMAND ${VORLIN_GZIP} -9 -n -c ${_page_text} > ${_gz}
    DEPENDS ${_depends}
    VERBATIM)
  list(APPEND _man_pages ${_gz})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${_man_pages})
if(VORLIN_TESTS)
  add_test(NAME man_pages_match_help
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/test_man_pages.sh ${CMAKE_BINARY_DIR})
endif()
install(FILES ${_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The version from the one place that holds it.
file(STRINGS ${PROJECT_SOURCE_DIR}/src/core/version.h _version_line REGEX "^#define VORLIN_VERSION ")
string(REGEX REPLACE "^#define VORLIN_VERSION \"([^\"]+)\".*" "\\1" VORLIN_VERSION_TEXT "${_version_line}")
if(NOT VORLIN_VERSION_TEXT MATCHES "^[0-9][0-9A-Za-z.+~]*$")
  message(FATAL_ERROR "src/core/version.h: VORLIN_VERSION \"${VORLIN_VERSION_TEXT}\" is no package version")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorlin)
set(CPACK_PACKAGE_VERSION ${VORLIN_VERSION_TEXT})
# Who answers for the package: the one place to set it. A packager who
# builds it for others sets their own: cmake -DVORLIN_MAINTAINER="Name <address>".
set(VORLIN_MAINTAINER "Vorlin developers <vorlin@vorlin.invalid>" CACHE STRING
    "the Debian package's maintainer, name and mail address")
set(CPACK_PACKAGE_CONTACT "${VORLIN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "talking front panel for Elecraft K3, KX2 and KX3 radios")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Works an Elecraft K3, KX2 or KX3 transceiver over its CAT port for\n"
  "operators who cannot see the radio's display: every value is spoken,\n"
  "the radio is worked with single keys. Includes kestrava, which finds\n"
  "the radio's serial port, and a simulated radio for trying it out.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VORLIN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION ${VORLIN_VERSION_TEXT})
# Library packages from the programs' own links (SDL2, SDL2_ttf, fontconfig
# and whatever else they are linked with); the fonts are data, named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation | fonts-dejavu-core")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
