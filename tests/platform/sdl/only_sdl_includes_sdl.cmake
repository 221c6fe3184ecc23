# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a source of the program or its tools outside the SDL backend
# (Source/platform/sdl/) includes an SDL header, in any spelling (<SDL.h>,
# <SDL2/SDL.h>, "SDL_video.h", ...), or one of the SDL backend's own headers,
# which include SDL's. The build cannot forbid it by itself: Debian installs
# SDL2/SDL.h in /usr/include, where every compiler looks.
#
#   cmake -DPEXA_SOURCE_DIR=<the source tree> -P only_sdl_includes_sdl.cmake
if(NOT PEXA_SOURCE_DIR)
  message(FATAL_ERROR "PEXA_SOURCE_DIR is not set")
endif()
set(sdl_dir "${PEXA_SOURCE_DIR}/Source/platform/sdl/")
set(extensions c cc cpp cxx h hh hpp hxx inl ipp)
set(globs)
foreach(root Source tools)
  foreach(ext ${extensions})
    list(APPEND globs "${PEXA_SOURCE_DIR}/${root}/*.${ext}")
  endforeach()
endforeach()
file(GLOB_RECURSE files ${globs})
if(NOT files)
  message(FATAL_ERROR "no sources under ${PEXA_SOURCE_DIR}/Source or tools")
endif()

# An include line naming a file whose name starts with SDL (in any folder),
# or a header of the SDL backend.
set(include_line "^[ \t]*#[ \t]*include[ \t]*[<\"]")
set(sdl_header "([^\">]*/)?SDL[^\">]*[\">]")
set(backend_header "([^\">]*/)?platform/sdl/[^\">]*[\">]")
set(offences)
set(count 0)
foreach(file ${files})
  string(FIND "${file}" "${sdl_dir}" at)
  if(at EQUAL 0)
    continue()
  endif()
  math(EXPR count "${count} + 1")
  file(STRINGS "${file}" lines REGEX "${include_line}(${sdl_header}|${backend_header})")
  foreach(line ${lines})
    file(RELATIVE_PATH name "${PEXA_SOURCE_DIR}" "${file}")
    string(STRIP "${line}" line)
    list(APPEND offences "${name}: ${line}")
  endforeach()
endforeach()
if(offences)
  list(JOIN offences "\n  " text)
  message(FATAL_ERROR "SDL is included outside Source/platform/sdl/:\n  ${text}")
endif()
message(STATUS "${count} sources outside the SDL backend, none includes SDL")
