# The package for the simulator: `cmake --build --preset windows --target
# package` writes build/windows/${GAUGE_SIMULATOR_PACKAGE}.zip, laid out as
# the simulator's folder, to be unpacked into it:
#   Gauges/                          the fourteen modules
#   FSSound.dll                      our sound library, beside the program
#   Sound/vessa_switch.wav           the radios' click
#   ${GAUGE_SIMULATOR_PANEL_DIR}/    the default panel folder
#   ${GAUGE_SIMULATOR_NOTE}          what goes where
# Its files are the install component "simulator", which a plain
# `cmake --install` leaves out. The native build's package test reads
# the same names from here.
set(GAUGE_SIMULATOR_PACKAGE light-single-gauges-1.0.0-simulator)
set(GAUGE_SIMULATOR_PANEL_DIR "Aircraft/Light Single/panel")
set(GAUGE_SIMULATOR_NOTE "Light single gauges.txt")
# The folder the panel is packaged from: the build's panel folder, its
# panel.cfg and the backgrounds the build draws.
if(GAUGE_TARGET_WINDOWS AND NOT DEFINED GAUGE_SIMULATOR_PANEL_SOURCE)
  set(GAUGE_SIMULATOR_PANEL_SOURCE ${CMAKE_BINARY_DIR}/panels/default)
endif()

if(NOT GAUGE_TARGET_WINDOWS OR NOT COMMAND install)
  return()
endif()

get_property(packaged_modules GLOBAL PROPERTY GAUGE_INSTALLED_MODULES)
foreach(module IN LISTS packaged_modules)
  install(FILES $<TARGET_FILE:${module}> DESTINATION Gauges COMPONENT simulator EXCLUDE_FROM_ALL)
endforeach()
install(FILES $<TARGET_FILE:FSSound> DESTINATION . COMPONENT simulator EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_BINARY_DIR}/host-data/Sound/vessa_switch.wav DESTINATION Sound
  COMPONENT simulator EXCLUDE_FROM_ALL)
install(DIRECTORY ${GAUGE_SIMULATOR_PANEL_SOURCE}/ DESTINATION ${GAUGE_SIMULATOR_PANEL_DIR}
  COMPONENT simulator EXCLUDE_FROM_ALL)
# With Windows line ends, for the simulator's machine.
configure_file(${CMAKE_SOURCE_DIR}/packaging/simulator-install.txt ${CMAKE_BINARY_DIR}/packaging/simulator-install.txt
  @ONLY NEWLINE_STYLE WIN32)
install(FILES ${CMAKE_BINARY_DIR}/packaging/simulator-install.txt DESTINATION .
  RENAME ${GAUGE_SIMULATOR_NOTE} COMPONENT simulator EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME light-single-gauges)
set(CPACK_PACKAGE_VERSION 1.0.0)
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
