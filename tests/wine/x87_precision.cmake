# The Windows build's f64 arithmetic, whatever the x87 precision control:
# every Wine scenario again with panel-host.exe set to 24, 53 and 64 bits
# (PANEL_HOST_X87_PRECISION; unset, its C start-up leaves 64), each log
# equal to the native one; the lever table at each precision; the probe
# module showing the setting reaches
# module code. (Which code may compute on the x87 at all: the pe.PentiumCode
# tests.) Included by CMakeLists.txt.
set(x87_tests "")
foreach(bits IN ITEMS 24 53 64)
  foreach(name script IN ZIP_LISTS wine_scenarios wine_scenario_scripts)
    string(REGEX REPLACE "\\.script$" "" base ${script})
    add_test(NAME scenario_wine_x87_${bits}.${name}
      COMMAND ${CMAKE_COMMAND} ${wine_args} -DX87_PRECISION=${bits}
        -DSCRIPT=${script}
        -DEXPECTED=${base}.expected
        -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/scratch/x87_${bits}/${name}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/run_wine_scenario.cmake)
    list(APPEND x87_tests scenario_wine_x87_${bits}.${name})
  endforeach()
endforeach()

# The lever table of tests/pellomar (values computed in double), under
# Wine as the process starts and at each precision.
set(lever_table ${CMAKE_BINARY_DIR}/tests/pellomar/lever_table)
foreach(bits IN ITEMS default 24 53 64)
  set(precision "")
  set(test_name lever_table.wine)
  if(NOT bits STREQUAL "default")
    set(precision -DX87_PRECISION=${bits})
    set(test_name lever_table.wine_x87_${bits})
  endif()
  add_test(NAME ${test_name}
    COMMAND ${CMAKE_COMMAND} ${wine_args} ${precision} -DTABLE=${lever_table}
      -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/scratch/lever_table_${bits}
      -P ${CMAKE_SOURCE_DIR}/tests/pellomar/run_lever_table.cmake)
  list(APPEND x87_tests ${test_name})
endforeach()

# Every module call leaves the caller's x87 control word as it found it:
# each folder of scenarios through panel-host.exe's test with the word at
# 0x087F (24 bits, rounding up), which the host holds every call to (exit
# status 3 otherwise), each log still equal to the native one.
file(GLOB scenario_folders LIST_DIRECTORIES true ${scenario_root}/*)
foreach(folder IN LISTS scenario_folders)
  if(NOT IS_DIRECTORY ${folder})
    continue()
  endif()
  get_filename_component(area ${folder} NAME)
  add_test(NAME wine_x87.control_word_kept.${area}
    COMMAND ${CMAKE_COMMAND} ${wine_args} -DX87_CONTROL=0x087F
      -DSCRIPT=${folder}
      -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/scratch/x87_control/${area}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/run_wine_scenario.cmake)
  list(APPEND x87_tests wine_x87.control_word_kept.${area})
endforeach()

add_test(NAME wine_x87.precision_setting
  COMMAND ${CMAKE_COMMAND} ${wine_args} -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/scratch/x87_precision_setting
    -P ${CMAKE_CURRENT_SOURCE_DIR}/check_x87_precision.cmake)
list(APPEND x87_tests wine_x87.precision_setting)
set_tests_properties(${x87_tests} PROPERTIES FIXTURES_REQUIRED wine_prefix
  SKIP_REGULAR_EXPRESSION ${wine_skipped} TIMEOUT ${wine_test_timeout})

