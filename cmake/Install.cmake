# What `cmake --install` puts under the prefix: the two programs, the game data, the client
# libraries with their headers, and a package configuration for find_package(vantor).
include(CMakePackageConfigHelpers)

install(TARGETS vantor vantor-service RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The programs are installed without their debug information, which is most of their size; it
# goes to bin/.debug/<program>.debug (where gdb looks, by the link left in the program) only when
# asked for: `cmake --install build --component debug`. Both are cut from the same build output,
# so the link's checksum matches.
find_program(VANTOR_OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy)
if(VANTOR_OBJCOPY)
  foreach(program vantor vantor-service)
    set(debug_file "${CMAKE_BINARY_DIR}/debug-info/${program}.debug")
    install(CODE "
      set(installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\")
      file(MAKE_DIRECTORY \"${CMAKE_BINARY_DIR}/debug-info\")
      execute_process(COMMAND \"${VANTOR_OBJCOPY}\" --only-keep-debug \"$<TARGET_FILE:${program}>\"
        \"${debug_file}\" COMMAND_ERROR_IS_FATAL ANY)
      execute_process(COMMAND \"${VANTOR_OBJCOPY}\" --strip-debug --strip-unneeded
        \"--add-gnu-debuglink=${debug_file}\" \"\${installed}\" COMMAND_ERROR_IS_FATAL ANY)")
    install(CODE "
      execute_process(COMMAND \"${VANTOR_OBJCOPY}\" --only-keep-debug \"$<TARGET_FILE:${program}>\"
        \"${debug_file}\" COMMAND_ERROR_IS_FATAL ANY)"
      COMPONENT debug EXCLUDE_FROM_ALL)
    install(FILES "${debug_file}" DESTINATION ${CMAKE_INSTALL_BINDIR}/.debug
      COMPONENT debug EXCLUDE_FROM_ALL)
  endforeach()
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/content/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vantor/content
  PATTERN "*.cpp" EXCLUDE PATTERN "*.h" EXCLUDE)

# The client libraries; their headers keep the source tree's folders below include/vantor.
set_target_properties(vantor_engine PROPERTIES EXPORT_NAME engine)
set_target_properties(vantor_models PROPERTIES EXPORT_NAME models)
set_target_properties(vantor_system PROPERTIES EXPORT_NAME system)
set_target_properties(vantor_system_archive PROPERTIES EXPORT_NAME system_archive)
set_target_properties(vantor_content PROPERTIES EXPORT_NAME content)
set_target_properties(vantor_client PROPERTIES EXPORT_NAME client)
install(TARGETS vantor_engine vantor_models vantor_system_archive vantor_system vantor_content
  vantor_client
  EXPORT vantorTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vantor)
# The archives too lose their debug information by default (symbols stay, for linking); the
# debug component puts the full ones in their place.
if(VANTOR_OBJCOPY)
  foreach(library vantor_engine vantor_models vantor_system_archive vantor_content)
    install(CODE "
      execute_process(COMMAND \"${VANTOR_OBJCOPY}\" --strip-debug
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:${library}>\"
        COMMAND_ERROR_IS_FATAL ANY)")
    install(FILES $<TARGET_FILE:${library}> DESTINATION ${CMAKE_INSTALL_LIBDIR}
      COMPONENT debug EXCLUDE_FROM_ALL)
  endforeach()
endif()
foreach(dir engine webservice storage ui scene screens world media glue content)
  if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${dir})
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/${dir} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vantor
      FILES_MATCHING PATTERN "*.h")
  endif()
endforeach()

set(VANTOR_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vantor)
install(EXPORT vantorTargets NAMESPACE vantor:: DESTINATION ${VANTOR_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vantorConfig.cmake.in
  ${CMAKE_BINARY_DIR}/vantorConfig.cmake INSTALL_DESTINATION ${VANTOR_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/vantorConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/vantorConfig.cmake ${CMAKE_BINARY_DIR}/vantorConfigVersion.cmake
  DESTINATION ${VANTOR_PACKAGE_DIR})

# The service's systemd unit, pointing at the program where it is installed: written at install
# time, so that `cmake --install --prefix DIR` gets DIR/bin (see the README).
install(CODE "
  set(VANTOR_SERVICE_PATH \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vantor-service\")
  configure_file(\"${CMAKE_SOURCE_DIR}/service/systemd/vantor-service.service.in\"
    \"${CMAKE_BINARY_DIR}/vantor-service.service\" @ONLY)")
install(FILES ${CMAKE_BINARY_DIR}/vantor-service.service DESTINATION lib/systemd/system)
