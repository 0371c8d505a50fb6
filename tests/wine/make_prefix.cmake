# A fresh Wine prefix for this test run, and the scratch HOME whose
# .asoundrc gives ALSA a null device, so that DirectSound and PlaySoundA
# open without a sound card. Wine's null display driver lets the host
# create its "FS98MAIN" window without a display; its audio goes to ALSA.
include(${CMAKE_CURRENT_LIST_DIR}/wine_env.cmake)
if(WINE_SKIP)
  message("Wine runs skipped: ${WINE_SKIP}")
  return()
endif()
execute_process(COMMAND ${WINESERVER} -k ERROR_QUIET OUTPUT_QUIET)
file(REMOVE_RECURSE ${WINE_DIR}/prefix ${WINE_DIR}/home)
file(MAKE_DIRECTORY ${WINE_DIR}/home)
file(WRITE ${WINE_DIR}/home/.asoundrc "pcm.!default { type null }\n")
function(wine_step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 240)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${status}):\n${output}")
  endif()
endfunction()
wine_step(${WINE} wineboot --init)
wine_step(${WINE} reg add "HKCU\\Software\\Wine\\Drivers" /v Graphics /d null /f)
wine_step(${WINE} reg add "HKCU\\Software\\Wine\\Drivers" /v Audio /d alsa /f)
wine_step(${WINESERVER} -w)
message("Wine prefix ready: $ENV{WINEPREFIX}")
