# Two runs of the tachometer in one scratch folder whose Halcor1.dat holds
# 1234.4 hours (stored_hours.dat). First run: the file cannot be read at
# load; MODE=wine holds it open without sharing (hold_file.exe) until the
# script's "hour file released" line, MODE=native puts a folder in its
# place. Its log must equal held.expected and the file must keep its
# bytes. The host runs the gauges in its data folder: --data . keeps them
# in the scratch folder. Second run, the file readable: reload.expected, and the file
# holds the two counts made on top of the stored hours. Third run, the
# stored hours again but read-only: read alike, and never replaced.
set(SCRATCH ${SCRATCH_ROOT}/${MODE})
set(marker "hour file released")
if(MODE STREQUAL "wine")
  set(holder ${WINDOWS_BUILD}/test-programs/hold_file.exe)
  set(WINE_NEEDS ${holder})
  include(${DIR}/../wine_env.cmake)
  include(${DIR}/../log_filter.cmake)
  if(WINE_SKIP)
    message("Wine runs skipped: ${WINE_SKIP}")
    return()
  endif()
  set(first_run ${WINE} ${holder} Halcor1.dat ${marker} ${WINE_HOST} run --data . ${DIR}/held.script)
  set(second_run ${WINE} ${WINE_HOST} run --data . ${DIR}/reload.script)
else()
  set(first_run ${HOST} run --data . ${DIR}/held.script)
  set(second_run ${HOST} run --data . ${DIR}/reload.script)
endif()

file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
file(READ ${DIR}/stored_hours.dat stored HEX)

function(put_stored_hours)
  file(COPY_FILE ${DIR}/stored_hours.dat ${SCRATCH}/Halcor1.dat)
endfunction()

function(run_and_compare expected_file)
  execute_process(COMMAND ${ARGN}
    WORKING_DIRECTORY ${SCRATCH}
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 120)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}: exit status ${status}\n${errors}\n--- output ---\n${output}")
  endif()
  file(READ ${expected_file} expected)
  if(MODE STREQUAL "wine")
    drop_native_only_lines(expected)
    drop_native_only_lines(output)
  endif()
  if(NOT output STREQUAL expected)
    file(WRITE ${SCRATCH}/actual.out "${output}")
    execute_process(COMMAND diff -u ${expected_file} ${SCRATCH}/actual.out OUTPUT_VARIABLE difference)
    message(FATAL_ERROR "the log differs from ${expected_file}:\n${difference}\n${errors}")
  endif()
endfunction()

function(expect_hour_file hex why)
  file(READ ${SCRATCH}/Halcor1.dat bytes HEX)
  if(NOT bytes STREQUAL hex)
    message(FATAL_ERROR "${why}: Halcor1.dat holds ${bytes}, expected ${hex}")
  endif()
  file(GLOB left RELATIVE ${SCRATCH} ${SCRATCH}/Halcor1.dat.*)
  list(REMOVE_ITEM left Halcor1.dat.lock)
  if(left)
    message(FATAL_ERROR "${why}: a temporary file was left beside the hour file: ${left}")
  endif()
endfunction()

if(MODE STREQUAL "wine")
  put_stored_hours()
  run_and_compare(${DIR}/held.expected ${first_run})
  expect_hour_file(${stored} "after the run that could not read it")
else()
  file(MAKE_DIRECTORY ${SCRATCH}/Halcor1.dat)
  run_and_compare(${DIR}/held.expected ${first_run})
  if(NOT IS_DIRECTORY ${SCRATCH}/Halcor1.dat)
    message(FATAL_ERROR "the folder in the hour file's place was replaced")
  endif()
  file(REMOVE_RECURSE ${SCRATCH}/Halcor1.dat)
  put_stored_hours()
endif()

run_and_compare(${DIR}/reload.expected ${second_run})
expect_hour_file("060000000c0000001200000018000000b2010000" "after the run that read it")

file(REMOVE ${SCRATCH}/Halcor1.dat)
put_stored_hours()
file(CHMOD ${SCRATCH}/Halcor1.dat PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
run_and_compare(${DIR}/reload.expected ${second_run})
expect_hour_file(${stored} "after a run on the read-only file")
