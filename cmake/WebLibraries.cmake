# The browser build's libraries: static wasm builds in the prefix that scripts/build-web-deps
# makes (VANTOR_WEB_DEPS, or the first entry of CMAKE_FIND_ROOT_PATH), under the same target
# names the desktop build uses, so the libraries' link lines stay the same where both have them.
# What the browser gives instead (HTTP, movies) has no library here: see the top-level file.

set(VANTOR_WEB_DEPS "" CACHE PATH "The wasm library prefix (scripts/build-web-deps prints it)")
if(NOT VANTOR_WEB_DEPS AND CMAKE_FIND_ROOT_PATH)
  list(GET CMAKE_FIND_ROOT_PATH 0 VANTOR_WEB_DEPS)
endif()
if(NOT VANTOR_WEB_DEPS OR NOT EXISTS "${VANTOR_WEB_DEPS}/.complete")
  message(FATAL_ERROR "The browser build needs the wasm libraries: run scripts/build-web-deps and "
    "pass the prefix it prints as -DVANTOR_WEB_DEPS=PREFIX (make web does both). "
    "Given: '${VANTOR_WEB_DEPS}'")
endif()

# A configure against another prefix than the last forgets what it found in the old one.
if(DEFINED VANTOR_WEB_DEPS_FOUND_IN AND NOT VANTOR_WEB_DEPS_FOUND_IN STREQUAL VANTOR_WEB_DEPS)
  foreach(module TOMLPP CRYPTO XML2 PCRE2 SDL2 SPNG TURBOJPEG VORBISFILE)
    unset(__pkg_config_checked_${module} CACHE)
  endforeach()
  unset(fmt_DIR CACHE)
  unset(simdjson_DIR CACHE)
endif()
set(VANTOR_WEB_DEPS_FOUND_IN "${VANTOR_WEB_DEPS}" CACHE INTERNAL "")

# Our prefix is searched before emscripten's own sysroot, whose stub SDL2 config would
# otherwise win.
list(PREPEND CMAKE_FIND_ROOT_PATH "${VANTOR_WEB_DEPS}")
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
list(PREPEND CMAKE_PREFIX_PATH "${VANTOR_WEB_DEPS}")

# pkg-config reads the prefix's .pc files only, never the desktop's.
set(ENV{PKG_CONFIG_LIBDIR} "${VANTOR_WEB_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
find_package(PkgConfig REQUIRED)
# With PKG_CONFIG_LIBDIR set, static linking means asking for the private dependencies too.
set(PKG_CONFIG_ARGN --static)

# Without -pthread this finds libc's own stubs: the browser build runs on one thread.
find_package(Threads REQUIRED)
find_package(fmt REQUIRED CONFIG)
find_package(simdjson REQUIRED CONFIG)
pkg_check_modules(TOMLPP REQUIRED IMPORTED_TARGET tomlplusplus)
add_library(tomlplusplus::tomlplusplus ALIAS PkgConfig::TOMLPP)
# The engine's crypto needs libcrypto only: TLS is the browser's.
pkg_check_modules(CRYPTO REQUIRED IMPORTED_TARGET libcrypto)
add_library(OpenSSL::Crypto ALIAS PkgConfig::CRYPTO)
pkg_check_modules(XML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2 SDL2_ttf harfbuzz freetype2)
pkg_check_modules(SPNG REQUIRED IMPORTED_TARGET spng)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)

# SDL's audio resumes the browser's audio context and calls back through dynCall; this
# emscripten links neither unless asked.
# emcc reads the list from a file: no '$' passes unharmed through both ninja and the shell.
file(WRITE "${CMAKE_BINARY_DIR}/sdl-library-functions.json"
  "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
target_link_options(PkgConfig::SDL2 INTERFACE
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/sdl-library-functions.json")

message(STATUS "Browser build: wasm libraries from ${VANTOR_WEB_DEPS}")

# CMake knows no whole-archive link for emscripten; its linker (wasm-ld) takes the usual flags.
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE
  "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)

# One wasm module, linked statically: position-independent code would only cost.
set(CMAKE_POSITION_INDEPENDENT_CODE OFF)

# The routines' awaiters hand over to the next coroutine directly (symmetric transfer), which
# clang compiles to tail calls: wasm has them as a feature (Chromium and node 20 run them).
add_compile_options(-mtail-call)
# The game throws and catches its own errors; emscripten's default aborts at the first throw.
# Everywhere, so that the libraries' precompiled header is made with the same settings.
add_compile_options(-fexceptions)
