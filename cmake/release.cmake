# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# What a release ships beside the program, all made from project()'s version
# and NEWS.md: the manual page (with the settings table's keys), the AppStream
# metadata (with every release of NEWS.md), the desktop entry, the icons, the
# documents, and the Debian package (cpack). Included by CMakeLists.txt once
# the program's targets exist.

set(PEXA_RELEASE_DIR ${CMAKE_BINARY_DIR}/release)
set(PEXA_APP_ID io.github.pexa.Pexa)

# NEWS.md: one "## VERSION (YYYY-MM-DD)" heading a release, newest first, the
# first being project()'s version, each followed by a line that sums it up and
# its changes as one-line "- " items. They give the manual page's date and the
# metadata's releases.
file(READ ${CMAKE_SOURCE_DIR}/NEWS.md pexa_news)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/NEWS.md)
# (A list cannot hold ';': it is carried as a character NEWS.md never has.)
string(ASCII 1 pexa_semicolon)
string(REPLACE ";" "${pexa_semicolon}" pexa_news "${pexa_news}")
string(REPLACE "&" "&amp;" pexa_news "${pexa_news}")
string(REPLACE "<" "&lt;" pexa_news "${pexa_news}")
string(REPLACE ">" "&gt;" pexa_news "${pexa_news}")
string(REPLACE "`" "" pexa_news "${pexa_news}")
string(REGEX MATCHALL "\n## [0-9]+\\.[0-9]+\\.[0-9]+ \\([0-9-]+\\)\n" pexa_news_headings "${pexa_news}")
if(NOT pexa_news_headings)
  message(FATAL_ERROR "NEWS.md names no release (a \"## x.y.z (YYYY-MM-DD)\" heading)")
endif()
set(PEXA_RELEASES_XML "")
set(PEXA_RELEASE_DATE "")
foreach(heading IN LISTS pexa_news_headings)
  string(REGEX REPLACE "\n## ([0-9.]+) \\(([0-9-]+)\\)\n" "\\1" version "${heading}")
  string(REGEX REPLACE "\n## ([0-9.]+) \\(([0-9-]+)\\)\n" "\\2" date "${heading}")
  if(NOT date MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
    message(FATAL_ERROR "NEWS.md: the release ${version} has no date YYYY-MM-DD")
  endif()
  if(NOT PEXA_RELEASE_DATE)
    if(NOT version VERSION_EQUAL PROJECT_VERSION)
      message(FATAL_ERROR "NEWS.md: the newest release is ${version}, project() says ${PROJECT_VERSION}")
    endif()
    set(PEXA_RELEASE_DATE ${date})
  endif()
  # The release's text: from after its heading to the next one.
  string(FIND "${pexa_news}" "${heading}" at)
  string(LENGTH "${heading}" length)
  math(EXPR at "${at} + ${length}")
  string(SUBSTRING "${pexa_news}" ${at} -1 text)
  string(FIND "${text}" "\n## " end)
  if(end GREATER -1)
    string(SUBSTRING "${text}" 0 ${end} text)
  endif()
  string(REGEX REPLACE "^\n+" "" text "${text}")
  string(REGEX MATCH "^[^\n-][^\n]*" summary "${text}")
  string(REGEX MATCHALL "\n- [^\n]*" items "${text}")
  if(NOT summary OR NOT items)
    message(FATAL_ERROR "NEWS.md: the release ${version} needs a line that sums it up and \"- \" items")
  endif()
  string(APPEND PEXA_RELEASES_XML
    "    <release version=\"${version}\" date=\"${date}\">\n"
    "      <description>\n        <p>${summary}</p>\n        <ul>\n")
  foreach(item IN LISTS items)
    string(REGEX REPLACE "^\n- " "" item "${item}")
    string(APPEND PEXA_RELEASES_XML "          <li>${item}</li>\n")
  endforeach()
  string(APPEND PEXA_RELEASES_XML "        </ul>\n      </description>\n    </release>\n")
endforeach()
string(REPLACE "${pexa_semicolon}" ";" PEXA_RELEASES_XML "${PEXA_RELEASES_XML}")
string(REGEX REPLACE "\n$" "" PEXA_RELEASES_XML "${PEXA_RELEASES_XML}")

# The AppStream metadata and the desktop entry, named after the application's
# id.
configure_file(${CMAKE_SOURCE_DIR}/resources/${PEXA_APP_ID}.metainfo.xml.in
  ${PEXA_RELEASE_DIR}/${PEXA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PEXA_RELEASE_DIR}/${PEXA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/resources/${PEXA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)

# The manual page: the template with the version, the date and the installed
# folders, then the settings table's keys (pexa_mangen), compressed as Debian
# installs manual pages (gzip -n: no name, no time).
set(PEXA_MAN_DATADIR "${PEXA_INSTALL_DATADIR}")
set(PEXA_MAN_DOCDIR "${CMAKE_INSTALL_FULL_DOCDIR}")
configure_file(${CMAKE_SOURCE_DIR}/resources/pexa.6.in ${PEXA_RELEASE_DIR}/pexa.6.in @ONLY)
add_executable(pexa_mangen ${CMAKE_SOURCE_DIR}/tools/mangen/main.cpp)
target_compile_options(pexa_mangen PRIVATE ${PEXA_WARNINGS})
target_link_libraries(pexa_mangen PRIVATE pexa_core)
find_program(PEXA_GZIP gzip)
set(PEXA_MANPAGE ${PEXA_RELEASE_DIR}/pexa.6)
if(PEXA_GZIP)
  set(pexa_compress_man COMMAND ${PEXA_GZIP} -n -9 -f -k ${PEXA_MANPAGE})
  set(PEXA_MANPAGE_INSTALLED ${PEXA_MANPAGE}.gz)
else()
  set(pexa_compress_man "")
  set(PEXA_MANPAGE_INSTALLED ${PEXA_MANPAGE})
endif()
add_custom_command(
  OUTPUT ${PEXA_MANPAGE_INSTALLED}
  COMMAND pexa_mangen ${PEXA_RELEASE_DIR}/pexa.6.in ${PEXA_MANPAGE}
  ${pexa_compress_man}
  DEPENDS pexa_mangen ${PEXA_RELEASE_DIR}/pexa.6.in
  COMMENT "Writing the manual page")
add_custom_target(pexa_manpage ALL DEPENDS ${PEXA_MANPAGE_INSTALLED})
install(FILES ${PEXA_MANPAGE_INSTALLED} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The icon: the drawing, and PNG pictures of it in the usual sizes
# (rsvg-convert, from librsvg2-bin) for the desktops that want those.
install(FILES ${CMAKE_SOURCE_DIR}/resources/pexa.svg
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
find_program(PEXA_RSVG_CONVERT rsvg-convert)
set(PEXA_ICON_SIZES 16 32 48 64 128 256 512)
if(PEXA_RSVG_CONVERT)
  set(pexa_icons "")
  foreach(size IN LISTS PEXA_ICON_SIZES)
    set(icon ${PEXA_RELEASE_DIR}/icons/${size}x${size}/pexa.png)
    add_custom_command(
      OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PEXA_RELEASE_DIR}/icons/${size}x${size}
      COMMAND ${PEXA_RSVG_CONVERT} -w ${size} -h ${size} -o ${icon} ${CMAKE_SOURCE_DIR}/resources/pexa.svg
      DEPENDS ${CMAKE_SOURCE_DIR}/resources/pexa.svg
      COMMENT "Drawing the ${size}x${size} icon")
    list(APPEND pexa_icons ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(pexa_icons ALL DEPENDS ${pexa_icons})
  set(PEXA_PNG_ICONS ON)
else()
  set(PEXA_PNG_ICONS OFF)
  message(STATUS "pexa: rsvg-convert not found (librsvg2-bin): only the scalable icon is installed")
endif()

# The documents, and what Debian wants beside them: the copyright file and
# the changelog, compressed the same way.
execute_process(COMMAND date -u -R -d "${PEXA_RELEASE_DATE} 00:00:00"
  OUTPUT_VARIABLE pexa_changelog_date OUTPUT_STRIP_TRAILING_WHITESPACE)
# The project has no mail address yet, so the default is one that cannot
# exist (the reserved .invalid domain); a packager names their own, as
# scripts/build-deb.sh does from DEBFULLNAME and DEBEMAIL.
set(PEXA_DEB_MAINTAINER "the pexa developers <pexa@pexa.invalid>" CACHE STRING
  "The Debian package's maintainer (name <address>)")
file(WRITE ${PEXA_RELEASE_DIR}/changelog
  "pexa (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
  "  * Release ${PROJECT_VERSION}: see /usr/share/doc/pexa/NEWS.md.\n\n"
  " -- ${PEXA_DEB_MAINTAINER}  ${pexa_changelog_date}\n")
if(PEXA_GZIP)
  add_custom_command(
    OUTPUT ${PEXA_RELEASE_DIR}/changelog.gz
    COMMAND ${PEXA_GZIP} -n -9 -f -k ${PEXA_RELEASE_DIR}/changelog
    DEPENDS ${PEXA_RELEASE_DIR}/changelog)
  add_custom_target(pexa_changelog ALL DEPENDS ${PEXA_RELEASE_DIR}/changelog.gz)
  install(FILES ${PEXA_RELEASE_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/NEWS.md
  ${CMAKE_SOURCE_DIR}/resources/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# cpack: the Debian package. A Debian layout is configured with
#   -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games -DCMAKE_INSTALL_DATADIR=share/games
# (scripts/build-deb.sh does it, with Debian's compiler flags).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pexa)
set(CPACK_PACKAGE_VENDOR "the pexa developers")
set(CPACK_PACKAGE_CONTACT "${PEXA_DEB_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade shooting game: walk the gunman, aim with the mouse")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A single-player arcade shooting game: a gunman walks a vertical playfield
while enemy craft come down on one fixed schedule, and a boss arrives after a
minute of play. Four weapons (revolver, shotgun, automatic, bombs), full
screen or in a window, with the keyboard and mouse or a gamepad; games can be
recorded and watched again.")
# (The package's prefix, for the package alone: the source archive keeps
# the tree's own paths. The files' times are SOURCE_DATE_EPOCH, the release's
# date unless it is given.)
execute_process(COMMAND date -u -d "${PEXA_RELEASE_DATE} 00:00:00" +%s
  OUTPUT_VARIABLE pexa_release_epoch OUTPUT_STRIP_TRAILING_WHITESPACE)
file(WRITE ${PEXA_RELEASE_DIR}/CPackProjectConfig.cmake
  "if(CPACK_GENERATOR STREQUAL \"DEB\")\n"
  "  set(CPACK_PACKAGING_INSTALL_PREFIX \"${CMAKE_INSTALL_PREFIX}\")\n"
  "endif()\n"
  "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n"
  "  set(ENV{SOURCE_DATE_EPOCH} \"${pexa_release_epoch}\")\n"
  "endif()\n")
set(CPACK_PROJECT_CONFIG_FILE ${PEXA_RELEASE_DIR}/CPackProjectConfig.cmake)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL and Xlib are loaded by the program when it opens a window, not linked,
# so the library scan does not see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0 (>= 2.0.18), libx11-6")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The source archive: the tree without its build folders and version control.
set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME pexa-${PROJECT_VERSION})
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/\\\\.git$" "/build[^/]*/" "/node_modules/" "/__pycache__/")
include(CPack)
