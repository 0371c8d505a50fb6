# What panel-host.exe says when it cannot do what it is asked, under Wine:
# the program copied alone into SCRATCH/bin, so there is no ..\gauges,
# ..\host-data or FSSound.dll beside it. Each case is the exit status and
# exactly what it prints; nothing may be written where it runs.
#
# -DSCRATCH, -DNATIVE_MODULE (a module of the native build), plus
# WINDOWS_BUILD and WINE_DIR.
include(${CMAKE_CURRENT_LIST_DIR}/wine_env.cmake)
if(WINE_SKIP)
  message("Wine runs skipped: ${WINE_SKIP}")
  return()
endif()
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/bin ${SCRATCH}/work)
file(COPY_FILE ${WINE_HOST} ${SCRATCH}/bin/panel-host.exe)
set(host ${SCRATCH}/bin/panel-host.exe)
set(gauges ${WINDOWS_BUILD}/gauges)
set(data ${WINDOWS_BUILD}/host-data)
file(WRITE ${SCRATCH}/radio.script "place adf brv_adf!adf_radio 0 0\ncycle 1\n")
file(WRITE ${SCRATCH}/toggle.script "place gps marvik!ToggleGPS 0 0\ncycle 1\n")
foreach(command IN ITEMS png darkness)
  file(WRITE ${SCRATCH}/${command}.script "place gps marvik!ToggleGPS 0 0\n${command} night\n")
endforeach()
# Texts as regular expressions that match them alone.
function(literal variable text)
  string(REGEX REPLACE "([][+.*?()|^$\\])" "\\\\\\1" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()
literal(no_gauges "panel-host: the modules folder ..\\gauges beside the program is missing (")
literal(no_data "panel-host: the data folder ..\\host-data beside the program is missing (")
set(draws_nothing "this panel-host draws nothing")

set(failures "")
# CASE: a name; ENVIRONMENT: PANEL_HOST_* settings (or -); STATUS, OUT and
# ERR: what it must give (ERR a regular expression).
function(expect case environment status out err)
  unset(ENV{PANEL_HOST_MODULES})
  unset(ENV{PANEL_HOST_DATA})
  if(NOT environment STREQUAL "-")
    foreach(setting IN LISTS environment)
      string(REPLACE "=" ";" setting "${setting}")
      list(GET setting 0 name)
      list(GET setting 1 value)
      set(ENV{${name}} ${value})
    endforeach()
  endif()
  execute_process(COMMAND ${WINE_DIR}/wine ${host} ${ARGN} WORKING_DIRECTORY ${SCRATCH}/work
    OUTPUT_VARIABLE got_out ERROR_VARIABLE got_err RESULT_VARIABLE got_status TIMEOUT 150)
  file(GLOB left RELATIVE ${SCRATCH}/work ${SCRATCH}/work/*)
  if(NOT got_status STREQUAL status OR NOT got_out STREQUAL out OR NOT got_err MATCHES "${err}" OR left)
    set(failures "${failures}${case}: status ${got_status} (wanted ${status}), files left: ${left}\n--- out:\n${got_out}--- wanted:\n${out}--- err:\n${got_err}--- wanted to match:\n${err}\n" PARENT_SCOPE)
  endif()
  file(REMOVE_RECURSE ${SCRATCH}/work)
  file(MAKE_DIRECTORY ${SCRATCH}/work)
endfunction()

# Its usage lists the commands it has.
expect("usage" - 0 "usage: panel-host run [--modules DIR] [--data DIR] [--panel FOLDER|FILE] [--screen WxH] [--verbose] [--trace]
                      SCRIPT...
       panel-host inspect [--json] MODULE.gau
       panel-host check MODULE.gau...
       panel-host check-panel [--modules DIR] [--data DIR] [--screen WxH] [--verbose] FOLDER|FILE
       panel-host test [--modules DIR] [--data DIR] [--scratch DIR] [--timeout S] PATH...
       panel-host layout FOLDER|FILE [--force] EDIT...
         EDIT: --move ID X Y [--size W H] | --size ID W H | --remove ID
               --add WINDOW MODULE!GAUGE X Y [W H] | --window-pos WINDOW X Y | --window-size WINDOW W H
" "^$" --help)
# The native host's commands: one line each, before anything is loaded.
expect("render" - 2 "" "^panel-host: ${draws_nothing}: render is in the native panel-host\n$" render -o x.png)
expect("view" - 2 "" "^panel-host: this panel-host has no window: view is in the native panel-host\n$" view)
foreach(command IN ITEMS png darkness)
  expect("${command} in a script" "PANEL_HOST_MODULES=${gauges};PANEL_HOST_DATA=${data}" 2 ""
    "^[^\n]*${command}.script:2: ${command}: ${draws_nothing}: drawing is in the native panel-host\n$"
    run ${SCRATCH}/${command}.script)
endforeach()
# test of a scenario that draws: it fails, and the report says how to
# keep it to the native host.
file(MAKE_DIRECTORY ${SCRATCH}/draws)
file(COPY_FILE ${SCRATCH}/png.script ${SCRATCH}/draws/png.script)
file(WRITE ${SCRATCH}/draws/png.expected "")
set(ENV{PANEL_HOST_MODULES} ${gauges})
set(ENV{PANEL_HOST_DATA} ${data})
execute_process(COMMAND ${WINE_DIR}/wine ${host} test --scratch ${SCRATCH}/draws_scratch ${SCRATCH}/draws
  OUTPUT_VARIABLE got_out ERROR_VARIABLE got_err RESULT_VARIABLE got_status TIMEOUT 150)
literal(native_only_hint "\n  a scenario that draws (png, darkness) runs in the native panel-host only: begin its first line with \"# native-only\" and this host skips it\n")
if(NOT got_status EQUAL 1 OR NOT got_out MATCHES "^FAIL [^\n]*png.script\n.*${draws_nothing}.*${native_only_hint}")
  string(APPEND failures "test of a scenario that draws: status ${got_status} (wanted 1)\n--- out:\n${got_out}--- err:\n${got_err}\n")
endif()

# The folders beside the program, missing, and what gives them instead.
expect("no modules folder" - 2 "" "^${no_gauges}[^\n]*\\); give one with --modules DIR or the environment variable PANEL_HOST_MODULES\n$"
  run ${SCRATCH}/toggle.script)
expect("no data folder" "PANEL_HOST_MODULES=${gauges}" 2 ""
  "^${no_data}[^\n]*\\); give one with --data DIR or the environment variable PANEL_HOST_DATA\n$" run ${SCRATCH}/toggle.script)
expect("both given" - 0 "" "^$" run --modules ${gauges} --data ${data} ${SCRATCH}/toggle.script)
# A radio module without the sound library it imports.
expect("check without FSSound.dll" - 1 "brv_adf: cannot load: FSSound.dll, which it imports, is missing\nmarvik: ok\n" "^$"
  check ${gauges}/brv_adf.gau ${gauges}/marvik.gau)
expect("run without FSSound.dll" "PANEL_HOST_MODULES=${gauges};PANEL_HOST_DATA=${data}" 2 ""
  "^[^\n]*radio.script:1: [^\n]*brv_adf.gau: cannot load: FSSound.dll, which it imports, is missing\n$"
  run ${SCRATCH}/radio.script)
# test with the folders in the variables, a Unix path or one relative to
# where it starts: its runs, started in folders of their own on the
# prefix's drive C:, find them as the host itself does.
file(MAKE_DIRECTORY ${SCRATCH}/cases)
file(WRITE ${SCRATCH}/cases/placed.script "place gps marvik!ToggleGPS 0 0\ncycle 1\necho placed\n")
file(WRITE ${SCRATCH}/cases/placed.expected "placed\n")
file(RELATIVE_PATH relative_gauges ${SCRATCH}/work ${gauges})
file(RELATIVE_PATH relative_data ${SCRATCH}/work ${data})
foreach(kind IN ITEMS unix relative)
  set(folders "PANEL_HOST_MODULES=${gauges};PANEL_HOST_DATA=${data}")
  if(kind STREQUAL "relative")
    set(folders "PANEL_HOST_MODULES=${relative_gauges};PANEL_HOST_DATA=${relative_data}")
  endif()
  expect("test with ${kind} paths in the variables" "${folders}" 0 "PASS ../cases/placed.script\n1 passed, 0 failed\n" "^$"
    test ../cases)
endforeach()

# An FSSound.dll beside the program that is no DLL (text, or a DLL cut
# short) is named as that, not as missing.
foreach(kind IN ITEMS text cut)
  file(MAKE_DIRECTORY ${SCRATCH}/bad_sound_${kind})
  file(COPY_FILE ${WINE_HOST} ${SCRATCH}/bad_sound_${kind}/panel-host.exe)
  if(kind STREQUAL "text")
    file(WRITE ${SCRATCH}/bad_sound_${kind}/FSSound.dll "not a library\n")
  else()
    execute_process(COMMAND head -c 1024 ${WINDOWS_BUILD}/bin/FSSound.dll OUTPUT_FILE ${SCRATCH}/bad_sound_${kind}/FSSound.dll)
  endif()
  set(host ${SCRATCH}/bad_sound_${kind}/panel-host.exe)
  set(invalid "FSSound.dll, which it imports, cannot be loaded \\(not a valid DLL\\)")
  expect("check with an FSSound.dll that is ${kind}" - 1
    "brv_adf: cannot load: FSSound.dll, which it imports, cannot be loaded (not a valid DLL)\nmarvik: ok\n" "^$"
    check ${gauges}/brv_adf.gau ${gauges}/marvik.gau)
  expect("run with an FSSound.dll that is ${kind}" "PANEL_HOST_MODULES=${gauges};PANEL_HOST_DATA=${data}" 2 ""
    "^[^\n]*radio.script:1: [^\n]*brv_adf.gau: cannot load: ${invalid}\n$" run ${SCRATCH}/radio.script)
endforeach()
set(host ${SCRATCH}/bin/panel-host.exe)

# What stands at a script's or a sound's name and is no regular file of its
# bound: one line naming the script, never a wait; a sound is not loaded.
file(MAKE_DIRECTORY ${SCRATCH}/folder.script ${SCRATCH}/sound_bin)
execute_process(COMMAND mkfifo ${SCRATCH}/fifo.script)
file(WRITE ${SCRATCH}/huge.script "")
execute_process(COMMAND truncate -s 1G ${SCRATCH}/huge.script)
set(with_folders "PANEL_HOST_MODULES=${gauges};PANEL_HOST_DATA=${data}")
expect("a folder as the script" "${with_folders}" 2 "" "^[^\n]*folder.script: not a regular file \\(a folder\\)\n$"
  run ${SCRATCH}/folder.script)
expect("a FIFO as the script" "${with_folders}" 2 "" "^[^\n]*fifo.script: [^\n]+\n$" run ${SCRATCH}/fifo.script)
expect("a script of 1 GiB" "${with_folders}" 2 ""
  "^[^\n]*huge.script: larger than 16 MiB, the most an input file may hold\n$" run ${SCRATCH}/huge.script)
file(COPY_FILE ${WINE_HOST} ${SCRATCH}/sound_bin/panel-host.exe)
file(COPY_FILE ${WINDOWS_BUILD}/bin/FSSound.dll ${SCRATCH}/sound_bin/FSSound.dll)
foreach(kind IN ITEMS fifo folder huge)
  set(sounds ${SCRATCH}/data_${kind}/Sound)
  file(MAKE_DIRECTORY ${sounds})
  if(kind STREQUAL "fifo")
    execute_process(COMMAND mkfifo ${sounds}/vessa_switch.wav)
  elseif(kind STREQUAL "folder")
    file(MAKE_DIRECTORY ${sounds}/vessa_switch.wav)
  else()
    file(WRITE ${sounds}/vessa_switch.wav "")
    execute_process(COMMAND truncate -s 1G ${sounds}/vessa_switch.wav)
  endif()
  set(host ${SCRATCH}/sound_bin/panel-host.exe)
  expect("a sound that is ${kind}" - 0 "fssound load 0\n" "^$"
    run --modules ${gauges} --data ${SCRATCH}/data_${kind} ${SCRATCH}/radio.script)
endforeach()

# A module cut short: the loader's refusal in words (no "%1" left
# unfilled), its path with one kind of separator.
file(MAKE_DIRECTORY ${SCRATCH}/cut)
file(GLOB whole ${gauges}/*.gau)
file(COPY ${whole} DESTINATION ${SCRATCH}/cut)
execute_process(COMMAND head -c 30000 ${gauges}/marvik.gau OUTPUT_FILE ${SCRATCH}/cut/marvik.gau)
expect("check of a module cut short" - 1 "marvik: cannot load: not a 32-bit Windows DLL (error 193)\n" "^$"
  check ${SCRATCH}/cut/marvik.gau)
# A native module, the same way.
file(COPY_FILE ${NATIVE_MODULE} ${SCRATCH}/cut/native.gau)
expect("check of a native module" - 1 "native: cannot load: not a 32-bit Windows DLL (error 193)\n" "^$"
  check ${SCRATCH}/cut/native.gau)
expect("run of a module cut short" - 2 ""
  "^[^\n]*toggle.script:1: [^/\n]*\\\\cut\\\\marvik.gau: cannot load: not a 32-bit Windows DLL \\(error 193\\)\n$"
  run --modules ${SCRATCH}/cut --data ${data} ${SCRATCH}/toggle.script)
# layout edits a panel.cfg without its modules: the new file renamed over
# the old one, which is kept beside it.
set(panel ${SCRATCH}/panel/panel.cfg)
set(before "[Window Titles]\r\nWindow00=Main\r\n[Window00]\r\nsize_mm=100,100\r\ngauge00=marvik!Wiskey, 1, 2 ; compass\r\n")
file(WRITE ${panel} "${before}")
expect("layout" - 0 "${panel}:5: w00g00: gauge00=marvik!Wiskey, 3, 2 ; compass\n${panel}: saved (the file before it is panel.cfg.bak)\n"
  "^$" layout ${panel} --move w00g00 3 2)
file(GLOB beside RELATIVE ${SCRATCH}/panel ${SCRATCH}/panel/*)
string(REPLACE "1, 2" "3, 2" wanted "${before}")
file(WRITE ${SCRATCH}/wanted.cfg "${wanted}")
file(WRITE ${SCRATCH}/before.cfg "${before}")
# Read as bytes: a plain read drops the CRs.
foreach(name IN ITEMS panel/panel.cfg panel/panel.cfg.bak wanted.cfg before.cfg)
  file(READ ${SCRATCH}/${name} bytes HEX)
  string(MAKE_C_IDENTIFIER ${name} name)
  set(${name} ${bytes})
endforeach()
if(NOT panel_panel_cfg STREQUAL wanted_cfg OR NOT panel_panel_cfg_bak STREQUAL before_cfg OR
   NOT beside STREQUAL "panel.cfg;panel.cfg.bak")
  string(APPEND failures "layout: the file holds ${panel_panel_cfg}, its backup ${panel_panel_cfg_bak} (in hex), beside it: ${beside}\n")
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
