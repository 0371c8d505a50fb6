# The hour file where MoveFileExA is not implemented (Windows 95, 98, Me),
# through the test build of the tachometer module whose MoveFileExA,
# ReplaceFileA and CreateHardLinkA answer ERROR_CALL_NOT_IMPLEMENTED
# (test-modules/windows-9x). Every count must still be saved:
# - two runs from no hour file: the first creates it and counts, the
#   second reads it and counts on, every count of both in the file;
# - rounds of a counting run ended by TerminateProcess at a random moment
#   (kill_after.exe), each followed by a run that only loads: the reading
#   never goes down, the file is always whole, no temporary file is left,
#   and the counts keep coming;
# - from a new file, runs that end right after the save of a roll count
#   (1008, then 1080), as a kill there would, and one more count: the
#   units roll steps those runs took after their last save are kept.
# WINDOWS_BUILD, WINE_DIR and SCRATCH_ROOT as for the held hour file.
set(modules ${WINDOWS_BUILD}/test-modules/windows-9x)
set(killer ${WINDOWS_BUILD}/test-programs/kill_after.exe)
set(WINE_NEEDS ${modules}/ZEL.RPM.HRS.gau ${killer})
include(${DIR}/../wine_env.cmake)
if(WINE_SKIP)
  message("Wine runs skipped: ${WINE_SKIP}")
  return()
endif()
set(SCRATCH ${SCRATCH_ROOT}/windows_9x)
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
# Engine running (token 421) from before the load: every cycle counts.
file(WRITE ${SCRATCH}/count.script "place t ZEL.RPM.HRS!Halcor2K_Drennics_RPM\nset 421 1\ncycle 40\n")
file(WRITE ${SCRATCH}/count_on.script "place t ZEL.RPM.HRS!Halcor2K_Drennics_RPM\nset 421 1\necho counting\ncycle 1000000\n")
file(WRITE ${SCRATCH}/load.script "place t ZEL.RPM.HRS!Halcor2K_Drennics_RPM\ncycle\n")
set(host_args run --modules ${modules} --data .)

function(run what)
  execute_process(COMMAND ${WINE} ${ARGN}
    WORKING_DIRECTORY ${SCRATCH}
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 300)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what}: exit status ${status}\n${errors}\n${output}")
  endif()
endfunction()

# The reading in counts (1080 an hour), from the file's five integers:
# thousands, hundreds and tens digits 6 to a digit, the units digit's whole
# steps, then the tenths drum's counts.
function(read_hours result why)
  file(GLOB left RELATIVE ${SCRATCH} ${SCRATCH}/Halcor1.dat.*)
  list(REMOVE_ITEM left Halcor1.dat.lock)
  if(left)
    message(FATAL_ERROR "${why}: a temporary file was left beside the hour file: ${left}")
  endif()
  if(NOT EXISTS ${SCRATCH}/Halcor1.dat)
    message(FATAL_ERROR "${why}: no hour file")
  endif()
  file(READ ${SCRATCH}/Halcor1.dat bytes HEX)
  string(LENGTH "${bytes}" length)
  if(NOT length EQUAL 40)
    message(FATAL_ERROR "${why}: the hour file holds ${bytes}, not 20 bytes")
  endif()
  set(values "")
  foreach(at RANGE 0 32 8)
    set(value 0)
    foreach(byte IN ITEMS 3 2 1 0)
      math(EXPR from "${at} + 2 * ${byte}")
      string(SUBSTRING "${bytes}" ${from} 2 hex)
      math(EXPR value "${value} * 256 + 0x${hex}")
    endforeach()
    list(APPEND values ${value})
  endforeach()
  list(GET values 0 thousands)
  list(GET values 1 hundreds)
  list(GET values 2 tens)
  list(GET values 3 units)
  list(GET values 4 tenths)
  math(EXPR counts "(${thousands} / 6 * 1000 + ${hundreds} / 6 * 100 + ${tens} / 6 * 10 + ${units} / 6) * 1080 + ${tenths}")
  set(${result} ${counts} PARENT_SCOPE)
endfunction()

run("the first run" ${WINE_HOST} ${host_args} ${SCRATCH}/count.script)
read_hours(first "after the first run")
if(NOT first EQUAL 148)
  message(FATAL_ERROR "after the first run the file reads ${first} counts, not 108 + 40")
endif()
run("the second run" ${WINE_HOST} ${host_args} ${SCRATCH}/count.script)
read_hours(second "after the second run")
if(NOT second EQUAL 188)
  message(FATAL_ERROR "after the second run the file reads ${second} counts, not 148 + 40: the hours did not carry on")
endif()

set(previous ${second})
string(RANDOM LENGTH 3 ALPHABET 0123456789 RANDOM_SEED 21 ignored)
foreach(round RANGE 1 12)
  string(RANDOM LENGTH 3 ALPHABET 0123456789 milliseconds)
  math(EXPR milliseconds "${milliseconds} % 400")
  run("counting round ${round}" ${killer} counting ${milliseconds} ${WINE_HOST} ${host_args} ${SCRATCH}/count_on.script)
  run("the load after round ${round}" ${WINE_HOST} ${host_args} ${SCRATCH}/load.script)
  read_hours(now "after round ${round}, ended after ${milliseconds} ms")
  if(now LESS previous)
    message(FATAL_ERROR "round ${round}, ended after ${milliseconds} ms: the reading went down from ${previous} to ${now} counts")
  endif()
  set(previous ${now})
endforeach()
math(EXPR gained "${previous} - ${second}")
if(gained LESS 100)
  message(FATAL_ERROR "12 counting rounds saved only ${gained} counts")
endif()
message("the hours carried on from run to run, and ${gained} counts through 12 ended runs, never going down")

# The saves of the counts 1008 and 1080 come before their units roll steps.
file(REMOVE ${SCRATCH}/Halcor1.dat)
set(roll_runs "900 1008" "72 1080" "1 1081")
foreach(roll_run IN LISTS roll_runs)
  separate_arguments(roll_run)
  list(GET roll_run 0 cycles)
  list(GET roll_run 1 expected)
  file(WRITE ${SCRATCH}/roll.script "place t ZEL.RPM.HRS!Halcor2K_Drennics_RPM\nset 421 1\ncycle ${cycles}\n")
  run("the run of ${cycles} counts to ${expected}" ${WINE_HOST} ${host_args} ${SCRATCH}/roll.script)
  read_hours(now "after the run of ${cycles} counts to ${expected}")
  if(NOT now EQUAL expected)
    message(FATAL_ERROR "after the run of ${cycles} counts the file reads ${now} counts, not ${expected}")
  endif()
endforeach()
message("runs ended right after the saves of the counts 1008 and 1080 kept their roll steps")
