# Runs the convention test gauge, right and with its cdecl service handler
# (broken_module/), through one host. The right module must give the
# expected log. CDECL says what the mistaken one must do: "same" natively,
# where both conventions are one; "fails" on 32-bit Windows, where the host
# must end with an error or the log must differ.
#
# Natively: -DHOST=panel-host -DMODULES=dir. Under Wine: -DWINDOWS_BUILD
# and -DWINE_DIR as for the scenarios (the host and modules are found there).
set(source ${CMAKE_CURRENT_LIST_DIR}/broken_module)
set(launcher "")
if(CDECL STREQUAL "fails")
  include(${CMAKE_CURRENT_LIST_DIR}/wine_env.cmake)
  if(WINE_SKIP)
    message("Wine runs skipped: ${WINE_SKIP}")
    return()
  endif()
  set(launcher ${WINE})
  set(HOST ${WINE_HOST})
  set(MODULES ${WINDOWS_BUILD}/test-modules)
endif()
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
file(READ ${source}/convention.expected expected)
foreach(variant IN ITEMS right cdecl)
  set(VARIANT ${variant})
  configure_file(${source}/convention.script.in ${SCRATCH}/${variant}.script @ONLY)
  execute_process(
    COMMAND ${launcher} ${HOST} run --modules ${MODULES} ${SCRATCH}/${variant}.script
    WORKING_DIRECTORY ${SCRATCH}
    OUTPUT_VARIABLE output_${variant}
    ERROR_VARIABLE errors_${variant}
    RESULT_VARIABLE status_${variant}
    TIMEOUT 600)
endforeach()
if(NOT status_right STREQUAL "0" OR NOT output_right STREQUAL expected)
  message(FATAL_ERROR "the right module misbehaves (status ${status_right}):\n${errors_right}\n${output_right}")
endif()
set(cdecl_same FALSE)
if(status_cdecl STREQUAL "0" AND output_cdecl STREQUAL expected)
  set(cdecl_same TRUE)
endif()
if(CDECL STREQUAL "same" AND NOT cdecl_same)
  message(FATAL_ERROR "natively the cdecl handler should change nothing (status ${status_cdecl}):\n${errors_cdecl}\n${output_cdecl}")
elseif(CDECL STREQUAL "fails" AND cdecl_same)
  message(FATAL_ERROR "the cdecl service handler went unnoticed: its log equals the right module's")
endif()
message("right module: as expected; cdecl module: status ${status_cdecl}\n${errors_cdecl}--- its log ---\n${output_cdecl}")
