# What a scenario says beside its script, for the native and the Wine
# runners alike: a fresh scratch folder, NAME.status (the exit status
# expected when it is not 0) and NAME.args (further arguments of `run`,
# given before the script). Sets expected_status and extra_args.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
string(REGEX REPLACE "\\.expected$" ".status" status_file ${EXPECTED})
set(expected_status 0)
if(EXISTS ${status_file})
  file(STRINGS ${status_file} expected_status LIMIT_COUNT 1)
endif()
string(REGEX REPLACE "\\.expected$" ".args" args_file ${EXPECTED})
set(extra_args "")
if(EXISTS ${args_file})
  file(READ ${args_file} extra_args)
  separate_arguments(extra_args UNIX_COMMAND "${extra_args}")
endif()
