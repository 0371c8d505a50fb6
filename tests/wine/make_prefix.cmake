# A fresh Wine prefix for this test run, made by scripts/wine-prefix (the
# one way a prefix is set up, by hand or for the tests): WINE_DIR/prefix,
# with the scratch HOME WINE_DIR/home that wine_env.cmake names.
include(${CMAKE_CURRENT_LIST_DIR}/wine_env.cmake)
if(WINE_SKIP)
  message("Wine runs skipped: ${WINE_SKIP}")
  return()
endif()
execute_process(COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/../../scripts/wine-prefix ${WINE_DIR}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 280)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "scripts/wine-prefix failed (${status}):\n${output}")
endif()
message("${output}")
