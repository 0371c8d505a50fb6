# Runs the convention test gauge (broken_module/), right, through the
# callback helpers, as a version-610 gauge and with each of their mistakes,
# through one host. The right modules and the helpers' must give the
# expected log.
# MISTAKES says what the mistaken ones must do: "same" natively, where both
# conventions are one; "named" on 32-bit Windows, where the host must end
# with status 3 and the line naming the routine and how far off it left the
# stack.
#
# Natively: -DHOST=panel-host -DMODULES=dir. Under Wine: -DWINDOWS_BUILD
# and -DWINE_DIR as for the scenarios (the host and modules are found there).
set(source ${CMAKE_CURRENT_LIST_DIR}/broken_module)
set(launcher "")
if(MISTAKES STREQUAL "named")
  include(${CMAKE_CURRENT_LIST_DIR}/wine_env.cmake)
  if(WINE_SKIP)
    message("Wine runs skipped: ${WINE_SKIP}")
    return()
  endif()
  set(launcher ${WINE})
  set(HOST ${WINE_HOST})
  set(MODULES ${WINDOWS_BUILD}/test-modules)
endif()
# Each mistake: the routine the line names, and the bytes of its arguments.
set(mistakes service hook click var_hook)
set(routines "service handler (code 2)" "icon's element hook" "click" "icon's var hook")
set(bytes 12 4 8 4)
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
file(READ ${source}/convention.expected expected)
foreach(variant IN ITEMS right helper right610 ${mistakes})
  set(VARIANT ${variant})
  configure_file(${source}/convention.script.in ${SCRATCH}/${variant}.script @ONLY)
  execute_process(
    COMMAND ${launcher} ${HOST} run --modules ${MODULES} ${SCRATCH}/${variant}.script
    WORKING_DIRECTORY ${SCRATCH}
    OUTPUT_VARIABLE output_${variant}
    ERROR_VARIABLE errors_${variant}
    RESULT_VARIABLE status_${variant}
    TIMEOUT 600)
  string(REPLACE "\r" "" errors_${variant} "${errors_${variant}}")
endforeach()
if(NOT status_right STREQUAL "0" OR NOT output_right STREQUAL expected)
  message(FATAL_ERROR "the right module misbehaves (status ${status_right}):\n${errors_right}\n${output_right}")
endif()
set(failures "")
if(NOT status_helper STREQUAL "0" OR NOT output_helper STREQUAL expected)
  string(APPEND failures "the module whose routines are named through the callback helpers misbehaves "
    "(status ${status_helper}):\n${errors_helper}\n${output_helper}\n")
endif()
if(NOT status_right610 STREQUAL "0" OR NOT output_right610 STREQUAL expected)
  string(APPEND failures "the right version-610 module misbehaves (status ${status_right610}):\n"
    "${errors_right610}\n${output_right610}\n")
endif()
foreach(mistake routine size IN ZIP_LISTS mistakes routines bytes)
  if(MISTAKES STREQUAL "same")
    if(NOT status_${mistake} STREQUAL "0" OR NOT output_${mistake} STREQUAL expected)
      string(APPEND failures "natively the ${mistake} mistake should change nothing (status ${status_${mistake}}):\n"
        "${errors_${mistake}}\n${output_${mistake}}\n")
    endif()
  else()
    set(line "convention_${mistake}!convention (g): crashed in ${routine} (the stack ${size} bytes off: is it declared GAUGE_CALL?)\n")
    if(NOT status_${mistake} STREQUAL "3" OR NOT errors_${mistake} STREQUAL line)
      string(APPEND failures "the ${mistake} mistake should end the run with status 3 and\n  ${line}"
        "but ends with status ${status_${mistake}} and\n${errors_${mistake}}--- its log ---\n${output_${mistake}}\n")
    endif()
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message("right and helper modules: as expected; each mistake: as expected")
