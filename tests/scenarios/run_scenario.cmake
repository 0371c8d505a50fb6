# Runs one scenario in a fresh scratch folder and compares its output.
include(${CMAKE_CURRENT_LIST_DIR}/scenario_options.cmake)
execute_process(
  COMMAND ${HOST} run ${extra_args} ${SCRIPT}
  WORKING_DIRECTORY ${SCRATCH}
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
file(READ ${EXPECTED} expected)
if(NOT status STREQUAL expected_status)
  message(FATAL_ERROR "exit status ${status}, expected ${expected_status}\n${errors}\n--- output ---\n${output}")
endif()
if(NOT output STREQUAL expected)
  file(WRITE ${SCRATCH}/actual.out "${output}")
  execute_process(COMMAND diff -u ${EXPECTED} ${SCRATCH}/actual.out OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "output differs from ${EXPECTED}:\n${difference}\n${errors}")
endif()
