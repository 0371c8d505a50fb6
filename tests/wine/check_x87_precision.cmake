# The x87 control word between the host and module code, shown by the
# probe test module (tests/wine/x87_probe):
# - PANEL_HOST_X87_PRECISION reaches the modules' code: "probe" reports the
#   precision it runs under, at each setting, with a gauge of every other
#   module loaded beside it (their loading must not reset it); a value
#   other than 24, 53 or 64 is refused with exit status 2;
# - a routine named through exact_f64 ("exact") runs at 53 bits whatever
#   the setting, and leaves the caller's control word as it was: with
#   PANEL_HOST_X87_CONTROL at an odd word the run ends well, and "probe"
#   still sees the odd word's precision;
# - a routine that leaves the word changed ("careless") ends the run with
#   exit status 3 and a line saying so; a PANEL_HOST_X87_CONTROL that is no
#   16-bit word in hexadecimal is refused with exit status 2.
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
file(WRITE ${SCRATCH}/probe.script "place p x87_probe!probe\nplace e x87_probe!exact\ncycle\nplace t pellomar!THRT\nplace x brv_xpndr_b!xpndr\nplace a brv_adf!adf_radio\nplace r ZEL.RPM.HRS!Halcor2K_Drennics_RPM\ncycle\n")
file(WRITE ${SCRATCH}/careless.script "place c x87_probe!careless\ncycle 3\n")
function(run_probe precision control script)
  set(ENV{PANEL_HOST_X87_PRECISION} "${precision}")
  set(ENV{PANEL_HOST_X87_CONTROL} "${control}")
  execute_process(COMMAND ${WINE} ${WINE_HOST} run --modules ${SCRATCH}/modules ${SCRATCH}/${script}
    WORKING_DIRECTORY ${SCRATCH}
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 600)
  set(output "${output}" PARENT_SCOPE)
  set(errors "${errors}" PARENT_SCOPE)
  set(status "${status}" PARENT_SCOPE)
endfunction()
function(expect_seen event wanted what)
  string(REGEX MATCHALL "key ${event} [0-9]+" seen "${output}")
  if(NOT status STREQUAL "0" OR NOT seen STREQUAL "${wanted}")
    message(FATAL_ERROR "${what}: expected \"${wanted}\", status ${status}:\n${errors}${output}")
  endif()
endfunction()
# Unset, the program's C start-up leaves 64 bits. 0x087F: 24 bits, rounding
# up, every exception masked.
foreach(case IN ITEMS unset:unset:64 24:unset:24 53:unset:53 64:unset:64 unset:0x087F:24 64:0x087F:24)
  string(REPLACE ":" ";" fields "${case}")
  list(GET fields 0 precision)
  list(GET fields 1 control)
  list(GET fields 2 bits)
  string(REPLACE "unset" "" precision "${precision}")
  string(REPLACE "unset" "" control "${control}")
  run_probe("${precision}" "${control}" probe.script)
  set(setting "PANEL_HOST_X87_PRECISION=${precision} PANEL_HOST_X87_CONTROL=${control}")
  expect_seen(0x11001 "key 0x11001 ${bits};key 0x11001 ${bits}" "${setting}: the modules should run at ${bits} bits")
  expect_seen(0x11002 "key 0x11002 53;key 0x11002 53" "${setting}: exact_f64 should run its routine at 53 bits")
endforeach()
foreach(setting IN ITEMS 32 "24 " 0x18 -53)
  run_probe("${setting}" "" probe.script)
  if(NOT status STREQUAL "2" OR NOT errors MATCHES "PANEL_HOST_X87_PRECISION must be 24, 53 or 64" OR output)
    message(FATAL_ERROR "PANEL_HOST_X87_PRECISION=${setting} should be refused with status 2, got ${status}:\n${errors}${output}")
  endif()
endforeach()
run_probe("" 0x087F careless.script)
if(NOT status STREQUAL "3" OR NOT errors MATCHES "module code left the x87 control word at 0x027F, not 0x087F")
  message(FATAL_ERROR "a routine that leaves the control word changed should end the run with status 3, got ${status}:\n${errors}${output}")
endif()
foreach(setting IN ITEMS 087F 0x 0x1087F "0x87F " 0xg)
  run_probe("" "${setting}" probe.script)
  if(NOT status STREQUAL "2" OR NOT errors MATCHES "PANEL_HOST_X87_CONTROL must be 0x0000 to 0xFFFF" OR output)
    message(FATAL_ERROR "PANEL_HOST_X87_CONTROL=${setting} should be refused with status 2, got ${status}:\n${errors}${output}")
  endif()
endforeach()
message("the modules run at the precision asked for, exact_f64 at 53 bits and back; other values are refused")
