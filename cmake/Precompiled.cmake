# Precompiled headers: the test run builds everything twice, and on a small machine most of a
# compile is spent reading the same standard and GoogleTest headers again. Each set is compiled
# once in a host target and reused by targets with the same compile options.
# CMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them.

# The standard headers most files include, and fmt (engine/core/Log.h).
set(VANTOR_COMMON_PCH
  <algorithm> <array> <atomic> <charconv> <chrono> <cmath> <coroutine> <cstdint> <cstdio>
  <cstdlib> <cstring> <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional>
  <queue> <set> <sstream> <stdexcept> <string> <string_view> <thread> <unordered_map> <utility>
  <vector> <fmt/format.h>)
if(EMSCRIPTEN)
  # The browser's C++ library has coroutines only under their experimental name.
  list(TRANSFORM VANTOR_COMMON_PCH REPLACE "^<coroutine>$" "${CMAKE_SOURCE_DIR}/engine/core/Coroutine.h")
endif()

# Libraries: in the sanitizer build, and in the plain one only when VANTOR_LIBRARY_PCH is on (CI
# turns it on for speed), so that a developer's plain build still finds a library file that
# misses an include of its own. GCC takes a precompiled header only where the macros it
# depends on are defined alike: SHARED targets reuse one compiled in a host of their own flags,
# OWN targets (whose packages' flags define more) compile their own.
function(vantor_library_pch)
  if(NOT VANTOR_SANITIZE AND NOT VANTOR_LIBRARY_PCH)
    return()
  endif()
  cmake_parse_arguments(PCH "" "" "OWN;SHARED" ${ARGN})
  foreach(target ${PCH_OWN})
    target_precompile_headers(${target} PRIVATE ${VANTOR_COMMON_PCH})
  endforeach()
  add_library(vantor_library_pch OBJECT ${CMAKE_SOURCE_DIR}/engine/core/Empty.cpp)
  target_link_libraries(vantor_library_pch PRIVATE fmt::fmt)
  target_precompile_headers(vantor_library_pch PRIVATE ${VANTOR_COMMON_PCH})
  foreach(target ${PCH_SHARED})
    target_precompile_headers(${target} REUSE_FROM vantor_library_pch)
  endforeach()
endfunction()

# Test programs: GoogleTest and the harness on top of the common set.
function(vantor_test_pch host)
  target_precompile_headers(${host} PRIVATE ${VANTOR_COMMON_PCH} <gtest/gtest.h>
    "${CMAKE_SOURCE_DIR}/tests/support/Harness.h")
  foreach(target ${ARGN})
    target_precompile_headers(${target} REUSE_FROM ${host})
  endforeach()
endfunction()
