# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The program's sources by layer, for the desktop build (CMakeLists.txt) and
# the browser build (cmake/web.cmake). Each backend lists its files; the
# others are every file of their folders.
set(PEXA_PLATFORM_DIR ${CMAKE_SOURCE_DIR}/Source/platform)

# The BMP writer on its own (no SDL): the screenshots and the asset generator
# share it.
set(PEXA_BMP_WRITER_SOURCES ${CMAKE_SOURCE_DIR}/Source/display/BmpWriter.cpp)

# The game and its shell: every folder of Source/ but platform/, without the
# entry points (app/main.cpp on the desktop, app/web_main.cpp in the browser).
file(GLOB_RECURSE PEXA_GAME_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Source/*.cpp)
list(FILTER PEXA_GAME_SOURCES EXCLUDE REGEX "/Source/platform/")
list(REMOVE_ITEM PEXA_GAME_SOURCES
  ${CMAKE_SOURCE_DIR}/Source/app/main.cpp
  ${CMAKE_SOURCE_DIR}/Source/app/web_main.cpp
  ${PEXA_BMP_WRITER_SOURCES})

# The platform's interface and the pieces every backend shares (surfaces,
# mixer, input state, the key table, conversion, present, timers): platform/ and its
# folders other than the backends'.
file(GLOB_RECURSE PEXA_PLATFORM_SOURCES CONFIGURE_DEPENDS ${PEXA_PLATFORM_DIR}/*.cpp)
list(FILTER PEXA_PLATFORM_SOURCES EXCLUDE REGEX "/Source/platform/(sdl|headless|web)/")

# No window, no sound output, ticks on request: in both builds, for --headless.
set(PEXA_HEADLESS_SOURCES
  ${PEXA_PLATFORM_DIR}/headless/headless.cpp)

# A window, sound and input through SDL2; the desktop build's table of
# backends (SDL by default).
set(PEXA_SDL_SOURCES
  ${PEXA_PLATFORM_DIR}/sdl/sdl.cpp
  ${PEXA_PLATFORM_DIR}/sdl/sdl_api.cpp
  ${PEXA_PLATFORM_DIR}/sdl/sdl_audio.cpp
  ${PEXA_PLATFORM_DIR}/sdl/sdl_backends.cpp
  ${PEXA_PLATFORM_DIR}/sdl/sdl_gamepad.cpp
  ${PEXA_PLATFORM_DIR}/sdl/sdl_gpu_probe.cpp
  ${PEXA_PLATFORM_DIR}/sdl/sdl_input.cpp
  ${PEXA_PLATFORM_DIR}/sdl/sdl_messagebox.cpp
  ${PEXA_PLATFORM_DIR}/sdl/sdl_video.cpp
  ${PEXA_PLATFORM_DIR}/sdl/sdl_window.cpp)

# The page's canvas, Web Audio and DOM events; the browser build's table of
# backends (the page's by default). The DOM key codes need no browser (their
# test runs natively).
set(PEXA_WEB_PORTABLE_SOURCES
  ${PEXA_PLATFORM_DIR}/web/dom_codes.cpp
  ${PEXA_PLATFORM_DIR}/web/standard_pad.cpp)
set(PEXA_WEB_SOURCES
  ${PEXA_WEB_PORTABLE_SOURCES}
  ${PEXA_PLATFORM_DIR}/web/web_audio.cpp
  ${PEXA_PLATFORM_DIR}/web/web_backends.cpp
  ${PEXA_PLATFORM_DIR}/web/web_gamepad.cpp
  ${PEXA_PLATFORM_DIR}/web/web_input.cpp
  ${PEXA_PLATFORM_DIR}/web/web_services.cpp
  ${PEXA_PLATFORM_DIR}/web/web_touch.cpp
  ${PEXA_PLATFORM_DIR}/web/web_video.cpp
  ${PEXA_PLATFORM_DIR}/web/web_window.cpp)

# The platform's parts, shared by both builds: the shared pieces and the
# headless backend, each an object library. The build adds its
# own backend the same way and links every part straight into pexa_core (an
# object library's files go only into the targets that name it), so the
# parts may call each other in any direction without a link order.
function(pexa_add_platform_libraries)
  add_library(pexa_platform OBJECT ${PEXA_PLATFORM_SOURCES})
  target_include_directories(pexa_platform PUBLIC ${CMAKE_SOURCE_DIR}/Source)
  target_compile_options(pexa_platform PRIVATE ${PEXA_WARNINGS})
  if(TARGET Threads::Threads)
    target_link_libraries(pexa_platform PUBLIC Threads::Threads)
  endif()

  add_library(pexa_platform_headless OBJECT ${PEXA_HEADLESS_SOURCES})
  target_include_directories(pexa_platform_headless PUBLIC ${CMAKE_SOURCE_DIR}/Source)
  target_compile_options(pexa_platform_headless PRIVATE ${PEXA_WARNINGS})
endfunction()
