# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The browser build and the same program for node, with Emscripten:
#
#   emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release
#   cmake --build build-web -j2
#
# builds build-web/site/ (index.html, pexa.js, pexa.wasm, pexa.data, the
# generator's module that can make pexa.data in the page instead, the
# page's scripts, service worker, manifest and icons, each file also
# compressed: a static folder any web server can serve), its zip
# build-web/pexa-web-VERSION.zip, and build-web/pexa-node.js, the program
# for node with the headless backend and the real file system:
#
#   node build-web/pexa-node.js --headless --demo FILE --trace FILE --data build-web/data
#
# Included by the top-level CMakeLists.txt when the compiler is Emscripten's.
include(ExternalProject)

set(PEXA_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)
# WebAssembly SIMD (the surfaces' SSE2 row copies, through Emscripten's SSE2
# header) and bulk memory (memcpy as one instruction): with both the game's
# frame costs about what it does natively. Browsers since 2021 have them.
add_compile_options(-msimd128 -msse2 -mbulk-memory)
add_link_options(-msimd128 -mbulk-memory)
# C++ exceptions caught as on the desktop (a missing or damaged picture is
# reported by the catch blocks of its loading): in the page Emscripten's own
# exceptions, since ASYNCIFY cannot unwind through WebAssembly's; node's
# program has its own copy of the code with WebAssembly's (pexa_core_node).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# In the page only the functions listed here catch or run their destructors
# when an exception passes: every other call is a plain call, not one out
# through JavaScript's invoke_ functions and back (a quarter of the page's
# tick). The list, by mangled names (tests/web/catching.test.mjs checks that
# every function with a catch block is in it): the functions with a catch
# block, and the ones between a throw and its catch during play that hold
# something (the picture's constructors and reader; the mixer's list, the
# conversion cache and a sound buffer's construction, which take the
# mixer's lock and memory charges). A function not listed skips its
# destructors when an exception passes through it: that happens only for
# the start-up's failures (the view's start-up, which then gives up and
# closes the document) and for an allocation failing inside the standard
# library's containers (a leak of what it was making; the locks they may
# hold do nothing in the page, which has no threads).
set(PEXA_PAGE_CATCHING
  # The start-up's reports: a picture that cannot be opened or another
  # failure ends it with its message.
  _ZN18CSingleDocTemplate16OpenDocumentFileEPKc
  _ZN3CDD11LoadSurfaceEiRKNSt3__212basic_stringIcNS0_11char_traitsIcEENS0_9allocatorIcEEEE
  _ZN9CBmpImage10ReloadBitsEv
  _ZN9CBmpImage11LoadBmpFileEv
  _ZN9CBmpImageC2ENSt3__212basic_stringIcNS0_11char_traitsIcEENS0_9allocatorIcEEEE
  _ZN9CBmpImageC2ENSt3__212basic_stringIcNS0_11char_traitsIcEENS0_9allocatorIcEEEEPKhm
  _ZN9CBmpImageC2ENSt3__212basic_stringIcNS0_11char_traitsIcEENS0_9allocatorIcEEEEPKhmbb
  # Allocations that may fail without ending the game: a sound kept, made,
  # filled or converted; the keyed copies' kept rows; a timer's thread.
  _ZN9CWaveFile4ReadERKNSt3__212basic_stringIcNS0_11char_traitsIcEENS0_9allocatorIcEEEE
  _ZN9CWaveFile10ReadOpenedEP8MMIOFileP8MMCKINFO
  _ZN4plat17StaticSoundBuffer4LockEjjPPvPjS2_S3_
  _ZN4plat17StaticSoundBuffer6CreateENSt3__210shared_ptrINS_5MixerEEENS2_INS_10SoundHooksEEERKNS_10WaveFormatEjPNS1_10unique_ptrINS_11SoundBufferENS1_14default_deleteISB_EEEE
  _ZN4plat17StaticSoundBuffer6UnlockEPvjS1_j
  _ZN4plat17StaticSoundBuffer6CommitEPKhNSt3__210shared_ptrIKNS3_6vectorIhNS3_9allocatorIhEEEEEE
  _ZN4plat5Mixer11TakeScratchEm
  _ZN4plat5Mixer3AddEPNS_5VoiceE
  _ZN4plat15ConversionCache7ConvertERKNS_10WaveFormatEPKhmNS_12DeviceFormatEPNS_12MemoryChargeEPNSt3__210shared_ptrIKNS9_6vectorIhNS9_9allocatorIhEEEEEEPKSG_
  _ZN4plat17StaticSoundBufferC2ENSt3__210shared_ptrINS_5MixerEEENS2_INS_10SoundHooksEEERKNS_10WaveFormatEjNS_12MemoryChargeESA_
  _ZN4plat13MemorySurface11KeyedRowsOfERKNS_4simd13WindowKernelsERK4RECTPiS8_
  _ZN4plat13MemorySurface18CopyKeyedByWindowsERKNS_4simd13WindowKernelsEPhlii
  _ZN4plat12ThreadPacing5AddedEv
  # The standard library's line and word readers (the resources, the best
  # runs), which turn a failure into the stream's bad bit.
  _ZNSt3__27getlineIcNS_11char_traitsIcEENS_9allocatorIcEEEERNS_13basic_istreamIT_T0_EES9_RNS_12basic_stringIS6_S7_T1_EES6_
  _ZNSt3__2rsIcNS_11char_traitsIcEENS_9allocatorIcEEEERNS_13basic_istreamIT_T0_EES9_RNS_12basic_stringIS6_S7_T1_EE)
list(JOIN PEXA_PAGE_CATCHING "," PEXA_PAGE_CATCHING_LIST)
set(PEXA_PAGE_CATCHING_OPTION "-sEXCEPTION_CATCHING_ALLOWED=[${PEXA_PAGE_CATCHING_LIST}]")
# The page is downloaded: no debug information in it unless asked for (the
# default RelWithDebInfo build would otherwise ship megabytes of it).
option(PEXA_WEB_DEBUG_INFO "Keep debug information in pexa.wasm and pexa-node.wasm" OFF)
if(NOT PEXA_WEB_DEBUG_INFO)
  add_link_options(-g0)
endif()

include(${CMAKE_SOURCE_DIR}/cmake/sources.cmake)

add_library(pexa_bmp_writer STATIC ${PEXA_BMP_WRITER_SOURCES})
target_include_directories(pexa_bmp_writer PUBLIC ${CMAKE_SOURCE_DIR}/Source)
target_compile_options(pexa_bmp_writer PRIVATE ${PEXA_WARNINGS})

pexa_add_platform_libraries()
foreach(target pexa_bmp_writer pexa_platform pexa_platform_headless)
  target_compile_options(${target} PRIVATE ${PEXA_PAGE_CATCHING_OPTION})
endforeach()

# The browser backend in place of the SDL one.
add_library(pexa_platform_web OBJECT ${PEXA_WEB_SOURCES})
target_include_directories(pexa_platform_web PUBLIC ${CMAKE_SOURCE_DIR}/Source)
target_compile_options(pexa_platform_web PRIVATE ${PEXA_WARNINGS} ${PEXA_PAGE_CATCHING_OPTION})

# The game and its shell, as on the desktop.
add_library(pexa_core STATIC ${PEXA_GAME_SOURCES})
target_include_directories(pexa_core PUBLIC ${CMAKE_SOURCE_DIR}/Source)
target_compile_options(pexa_core PRIVATE ${PEXA_WARNINGS} ${PEXA_PAGE_CATCHING_OPTION})
target_compile_definitions(pexa_core PUBLIC
  PEXA_VERSION="${PROJECT_VERSION}"
  PEXA_INSTALL_DATADIR="/data")
target_link_libraries(pexa_core PUBLIC pexa_bmp_writer
  pexa_platform pexa_platform_headless pexa_platform_web)

# The pictures and sounds, from the generator built for this machine, and the
# resource files: packed into pexa.data for the page, read from here by node.
find_program(PEXA_HOST_CXX NAMES c++ g++ clang++ REQUIRED)
set(PEXA_HOST_ASSETGEN ${CMAKE_BINARY_DIR}/host-assetgen/pexa_assetgen)
ExternalProject_Add(pexa_host_assetgen
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/cmake/host-assetgen
  BINARY_DIR ${CMAKE_BINARY_DIR}/host-assetgen
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${PEXA_HOST_CXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
             -DPEXA_SOURCE_DIR=${CMAKE_SOURCE_DIR}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${PEXA_HOST_ASSETGEN})

set(PEXA_DATA_DIR ${CMAKE_BINARY_DIR}/data)
set(PEXA_WEB_RESOURCES ${CMAKE_BINARY_DIR}/resources)
file(GLOB PEXA_RESOURCE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*.txt)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/data.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${PEXA_DATA_DIR} ${PEXA_WEB_RESOURCES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PEXA_DATA_DIR} ${PEXA_WEB_RESOURCES}
  COMMAND ${PEXA_HOST_ASSETGEN} ${PEXA_DATA_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${PEXA_RESOURCE_FILES} ${PEXA_WEB_RESOURCES}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/data.stamp
  DEPENDS pexa_host_assetgen ${PEXA_HOST_ASSETGEN} ${PEXA_RESOURCE_FILES}
  COMMENT "Generating pictures and sounds into ${PEXA_DATA_DIR}")
add_custom_target(pexa_data ALL DEPENDS ${CMAKE_BINARY_DIR}/data.stamp)

# The page: pexa.js, pexa.wasm and pexa.data beside our own index.html.
# ASYNCIFY lets the message loop block in GetMessage (and a message box wait
# for its button) by handing control back to the browser. It instruments every
# function that may be on the stack then, which is any that calls through a
# pointer or allocates (operator new calls the new handler through one); the
# pieces that never reach a wait are left as they are (the allocation, the
# vector kernels, the surfaces' copies, the sounds' conversion cache, the
# game's summary; their ticks' work took a twentieth longer instrumented),
# and so are std::terminate and the standard library's throwing helpers,
# which only throw or stop: every function that could fail was instrumented
# through them (about 1,270 functions instrumented -> 900; pexa.wasm 14%
# smaller).
# IndexedDB's file system (IDBFS) keeps the settings, screenshots and replays
# folders across visits (the page mounts it).
set(PEXA_SITE_DIR ${CMAKE_BINARY_DIR}/site)
add_executable(pexa ${CMAKE_SOURCE_DIR}/Source/app/web_main.cpp)
target_compile_options(pexa PRIVATE ${PEXA_WARNINGS} ${PEXA_PAGE_CATCHING_OPTION})
target_link_libraries(pexa PRIVATE pexa_core)
set_target_properties(pexa PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${PEXA_SITE_DIR}
  LINK_DEPENDS ${CMAKE_BINARY_DIR}/data.stamp)
target_link_options(pexa PRIVATE
  -sENVIRONMENT=web
  ${PEXA_PAGE_CATCHING_OPTION}
  -sASYNCIFY=1
  -sASYNCIFY_STACK_SIZE=65536
  "-sASYNCIFY_REMOVE=['operator.new*','plat::simd::*','plat::MemorySurface::*','plat::ConversionCache::*','CSummaryCounter::*','std::terminate*','std::__2::__throw_*','*::__throw_length_error*','*::__throw_out_of_range*']"
  -sALLOW_MEMORY_GROWTH=1
  -sEXIT_RUNTIME=0
  -sFORCE_FILESYSTEM=1
  -lidbfs.js
  "-sEXPORTED_RUNTIME_METHODS=['FS','lengthBytesUTF8','stringToUTF8']"
  "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free','_pexa_web_watch','_pexa_web_audio_mix','_pexa_web_resume','_pexa_web_fit','_pexa_web_touch','_pexa_web_touch_aim','_pexa_web_touch_point']"
  "SHELL:--preload-file ${PEXA_DATA_DIR}@/data"
  "SHELL:--preload-file ${PEXA_WEB_RESOURCES}@/resources")
add_dependencies(pexa pexa_data)

set(PEXA_PAGE_FILES ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/pexa-page.js
  ${CMAKE_SOURCE_DIR}/web/loader.js)
list(APPEND PEXA_PAGE_FILES ${CMAKE_SOURCE_DIR}/web/viewport.js ${CMAKE_SOURCE_DIR}/web/touch.js
  ${CMAKE_SOURCE_DIR}/web/screen.css)
list(APPEND PEXA_PAGE_FILES ${CMAKE_SOURCE_DIR}/web/replays.js)
list(APPEND PEXA_PAGE_FILES ${CMAKE_SOURCE_DIR}/web/datagen.js)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/page.stamp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PEXA_SITE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${PEXA_PAGE_FILES} ${PEXA_SITE_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/page.stamp
  DEPENDS ${PEXA_PAGE_FILES}
  COMMENT "Copying the page into ${PEXA_SITE_DIR}")
add_custom_target(pexa_page ALL DEPENDS ${CMAKE_BINARY_DIR}/page.stamp)

# The generator once more, for the page: where the line is slow, the page
# makes the pictures and sounds in Web Workers (web/datagen.js) instead of
# downloading pexa.data. The few bytes that WebAssembly's maths library
# rounds otherwise than the build machine's are listed by web-site.mjs, which
# runs this module under node against pexa.data; the page puts them right and
# checks the whole against pexa.data's SHA-256.
file(GLOB PEXA_ASSETGEN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/assetgen/*.cpp)
add_executable(pexa-datagen ${PEXA_ASSETGEN_SOURCES})
target_compile_options(pexa-datagen PRIVATE ${PEXA_WARNINGS} -O3)
target_link_libraries(pexa-datagen PRIVATE pexa_bmp_writer)
set_target_properties(pexa-datagen PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${PEXA_SITE_DIR})
target_link_options(pexa-datagen PRIVATE
  -O3
  -sMODULARIZE=1
  -sEXPORT_NAME=PexaDatagen
  -sENVIRONMENT=web,worker,node
  -sINVOKE_RUN=0
  -sEXIT_RUNTIME=0
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=33554432
  "-sEXPORTED_RUNTIME_METHODS=['FS','callMain']")

# The finished folder: icons and manifest, the list of its files with their
# hashes (site.js, also written into the service worker), the compressed
# copies, and the release zip. Node runs it (Emscripten needs it anyway).
find_program(PEXA_NODE NAMES node nodejs REQUIRED)
set(PEXA_WEB_ZIP ${CMAKE_BINARY_DIR}/pexa-web-${PROJECT_VERSION}.zip)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/site.stamp
  COMMAND ${PEXA_NODE} ${CMAKE_SOURCE_DIR}/cmake/web-site.mjs --site ${PEXA_SITE_DIR}
          --icon ${CMAKE_SOURCE_DIR}/resources/pexa.svg --sw ${CMAKE_SOURCE_DIR}/web/sw.js
          --zip ${PEXA_WEB_ZIP} --zip-folder pexa-web-${PROJECT_VERSION} --version ${PROJECT_VERSION}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/site.stamp
  DEPENDS pexa pexa-datagen ${PEXA_SITE_DIR}/pexa-datagen.wasm ${CMAKE_BINARY_DIR}/data.stamp
          ${CMAKE_BINARY_DIR}/page.stamp
          ${CMAKE_SOURCE_DIR}/cmake/web-site.mjs
          ${CMAKE_SOURCE_DIR}/web/sw.js ${CMAKE_SOURCE_DIR}/resources/pexa.svg
  BYPRODUCTS ${PEXA_WEB_ZIP}
  COMMENT "Finishing the page in ${PEXA_SITE_DIR} and ${PEXA_WEB_ZIP}")
add_custom_target(pexa_site ALL DEPENDS ${CMAKE_BINARY_DIR}/site.stamp)
add_dependencies(pexa_site pexa pexa-datagen pexa_page)

# The same program under node: the headless backend and the real file
# system, without ASYNCIFY (the headless loop never waits), for comparing the
# game tick for tick with the desktop build and timing it. Without ASYNCIFY
# it can have WebAssembly's exceptions: with Emscripten's, every call that
# may throw past a catch or a destructor goes out to JavaScript and back
# (the game's ticks took a third longer). So the core is compiled a second
# time, in one library, for node alone.
function(pexa_use_wasm_exceptions target)
  foreach(kind COMPILE_OPTIONS LINK_OPTIONS)
    get_target_property(options ${target} ${kind})
    if(options)
      list(REMOVE_ITEM options -fexceptions)
    else()
      set(options "")
    endif()
    set_target_properties(${target} PROPERTIES ${kind} "${options};-fwasm-exceptions")
  endforeach()
endfunction()
add_library(pexa_core_node STATIC ${PEXA_GAME_SOURCES} ${PEXA_BMP_WRITER_SOURCES} ${PEXA_PLATFORM_SOURCES}
  ${PEXA_HEADLESS_SOURCES} ${PEXA_WEB_SOURCES})
target_include_directories(pexa_core_node PUBLIC ${CMAKE_SOURCE_DIR}/Source)
target_compile_options(pexa_core_node PRIVATE ${PEXA_WARNINGS})
target_compile_definitions(pexa_core_node PUBLIC
  PEXA_VERSION="${PROJECT_VERSION}"
  PEXA_INSTALL_DATADIR="/data")
pexa_use_wasm_exceptions(pexa_core_node)
add_executable(pexa-node ${CMAKE_SOURCE_DIR}/Source/app/web_main.cpp)
target_compile_options(pexa-node PRIVATE ${PEXA_WARNINGS})
target_link_libraries(pexa-node PRIVATE pexa_core_node)
pexa_use_wasm_exceptions(pexa-node)
set_target_properties(pexa-node PROPERTIES SUFFIX ".js")
target_link_options(pexa-node PRIVATE
  -sENVIRONMENT=node
  -sNODERAWFS=1
  -sWASM_ASYNC_COMPILATION=0
  -sALLOW_MEMORY_GROWTH=1
  -sEXIT_RUNTIME=1
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/node-pre.js")
set_target_properties(pexa-node PROPERTIES LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/node-pre.js)
add_dependencies(pexa-node pexa_data)

pexa_print_options()
