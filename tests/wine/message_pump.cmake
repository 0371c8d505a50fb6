# panel-host.exe dispatches its thread's window messages at the first
# cycle, before the updates: the message the probe test module
# (tests/wine/message_probe) posts when placed has reached its window by
# the first update, and the run ends well.
# WINDOWS_BUILD, WINE_DIR and SCRATCH as for the scenarios.
include(${CMAKE_CURRENT_LIST_DIR}/wine_env.cmake)
if(WINE_SKIP)
  message("Wine runs skipped: ${WINE_SKIP}")
  return()
endif()
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/modules)
file(COPY ${WINDOWS_BUILD}/test-modules/message_probe.gau DESTINATION ${SCRATCH}/modules)
file(WRITE ${SCRATCH}/pump.script "place p message_probe!pump\ncycle 2\n")
execute_process(COMMAND ${WINE} ${WINE_HOST} run --modules ${SCRATCH}/modules --data ${WINDOWS_BUILD}/host-data
    ${SCRATCH}/pump.script
  WORKING_DIRECTORY ${SCRATCH}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 300)
string(REGEX MATCHALL "key 0x11004 [0-9]+" seen "${output}")
if(NOT status STREQUAL "0" OR NOT seen STREQUAL "key 0x11004 1;key 0x11004 1")
  message(FATAL_ERROR "the message posted before the first cycle should be dispatched by its first update "
    "(\"key 0x11004 1\" at each), status ${status}:\n${errors}${output}")
endif()
message("the first cycle dispatches the messages waiting for it")
