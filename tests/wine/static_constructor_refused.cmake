# Builds TARGET in the Windows build (-DWINDOWS_BUILD), a module whose
# SOURCE has a static constructor: the build must fail, and say so once,
# naming the object and its source.
if(NOT EXISTS ${WINDOWS_BUILD}/CMakeCache.txt)
  message("no Windows build at ${WINDOWS_BUILD} (cmake --preset windows)")
  return()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WINDOWS_BUILD} --target ${TARGET}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
string(APPEND output "${errors}")
# CMake wraps the message's lines.
string(REGEX REPLACE "[ \n]+" " " flat "${output}")
string(REGEX MATCHALL "has a static constructor" said "${flat}")
list(LENGTH said times)
string(REPLACE "." "\\." source "${SOURCE}")
if(status EQUAL 0)
  message(FATAL_ERROR "${TARGET} was built: its static constructor went unnoticed\n${output}")
elseif(NOT times EQUAL 1 OR NOT flat MATCHES "[^ ]+\\.obj: ${source} has a static constructor \\(\\.ctors\\)")
  message(FATAL_ERROR "the build should name the object and ${SOURCE} once (it says so ${times} times):\n${output}")
endif()
message("refused, once, by name")
