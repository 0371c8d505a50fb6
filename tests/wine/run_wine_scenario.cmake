# Runs one scenario through the Win32 panel-host.exe's own `test` under
# Wine, against the real DLLs. That host has no platform stand-ins, so it
# leaves the lines only they write ("playsound ...", "findwindow ...")
# out of the comparison with the native host's NAME.expected.
include(${CMAKE_CURRENT_LIST_DIR}/wine_env.cmake)
if(WINE_SKIP)
  message("Wine runs skipped: ${WINE_SKIP}")
  return()
endif()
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
# The scenario's scratch folder is made inside SCRATCH, beside program/.
# The limit only catches a hang: the longest scenarios take a minute under
# Wine on a loaded machine (every hour-meter count is a file replaced).
math(EXPR outer_limit "${WINE_SCENARIO_TIMEOUT} + 30")
execute_process(
  COMMAND ${WINE} ${WINE_HOST} test --scratch ${SCRATCH} --timeout ${WINE_SCENARIO_TIMEOUT} ${SCRIPT}
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE status
  TIMEOUT ${outer_limit})
message("${output}${errors}")
if(NOT status EQUAL 0)
  set(hint "")
  if(output MATCHES "cannot create the FS98MAIN window")
    set(hint "The host has no main window for the modules to find: is the prefix's display driver null?")
  elseif(output MATCHES "no platform stand-ins to fail")
    set(hint "The scenario injects a stand-in fault: mark it native-only with a first line `# native-only`.")
  endif()
  message(FATAL_ERROR "panel-host.exe test: status ${status}. ${hint}")
endif()
