# No x87 arithmetic in any Windows module or in our FSSound.dll: their f64
# arithmetic runs in SSE2 registers, exact whatever the precision control
# of the process that loads them. Loads and stores of x87 registers (an
# f64 result comes back in ST(0)) round nothing and are allowed; every
# instruction that computes on them is reported with its function.
#
# -DWINDOWS_BUILD. Without the Windows build or the cross objdump the scan
# is skipped, except where CI is set.
find_program(OBJDUMP i686-w64-mingw32-objdump)
set(skip "")
if(NOT OBJDUMP)
  set(skip "no i686-w64-mingw32-objdump (Debian package binutils-mingw-w64-i686)")
elseif(NOT EXISTS ${WINDOWS_BUILD}/bin/FSSound.dll)
  set(skip "no Windows build at ${WINDOWS_BUILD}")
endif()
if(skip)
  if(DEFINED ENV{CI})
    message(FATAL_ERROR "${skip}; CI scans the Windows build")
  endif()
  message("x87 scan skipped: ${skip}")
  return()
endif()
file(GLOB files ${WINDOWS_BUILD}/gauges/*.gau ${WINDOWS_BUILD}/test-modules/*.gau ${WINDOWS_BUILD}/test-modules/*/*.dll)
list(APPEND files ${WINDOWS_BUILD}/bin/FSSound.dll)
# The x87 instructions that compute: arithmetic (which the precision
# control rounds), square root, remainders, rounding, scaling and the
# transcendental ones.
set(x87 "f(i?add|i?sub|i?subr|i?mul|i?div|i?divr)p?|fsqrt|fprem1?|frndint|fscale|fsin|fcos|fsincos|fptan|fpatan|f2xm1|fyl2x|fyl2xp1|fxtract")
set(found "")
foreach(file IN LISTS files)
  execute_process(COMMAND ${OBJDUMP} -d -M intel --no-show-raw-insn ${file}
    OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT listing MATCHES "Disassembly of section")
    message(FATAL_ERROR "cannot disassemble ${file}")
  endif()
  # Quick look first; attribute to functions only when something is there.
  if(NOT listing MATCHES "\n *[0-9a-f]+:\t(${x87})( |\n)")
    continue()
  endif()
  string(REPLACE ";" "," listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(function "?")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-f]+ <(.*)>:$")
      set(function ${CMAKE_MATCH_1})
    elseif(line MATCHES "^ *[0-9a-f]+:\t(${x87})( |$)" AND NOT function MATCHES "^\\.gcc_except_table")
      string(APPEND found "${file}: ${function}: ${line}\n")
    endif()
  endforeach()
endforeach()
list(LENGTH files count)
if(found)
  message(FATAL_ERROR "x87 arithmetic in the Windows build (its result would follow the precision control):\n${found}")
endif()
message("${count} files, no x87 arithmetic")
