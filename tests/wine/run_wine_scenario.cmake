# Runs one scenario through the Win32 panel-host.exe under Wine, against
# the real DLLs, in a fresh scratch folder, and compares its output with
# the scenario's .expected (the native host's output) after the log filter
# of log_filter.cmake. NAME.status and NAME.args count as natively.
include(${CMAKE_CURRENT_LIST_DIR}/wine_env.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/log_filter.cmake)
if(WINE_SKIP)
  message("Wine runs skipped: ${WINE_SKIP}")
  return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../scenarios/scenario_options.cmake)
# SOUND_LIBRARY, when given: a FSSound.dll to run with instead of bin/'s.
# The host loads it from its own folder, and the modules bind the one
# loaded, so the program runs from a folder of its own beside that library.
if(DEFINED SOUND_LIBRARY)
  if(NOT EXISTS ${SOUND_LIBRARY})
    message(FATAL_ERROR "no ${SOUND_LIBRARY}: build the windows preset")
  endif()
  file(MAKE_DIRECTORY ${SCRATCH}/program)
  file(CREATE_LINK ${WINE_HOST} ${SCRATCH}/program/panel-host.exe COPY_ON_ERROR)
  file(CREATE_LINK ${SOUND_LIBRARY} ${SCRATCH}/program/FSSound.dll COPY_ON_ERROR)
  set(WINE_HOST ${SCRATCH}/program/panel-host.exe)
  set(ENV{PANEL_HOST_MODULES} ${WINDOWS_BUILD}/gauges)
  set(ENV{PANEL_HOST_DATA} ${WINDOWS_BUILD}/host-data)
endif()
execute_process(
  COMMAND ${WINE} ${WINE_HOST} run ${extra_args} ${SCRIPT}
  WORKING_DIRECTORY ${SCRATCH}
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE status
  TIMEOUT 120)
file(READ ${EXPECTED} expected)
if(errors MATCHES "cannot create the FS98MAIN window")
  message(FATAL_ERROR "the host has no main window for the modules to find:\n${errors}")
endif()
if(NOT status STREQUAL expected_status)
  set(hint "")
  if(errors MATCHES "no platform stand-ins to fail")
    set(hint "\nThe scenario injects a stand-in fault: mark it native-only with a first line `# native-only`.")
  endif()
  message(FATAL_ERROR "exit status ${status}, expected ${expected_status}\n${errors}${hint}\n--- output ---\n${output}")
endif()
drop_native_only_lines(expected)
drop_native_only_lines(output)
if(NOT output STREQUAL expected)
  file(WRITE ${SCRATCH}/expected.filtered "${expected}")
  file(WRITE ${SCRATCH}/actual.filtered "${output}")
  execute_process(COMMAND diff -u ${SCRATCH}/expected.filtered ${SCRATCH}/actual.filtered OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "the Wine run's log differs from ${EXPECTED} (both filtered):\n${difference}\n${errors}")
endif()
