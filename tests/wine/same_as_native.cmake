# Runs one panel-host command natively and through panel-host.exe under
# Wine, on the two builds' files of the same modules, and requires the
# same output and exit status: the records read from the real 32-bit
# DLLs must say what the native modules' say.
#
# -DNATIVE_HOST, -DNATIVE_FILES and -DWINDOWS_FILES (lists of .gau paths,
# the Windows ones relative to WINDOWS_BUILD), -DCOMMAND (inspect, check),
# plus WINDOWS_BUILD and WINE_DIR.
include(${CMAKE_CURRENT_LIST_DIR}/wine_env.cmake)
if(WINE_SKIP)
  message("Wine runs skipped: ${WINE_SKIP}")
  return()
endif()
set(windows_files "")
foreach(file IN LISTS WINDOWS_FILES)
  list(APPEND windows_files ${WINDOWS_BUILD}/${file})
endforeach()
execute_process(COMMAND ${NATIVE_HOST} ${COMMAND} ${NATIVE_FILES}
  OUTPUT_VARIABLE native ERROR_VARIABLE native_errors RESULT_VARIABLE native_status)
execute_process(COMMAND ${WINE} ${WINE_HOST} ${COMMAND} ${windows_files}
  OUTPUT_VARIABLE wine ERROR_VARIABLE wine_errors RESULT_VARIABLE wine_status TIMEOUT 600)
if(NOT native_status STREQUAL wine_status OR NOT native STREQUAL wine)
  file(MAKE_DIRECTORY ${SCRATCH})
  file(WRITE ${SCRATCH}/native.out "${native}")
  file(WRITE ${SCRATCH}/wine.out "${wine}")
  execute_process(COMMAND diff -u ${SCRATCH}/native.out ${SCRATCH}/wine.out OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "${COMMAND}: native status ${native_status}, Wine status ${wine_status}\n"
    "${native_errors}${wine_errors}${difference}")
endif()
