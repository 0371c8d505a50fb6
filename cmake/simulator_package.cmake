# The package for the simulator: `cmake --build --preset windows --target
# package` writes build/windows/${GAUGE_SIMULATOR_PACKAGE}.zip, to be
# unpacked into the simulator's folder. Nothing in it lands on a file the
# simulator or an aircraft already has:
#   Gauges/                          the fourteen modules (names of our own)
#   Sound/vessa_switch.wav           the radios' click (the text: keep one already there)
#   ${GAUGE_SIMULATOR_PANEL_DIR}/    the default panel, to copy into an aircraft of the pilot's choice
#   ${GAUGE_SIMULATOR_SOUND_LIBRARY_DIR}/FSSound.dll
#                                    our sound library, copied beside the program only where none is
#   ${GAUGE_SIMULATOR_NOTE}          what to do with it all
# Text files have Windows line ends. Its files are the install component
# "simulator", which a plain `cmake --install` leaves out. The native
# build's package test reads the same names from here.
set(GAUGE_SIMULATOR_VERSION 1.0.0)
set(GAUGE_SIMULATOR_PACKAGE light-single-gauges-${GAUGE_SIMULATOR_VERSION}-simulator)
set(GAUGE_SIMULATOR_PANEL_NAME light_single)
set(GAUGE_SIMULATOR_PANEL_DIR "Optional/Panel.${GAUGE_SIMULATOR_PANEL_NAME}")
set(GAUGE_SIMULATOR_SOUND_LIBRARY_DIR "Optional/FSSound")
set(GAUGE_SIMULATOR_NOTE "Light single gauges.txt")
# Each shipped module and the gauges it declares: the description in its
# version resource.
set(GAUGE_SIMULATOR_MODULES
  "VORNAK_CARB_HT_SW|carburettor heat switch (VORNAK CARB HT SW TOLVANE)"
  "VORNAK_L_LIGHT_SW|landing light switch (VORNAK LNDG LT SW TOLVANE)"
  "VORNAK_STROBE_LT_SW|strobe light switch (VORNAK STROBE LT SW TOLVANE)"
  "VORNAK_PRIMER|primer switch (VORNAK PRIMER SW TOLVANE)"
  "VORNAK_PANEL_LT_SW|panel light switch (VORNAK PANEL LT SW TOLVANE)"
  "VORNAK_NAV_LT_SW|navigation light switch (VORNAK NAV LT SW TOLVANE)"
  "VORNAK_TAXI_LT_SW|taxi light switch (VORNAK TAXI LT SW TOLVANE)"
  "VORNAK_BEACON_LT_SW|beacon light switch (VORNAK BEACON LT SW TOLVANE)"
  "pellomar|engine controls: PLSW, GPSW, IGNS, THRT, MIXT"
  "brv_xpndr_b|transponder (xpndr)"
  "ZEL.RPM.HRS|tachometer and hour meter (Halcor2K_Drennics_RPM)"
  "marvik|panel utilities: TrimVmove, FuelSelector, ToggleYoke, ToggleGPS, ToggleDown, Wiskey, start, Flaps, ToggleCompass"
  "brv_audio_omi|audio panel and marker lamps (talvo)"
  "brv_adf|ADF radio and indicator: adf_radio, adf_indicator")
set(GAUGE_SIMULATOR_MODULE_NAMES "")
foreach(entry IN LISTS GAUGE_SIMULATOR_MODULES)
  string(REGEX REPLACE "\\|.*" "" module "${entry}")
  list(APPEND GAUGE_SIMULATOR_MODULE_NAMES ${module})
endforeach()
# The folder the panel is packaged from: the build's panel folder, its
# panel.cfg and the backgrounds the build draws.
if(GAUGE_TARGET_WINDOWS AND NOT DEFINED GAUGE_SIMULATOR_PANEL_SOURCE)
  set(GAUGE_SIMULATOR_PANEL_SOURCE ${CMAKE_BINARY_DIR}/panels/default)
endif()

if(NOT GAUGE_TARGET_WINDOWS OR NOT COMMAND install)
  return()
endif()

foreach(entry IN LISTS GAUGE_SIMULATOR_MODULES)
  string(REGEX REPLACE "\\|.*" "" module "${entry}")
  string(REGEX REPLACE "^[^|]*\\|" "" gauges "${entry}")
  set_target_properties(${module} PROPERTIES GAUGE_DESCRIPTION "Light single gauges: ${gauges}")
endforeach()
# (FSSound.dll is made a release where it is built: platform/windows/fssound_standin.)

get_property(packaged_modules GLOBAL PROPERTY GAUGE_INSTALLED_MODULES)
foreach(module IN LISTS packaged_modules)
  install(FILES $<TARGET_FILE:${module}> DESTINATION Gauges COMPONENT simulator EXCLUDE_FROM_ALL)
endforeach()
install(FILES $<TARGET_FILE:FSSound> DESTINATION ${GAUGE_SIMULATOR_SOUND_LIBRARY_DIR}
  COMPONENT simulator EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_BINARY_DIR}/host-data/Sound/vessa_switch.wav DESTINATION Sound
  COMPONENT simulator EXCLUDE_FROM_ALL)
# The panel's pictures as they are; its panel.cfg and the note with Windows
# line ends, for the text editors of the simulator's machines.
install(DIRECTORY ${GAUGE_SIMULATOR_PANEL_SOURCE}/ DESTINATION ${GAUGE_SIMULATOR_PANEL_DIR}
  COMPONENT simulator EXCLUDE_FROM_ALL PATTERN panel.cfg EXCLUDE)
set(packaged_text ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_SOURCE_DIR}/panels/default/panel.cfg ${packaged_text}/panel.cfg @ONLY NEWLINE_STYLE WIN32)
configure_file(${CMAKE_SOURCE_DIR}/packaging/simulator-install.txt ${packaged_text}/simulator-install.txt
  @ONLY NEWLINE_STYLE WIN32)
install(FILES ${packaged_text}/panel.cfg DESTINATION ${GAUGE_SIMULATOR_PANEL_DIR} COMPONENT simulator EXCLUDE_FROM_ALL)
install(FILES ${packaged_text}/simulator-install.txt DESTINATION .
  RENAME ${GAUGE_SIMULATOR_NOTE} COMPONENT simulator EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME light-single-gauges)
set(CPACK_PACKAGE_VERSION ${GAUGE_SIMULATOR_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${GAUGE_SIMULATOR_PACKAGE})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
# No folder of its own inside: unpacked into the simulator's folder, Gauges/
# lands on Gauges/.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# This build's simulator component alone (build folder, project, component, folder).
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};simulator;/")
set(CPACK_OUTPUT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackConfig.cmake)
set(CPACK_SOURCE_OUTPUT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackSourceConfig.cmake)
include(CPack)
