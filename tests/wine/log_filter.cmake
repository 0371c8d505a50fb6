# The one rule by which a Wine run's event log may differ from the native
# one: lines that only the native stand-ins of PlaySoundA, DirectSound,
# FindWindowA and MessageBoxA write ("playsound ...", "dsound ...",
# "findwindow ...", "messagebox ..."). Under Wine the modules reach
# Windows' own winmm, dsound and user32, which report nothing. Every other
# line, the sound library's and the message boxes' "message TEXT"
# included, must be equal. `panel-host.exe test` leaves the same lines out
# of the scenarios' comparison (host/scenario/test_runner.cpp); this is for the
# Wine runs that compare logs themselves.
function(drop_native_only_lines text_variable)
  set(text "\n${${text_variable}}")
  string(REGEX REPLACE "\n(playsound|dsound|findwindow|messagebox) [^\n]*" "" text "${text}")
  string(SUBSTRING "${text}" 1 -1 text)
  set(${text_variable} "${text}" PARENT_SCOPE)
endfunction()
