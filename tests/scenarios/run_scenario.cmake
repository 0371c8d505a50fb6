# Runs one scenario in a fresh scratch folder and compares its output.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
string(REGEX REPLACE "\\.expected$" ".status" status_file ${EXPECTED})
set(expected_status 0)
if(EXISTS ${status_file})
  file(STRINGS ${status_file} expected_status LIMIT_COUNT 1)
endif()
# NAME.args: further arguments of `run`, given before the script.
string(REGEX REPLACE "\\.expected$" ".args" args_file ${EXPECTED})
set(extra_args "")
if(EXISTS ${args_file})
  file(READ ${args_file} extra_args)
  separate_arguments(extra_args UNIX_COMMAND "${extra_args}")
endif()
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
