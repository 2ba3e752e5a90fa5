# Test programs registered as batches of cases instead of one process per case: every process
# pays the program's start (a fifth of a second under the sanitizers), which over a thousand cases
# is a good part of the suite's CPU. At ctest's start each program lists its cases (again only
# after a rebuild), and batch i of k runs every k-th case with --gtest_filter, so that the slow
# cases, which sit together in a suite, land in different batches. A failing batch shows its
# whole output, GoogleTest's summary at the end naming the failed cases.
#
# vantor_test_batches(<target> <label> <cases per batch> [ENVIRONMENT <value>] [CASE_COST <n>])
# CASE_COST (default 1) times a batch's cases is its ctest COST: without timings of an earlier run
# ctest starts the costliest tests first.
function(vantor_test_batches target label size)
  cmake_parse_arguments(BATCH "" "ENVIRONMENT;CASE_COST" "" ${ARGN})
  if(NOT BATCH_CASE_COST)
    set(BATCH_CASE_COST 1)
  endif()
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_batches.cmake")
  file(GENERATE OUTPUT "${script}" CONTENT
"set(exe \"$<TARGET_FILE:${target}>\")
set(label \"${label}\")
set(size ${size})
set(environment \"${BATCH_ENVIRONMENT}\")
set(case_cost ${BATCH_CASE_COST})
set(listing \"${CMAKE_CURRENT_BINARY_DIR}/${target}_cases.txt\")
include(\"${CMAKE_SOURCE_DIR}/cmake/TestBatchesAtStart.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
