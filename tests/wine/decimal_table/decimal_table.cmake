# decimal_table's cases written and read natively, then read by the Windows
# build's decimal_table.exe under Wine with the x87 precision control at
# 24, 53 and 64 bits: each output equal to the native one.
# -DNATIVE (the native program), -DSCRATCH, and what wine_env.cmake expects.
set(program ${WINDOWS_BUILD}/test-programs/decimal_table.exe)
set(WINE_NEEDS ${program})
include(${CMAKE_CURRENT_LIST_DIR}/../wine_env.cmake)
if(WINE_SKIP)
  message("Wine runs skipped: ${WINE_SKIP}")
  return()
endif()
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(COMMAND ${NATIVE} write cases.txt WORKING_DIRECTORY ${SCRATCH} RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "decimal_table write: exit status ${status}")
endif()
execute_process(COMMAND ${NATIVE} read cases.txt WORKING_DIRECTORY ${SCRATCH}
  OUTPUT_VARIABLE expected ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "decimal_table read natively: exit status ${status}\n${errors}")
endif()
foreach(bits IN ITEMS 24 53 64)
  execute_process(COMMAND ${WINE} ${program} read cases.txt ${bits} WORKING_DIRECTORY ${SCRATCH}
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 300)
  string(REPLACE "\r\n" "\n" output "${output}")
  if(NOT status STREQUAL "0" OR NOT output STREQUAL expected)
    file(WRITE ${SCRATCH}/wine_${bits}.txt "${output}")
    file(WRITE ${SCRATCH}/native.txt "${expected}")
    message(FATAL_ERROR "under Wine at ${bits} bits (exit status ${status}) the doubles differ from the native ones: "
      "diff ${SCRATCH}/native.txt ${SCRATCH}/wine_${bits}.txt\n${errors}")
  endif()
endforeach()
