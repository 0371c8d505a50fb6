# Win32 check loads each DLL a second time away from its preferred base:
# a copy of a module whose relocation table is emptied is sound where it
# wants to be loaded and wrong anywhere else, and check names that.
#
# -DCORRUPT (the pe_corrupt tool), -DSCRATCH, plus WINDOWS_BUILD and WINE_DIR.
include(${CMAKE_CURRENT_LIST_DIR}/wine_env.cmake)
if(WINE_SKIP)
  message("Wine runs skipped: ${WINE_SKIP}")
  return()
endif()
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(COMMAND ${CORRUPT} --no-relocations ${WINDOWS_BUILD}/gauges/VORNAK_L_LIGHT_SW.gau
    ${SCRATCH}/VORNAK_L_LIGHT_SW.gau RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pe_corrupt --no-relocations: status ${status}")
endif()
execute_process(COMMAND ${WINE} ${WINE_HOST} check ${SCRATCH}/VORNAK_L_LIGHT_SW.gau
  OUTPUT_VARIABLE out RESULT_VARIABLE status TIMEOUT 150)
set(wanted "VORNAK_L_LIGHT_SW: Linkage: gauge_headers[0] does not lie wholly inside the module (loaded at another base than its own)\n")
string(FIND "${out}" "${wanted}" at)
if(NOT status EQUAL 1 OR at EQUAL -1)
  message(FATAL_ERROR "check of the copy without relocations: status ${status}, wanted 1 and\n${wanted}got:\n${out}")
endif()
file(REMOVE_RECURSE ${SCRATCH})
