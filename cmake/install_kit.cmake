# What `cmake --install` puts in the prefix, for either build; every path is
# relative to the prefix, so the tree works wherever it is moved:
#   bin/        panel-host (Windows: panel-host.exe and our FSSound.dll,
#               and gauge-wine-prefix, which makes a Wine prefix to run
#               them on); natively gauge-resgen, which the Windows kit runs too
#   gauges/     the fourteen modules (natively with the stand-in libraries
#               they bind, beside them)
#   host-data/  the host's simulator folder (Sound/vessa_switch.wav)
#   panels/     the default panel
#   include/gauge-kit/, lib/gauge-kit/, lib/cmake/GaugeKit/
#               the kit: headers, framework objects and libraries, and the
#               package find_package(GaugeKit) reads
set(GAUGE_KIT_VERSION 1.0.0)
set(GAUGE_KIT_VERSION_MAJOR 1)
set(GAUGE_KIT_CMAKE_DIR lib/cmake/GaugeKit)
if(GAUGE_TARGET_WINDOWS)
  set(GAUGE_KIT_TARGET_TEXT "32-bit Windows modules, with the MinGW-w64 i686 toolchain file beside this file")
else()
  set(GAUGE_KIT_TARGET_TEXT "native ${CMAKE_SYSTEM_NAME} modules for panel-host")
endif()

# The host.
install(TARGETS panel-host RUNTIME DESTINATION bin)
if(GAUGE_TARGET_WINDOWS)
  install(FILES $<TARGET_FILE:FSSound> DESTINATION bin)
  install(PROGRAMS ${CMAKE_SOURCE_DIR}/scripts/wine-prefix DESTINATION bin RENAME gauge-wine-prefix)
endif()
install(FILES ${CMAKE_BINARY_DIR}/host-data/Sound/vessa_switch.wav DESTINATION host-data/Sound)
# The default panel folder, panel.cfg and backgrounds, both builds make.
install(DIRECTORY ${CMAKE_BINARY_DIR}/panels/default DESTINATION panels)

# The headers a module includes.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/framework/ DESTINATION include/gauge-kit/framework
  FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/platform/ DESTINATION include/gauge-kit/platform
  FILES_MATCHING PATTERN "*.h" PATTERN "windows" EXCLUDE PATTERN "standin" EXCLUDE)
if(NOT GAUGE_TARGET_WINDOWS)
  # Included by the resource directory resgen writes for a native module.
  install(FILES ${CMAKE_SOURCE_DIR}/platform/standin/native_resource_directory.h
    DESTINATION include/gauge-kit/platform/standin)
endif()

# The targets add_gauge_module links.
set(kit_targets gauge_module_code gauge_framework gauge_sound_library fssound_binding direct_sound_binding)
if(GAUGE_TARGET_WINDOWS)
  list(APPEND kit_targets gauge_module_runtime gauge_platform_windows)
else()
  list(APPEND kit_targets panel_platform FSSound resgen)
endif()
install(TARGETS ${kit_targets} EXPORT GaugeKitTargets
  RUNTIME DESTINATION bin
  LIBRARY DESTINATION gauges
  ARCHIVE DESTINATION lib/gauge-kit
  OBJECTS DESTINATION lib/gauge-kit/objects)
install(EXPORT GaugeKitTargets NAMESPACE GaugeKit:: DESTINATION ${GAUGE_KIT_CMAKE_DIR})

configure_file(${CMAKE_CURRENT_LIST_DIR}/kit/GaugeKitConfig.cmake.in
  ${CMAKE_BINARY_DIR}/kit/GaugeKitConfig.cmake @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/kit/GaugeKitConfigVersion.cmake.in
  ${CMAKE_BINARY_DIR}/kit/GaugeKitConfigVersion.cmake @ONLY)
install(FILES
  ${CMAKE_BINARY_DIR}/kit/GaugeKitConfig.cmake
  ${CMAKE_BINARY_DIR}/kit/GaugeKitConfigVersion.cmake
  ${CMAKE_CURRENT_LIST_DIR}/gauge_module.cmake
  ${CMAKE_CURRENT_LIST_DIR}/gauge_module_load.ld
  ${CMAKE_CURRENT_LIST_DIR}/gauge_module_constructors.cmake
  DESTINATION ${GAUGE_KIT_CMAKE_DIR})
if(GAUGE_TARGET_WINDOWS)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-i686.cmake DESTINATION ${GAUGE_KIT_CMAKE_DIR})
endif()

# The simulator's ZIP (Windows build), from files the steps above made.
include(${CMAKE_CURRENT_LIST_DIR}/simulator_package.cmake)
