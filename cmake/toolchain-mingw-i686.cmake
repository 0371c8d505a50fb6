# 32-bit Windows through Debian's MinGW-w64 i686 cross toolchain.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TOOLCHAIN_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${TOOLCHAIN_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${TOOLCHAIN_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${TOOLCHAIN_PREFIX}-windres)
set(CMAKE_DLLTOOL ${TOOLCHAIN_PREFIX}-dlltool)
set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# What a program of this build (panel-host.exe, the test programs) is
# compiled with: f64 arithmetic in SSE2 registers, so the host's own
# figures are exact whatever x87 precision a test sets. Nothing that is
# shipped to the simulator keeps it: every piece of a module and of our
# FSSound.dll compiles for a Pentium (GaugeKit::module_code, in
# framework/CMakeLists.txt), which has no SSE. Scalar SSE2 needs no stack
# alignment; functions that need 16 bytes realign the stack themselves
# (the target expects callers to align to 4 only).
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
