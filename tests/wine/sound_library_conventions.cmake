# The radio modules with a sound library of either calling convention:
# every Wine scenario that places a radio module runs once more, with the
# test build of our FSSound.dll whose operations are __cdecl (the runs
# above use the __stdcall one in bin/). Both logs equal NAME.expected.
set(cdecl_sound_library ${GAUGE_WINDOWS_BUILD_DIR}/test-modules/fssound-cdecl/FSSound.dll)
set(sound_library_tests "")
foreach(name script IN ZIP_LISTS wine_scenarios wine_scenario_scripts)
  file(READ ${script} text)
  if(NOT text MATCHES "brv_xpndr_b|brv_audio_omi|brv_adf")
    continue()
  endif()
  string(REGEX REPLACE "\\.script$" "" base ${script})
  add_test(NAME scenario_wine_cdecl_sound.${name}
    COMMAND ${CMAKE_COMMAND} ${wine_args}
      -DSCRIPT=${script}
      -DEXPECTED=${base}.expected
      -DSOUND_LIBRARY=${cdecl_sound_library}
      -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/scratch/cdecl_sound.${name}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/run_wine_scenario.cmake)
  list(APPEND sound_library_tests scenario_wine_cdecl_sound.${name})
endforeach()
if(NOT sound_library_tests)
  message(FATAL_ERROR "no Wine scenario places a radio module: the sound library's conventions go untested")
endif()
set_tests_properties(${sound_library_tests} PROPERTIES FIXTURES_REQUIRED wine_prefix
  SKIP_REGULAR_EXPRESSION ${wine_skipped} TIMEOUT ${wine_test_timeout})
