# check and inspect under Wine on modules whose code faults or runs away,
# and on a bare file name: a fault is one line naming the stage and the
# exception, the other files are still checked, and X.gau is the file in
# the current folder.
#
# -DSCRATCH, plus WINDOWS_BUILD and WINE_DIR.
include(${CMAKE_CURRENT_LIST_DIR}/wine_env.cmake)
if(WINE_SKIP)
  message("Wine runs skipped: ${WINE_SKIP}")
  return()
endif()
set(failures "")
function(expect what status out wanted_status wanted_out)
  if(NOT status EQUAL wanted_status OR NOT out STREQUAL wanted_out)
    set(failures "${failures}${what}: status ${status}, wanted ${wanted_status}\n${out}\nwanted:\n${wanted_out}\n" PARENT_SCOPE)
  endif()
endfunction()

set(gauges ${WINDOWS_BUILD}/gauges)
set(tests ${WINDOWS_BUILD}/test-modules)
execute_process(COMMAND ${WINE} ${WINE_HOST} check ${gauges}/VORNAK_L_LIGHT_SW.gau ${tests}/crash_in_init.gau
    ${tests}/crash_in_install.gau ${gauges}/VORNAK_PRIMER.gau
  OUTPUT_VARIABLE out RESULT_VARIABLE status TIMEOUT 270)
expect("check" "${status}" "${out}" 1 "VORNAK_L_LIGHT_SW: ok
crash_in_init: crashed in module init (exception 0xC0000005)
crash_in_install: crashed in install (exception 0xC0000005)
VORNAK_PRIMER: ok
")
execute_process(COMMAND ${WINE} ${WINE_HOST} inspect ${tests}/crash_in_install.gau
  OUTPUT_VARIABLE out ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 150)
expect("inspect" "${status}" "${out}${errors}" 1 "crash_in_install: crashed in install (exception 0xC0000005)\n")

# Module code that runs away: the child is ended at its limit though it
# closed its report pipe, one that allocates without end runs out, one
# that prints without end is ended there.
execute_process(COMMAND ${WINE} ${WINE_HOST} check ${tests}/runaway_allocates.gau ${tests}/runaway_floods.gau
    ${tests}/runaway_closes_report.gau
  OUTPUT_VARIABLE out RESULT_VARIABLE status TIMEOUT 270)
# What one printed is quoted in part, and how much more there was.
string(REGEX REPLACE "printed [0-9]+ bytes more" "printed N bytes more" out "${out}")
string(REPEAT "x" 120 quoted)
expect("check of runaway modules" "${status}" "${out}" 1 "runaway_allocates: ran out of memory in module init
runaway_floods: printed: ${quoted}...
runaway_floods: printed N bytes more
runaway_floods: printed more than 64 MiB in module init
runaway_closes_report: timed out in module init (after 60 s)
")

file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(COMMAND ${WINE} ${WINE_HOST} check VORNAK_L_LIGHT_SW.gau WORKING_DIRECTORY ${SCRATCH}
  OUTPUT_VARIABLE out RESULT_VARIABLE status TIMEOUT 150)
expect("check of a file not in the folder" "${status}" "${out}" 1 "VORNAK_L_LIGHT_SW: no such file\n")
file(COPY ${gauges}/VORNAK_L_LIGHT_SW.gau ${tests}/crash_in_install.gau DESTINATION ${SCRATCH})
execute_process(COMMAND ${WINE} ${WINE_HOST} check VORNAK_L_LIGHT_SW.gau crash_in_install.gau VORNAK_L_LIGHT_SW.gau
  WORKING_DIRECTORY ${SCRATCH} OUTPUT_VARIABLE out RESULT_VARIABLE status TIMEOUT 150)
expect("check in the folder" "${status}" "${out}" 1
  "VORNAK_L_LIGHT_SW: ok\ncrash_in_install: crashed in install (exception 0xC0000005)\nVORNAK_L_LIGHT_SW: ok\n")
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
file(REMOVE_RECURSE ${SCRATCH})
