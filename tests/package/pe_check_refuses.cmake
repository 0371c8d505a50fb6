# gauge-pe-check fails a file that is no module though named like one, with
# the fault said: the sound library (exports no Linkage, only ordinals) and
# the host program (no DLL, its start-up code as entry point); a sound
# library as the linker leaves it (the test build of the __cdecl one: its
# symbols kept, no version resource); a text file, named once.
if(NOT EXISTS ${WINDOWS_BUILD}/bin/FSSound.dll OR NOT EXISTS ${WINDOWS_BUILD}/bin/panel-host.exe)
  set(why "no Windows build at ${WINDOWS_BUILD}")
  if(DEFINED ENV{CI})
    message(FATAL_ERROR "${why}; CI builds the windows preset")
  endif()
  message("package test skipped: ${why}")
  return()
endif()
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
file(COPY_FILE ${WINDOWS_BUILD}/bin/FSSound.dll ${SCRATCH}/sound_library.gau)
file(COPY_FILE ${WINDOWS_BUILD}/bin/panel-host.exe ${SCRATCH}/program.gau)
file(MAKE_DIRECTORY ${SCRATCH}/unreleased)
file(COPY_FILE ${WINDOWS_BUILD}/test-modules/fssound-cdecl/FSSound.dll ${SCRATCH}/unreleased/FSSound.dll)
file(WRITE ${SCRATCH}/text.gau "no PE image\n")
foreach(case IN ITEMS
    "unreleased/FSSound.dll|has a symbol table (link it stripped)"
    "unreleased/FSSound.dll|has no version resource"
    "text.gau|no MZ header\n"
    "sound_library.gau|exports ordinal 1, ordinal 100, ordinal 101, ordinal 14, ordinal 7; a module exports exactly Linkage and ImportTable"
    "program.gau|not a DLL"
    "program.gau|its entry point is not the framework's entry routine")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 file)
  list(GET case 1 fault)
  execute_process(COMMAND ${PE_CHECK} ${SCRATCH}/${file} OUTPUT_VARIABLE report RESULT_VARIABLE status)
  string(FIND "${report}" "${SCRATCH}/${file}: ${fault}" at)
  if(NOT status EQUAL 1 OR at EQUAL -1)
    message(FATAL_ERROR "gauge-pe-check ${file}: status ${status}, expected 1 and \"${fault}\"; it said:\n${report}")
  endif()
endforeach()
