# Installs the build tree into a fresh prefix and builds and runs a small project that finds the
# package there. Run by ctest with -DBUILD_DIR, -DCONSUMER, -DWORK, -DGENERATOR, -DCXX,
# -DLAUNCHER and -DEXPECTED (the consumer's expected first line).
file(REMOVE_RECURSE "${WORK}")
set(prefix "${WORK}/prefix")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run("install" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
foreach(file bin/vantor bin/vantor-service share/vantor/content/localization/world.csv
             include/vantor/engine/core/Log.h include/vantor/webservice/models/Json.h
             lib/cmake/vantor/vantorConfig.cmake lib/cmake/vantor/vantorConfigVersion.cmake
             lib/systemd/system/vantor-service.service)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
run("installed vantor --version" "${prefix}/bin/vantor" --version)
file(READ "${prefix}/lib/systemd/system/vantor-service.service" unit)
if(NOT unit MATCHES "\nExecStart=${prefix}/bin/vantor-service ")
  message(FATAL_ERROR "the installed unit does not start ${prefix}/bin/vantor-service")
endif()

set(launcher)
if(LAUNCHER)
  set(launcher "-DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER}")
endif()
run("configure the consumer" "${CMAKE_COMMAND}" -S "${CONSUMER}" -B "${WORK}/consumer"
    -G "${GENERATOR}" "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_PREFIX_PATH=${prefix}" ${launcher})
run("build the consumer" "${CMAKE_COMMAND}" --build "${WORK}/consumer")
run("run the consumer" "${WORK}/consumer/consumer")
if(NOT out STREQUAL "${EXPECTED}\n")
  message(FATAL_ERROR "the consumer said '${out}', not '${EXPECTED}'")
endif()
file(REMOVE_RECURSE "${WORK}")
