# PANEL_HOST_X87_PRECISION reaches the modules' code: the probe test module
# reports the precision its code runs under, at each setting, with a
# gauge of every other module loaded beside it (their loading must not
# reset it). A value other than 24, 53 or 64 is refused with exit status 2.
# WINDOWS_BUILD, WINE_DIR and SCRATCH as for the scenarios.
include(${CMAKE_CURRENT_LIST_DIR}/wine_env.cmake)
if(WINE_SKIP)
  message("Wine runs skipped: ${WINE_SKIP}")
  return()
endif()
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/modules)
file(GLOB modules ${WINDOWS_BUILD}/gauges/*.gau)
file(COPY ${modules} ${WINDOWS_BUILD}/test-modules/x87_probe.gau DESTINATION ${SCRATCH}/modules)
file(WRITE ${SCRATCH}/probe.script "place p x87_probe!probe\ncycle\nplace t pellomar!THRT\nplace x brv_xpndr_b!xpndr\nplace a brv_adf!adf_radio\nplace r ZEL.RPM.HRS!Halcor2K_Drennics_RPM\ncycle\n")
function(run_probe setting)
  set(ENV{PANEL_HOST_X87_PRECISION} "${setting}")
  execute_process(COMMAND ${WINE} ${WINE_HOST} run --modules ${SCRATCH}/modules ${SCRATCH}/probe.script
    WORKING_DIRECTORY ${SCRATCH}
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 600)
  set(output "${output}" PARENT_SCOPE)
  set(errors "${errors}" PARENT_SCOPE)
  set(status "${status}" PARENT_SCOPE)
endfunction()
# Unset, the program's C start-up leaves 64 bits.
foreach(case IN ITEMS unset:64 24:24 53:53 64:64)
  string(REGEX REPLACE ":.*" "" setting ${case})
  string(REGEX REPLACE ".*:" "" bits ${case})
  if(setting STREQUAL "unset")
    set(setting "")
  endif()
  run_probe("${setting}")
  string(REGEX MATCHALL "key 0x11001 [0-9]+" seen "${output}")
  if(NOT status STREQUAL "0" OR NOT seen STREQUAL "key 0x11001 ${bits};key 0x11001 ${bits}")
    message(FATAL_ERROR "PANEL_HOST_X87_PRECISION=${setting}: the modules should run at ${bits} bits "
      "(status ${status}):\n${errors}${output}")
  endif()
endforeach()
foreach(setting IN ITEMS 32 "24 " 0x18 -53)
  run_probe("${setting}")
  if(NOT status STREQUAL "2" OR NOT errors MATCHES "PANEL_HOST_X87_PRECISION must be 24, 53 or 64" OR output)
    message(FATAL_ERROR "PANEL_HOST_X87_PRECISION=${setting} should be refused with status 2, got ${status}:\n${errors}${output}")
  endif()
endforeach()
message("the modules run at the precision asked for; other values are refused")
