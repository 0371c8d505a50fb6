# What every Wine run shares: Wine itself, the Windows build, and an
# environment with nothing of the machine's own: the prefix and HOME under
# the native build folder, an ALSA device that swallows every sample, no
# display, no debug chatter, no Mono or Gecko.
#
# Expects WINDOWS_BUILD and WINE_DIR, and WINE_NEEDS when a run needs
# further files of the Windows build (test programs, test modules). Sets
# WINE, WINESERVER, WINE_HOST (the Win32 panel-host.exe) and, when a run
# cannot happen, WINE_SKIP (why).
# Where CI is set the runs must happen: a missing piece is an error there.
find_program(WINE wine)
find_program(WINESERVER wineserver)
set(WINE_HOST ${WINDOWS_BUILD}/bin/panel-host.exe)
set(WINE_SKIP "")
if(NOT WINE OR NOT WINESERVER)
  set(WINE_SKIP "Wine is not installed (Debian packages wine and wine32)")
elseif(NOT EXISTS ${WINE_HOST})
  set(WINE_SKIP "no Windows build at ${WINDOWS_BUILD} (cmake --preset windows && cmake --build --preset windows)")
endif()
foreach(needed IN LISTS WINE_NEEDS)
  if(NOT WINE_SKIP AND NOT EXISTS ${needed})
    set(WINE_SKIP "no ${needed} in the Windows build")
  endif()
endforeach()
if(WINE_SKIP AND DEFINED ENV{CI})
  message(FATAL_ERROR "${WINE_SKIP}; CI runs the scenarios under Wine")
endif()

set(ENV{WINEPREFIX} ${WINE_DIR}/prefix)
set(ENV{WINEARCH} win32)
set(ENV{HOME} ${WINE_DIR}/home)
set(ENV{WINEDEBUG} -all)
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
unset(ENV{PANEL_HOST_MODULES})
unset(ENV{PANEL_HOST_DATA})
# The process's own x87 precision unless a run asks for one (X87_PRECISION).
unset(ENV{PANEL_HOST_X87_PRECISION})
if(X87_PRECISION)
  set(ENV{PANEL_HOST_X87_PRECISION} ${X87_PRECISION})
endif()
# The whole control word the modules are called with, held to (X87_CONTROL).
unset(ENV{PANEL_HOST_X87_CONTROL})
if(X87_CONTROL)
  set(ENV{PANEL_HOST_X87_CONTROL} ${X87_CONTROL})
endif()
