# Two panel-host.exe on one data folder under Wine, killed at random
# moments: the native driver two_hosts (tests/tachometer/two_hosts.cpp)
# with `wine panel-host.exe` as the host. A few rounds of each way of
# ending the pair; each pair costs two starts of Wine.
# DRIVER, WINDOWS_BUILD, WINE_DIR and SCRATCH_ROOT as for the held hour file.
include(${DIR}/../wine_env.cmake)
if(WINE_SKIP)
  message("Wine runs skipped: ${WINE_SKIP}")
  return()
endif()
file(MAKE_DIRECTORY ${SCRATCH_ROOT})
execute_process(COMMAND ${DRIVER} 2 0 ${SCRATCH_ROOT}/two_hosts ${WINE} ${WINE_HOST}
  WORKING_DIRECTORY ${SCRATCH_ROOT}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 1200)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "two hosts under Wine: exit status ${status}\n${output}${errors}")
endif()
message("${output}")
