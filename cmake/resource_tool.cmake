# The build-time generator of the modules' bitmaps and waves (it is run by
# gauge_generate_resources, cmake/gauge_module.cmake). It always
# runs on the build machine: in a cross build it is compiled with the
# machine's own compiler. It draws its text with FreeType, from the
# Liberation Sans files of fonts-liberation2, which it finds when it runs.
file(GLOB_RECURSE GAUGE_RESGEN_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/tools/resgen/*.cpp)

if(CMAKE_CROSSCOMPILING)
  find_program(GAUGE_BUILD_MACHINE_CXX NAMES g++ c++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
  # The build machine's FreeType, not the target's: ask its pkg-config,
  # with nothing of the cross toolchain in the way.
  find_program(GAUGE_BUILD_MACHINE_PKG_CONFIG NAMES pkg-config NO_CMAKE_FIND_ROOT_PATH)
  set(GAUGE_RESGEN_FREETYPE_CFLAGS "")
  set(GAUGE_RESGEN_FREETYPE_LIBS "")
  if(GAUGE_BUILD_MACHINE_PKG_CONFIG)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env --unset=PKG_CONFIG_LIBDIR --unset=PKG_CONFIG_SYSROOT_DIR
              ${GAUGE_BUILD_MACHINE_PKG_CONFIG} --cflags freetype2
      OUTPUT_VARIABLE GAUGE_RESGEN_FREETYPE_CFLAGS OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE cflags_failed)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env --unset=PKG_CONFIG_LIBDIR --unset=PKG_CONFIG_SYSROOT_DIR
              ${GAUGE_BUILD_MACHINE_PKG_CONFIG} --libs freetype2
      OUTPUT_VARIABLE GAUGE_RESGEN_FREETYPE_LIBS OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE libs_failed)
    if(cflags_failed OR libs_failed)
      set(GAUGE_RESGEN_FREETYPE_CFLAGS "")
      set(GAUGE_RESGEN_FREETYPE_LIBS "")
    endif()
  endif()
  if(GAUGE_RESGEN_FREETYPE_LIBS STREQUAL "")
    if(NOT EXISTS /usr/include/freetype2/ft2build.h)
      message(FATAL_ERROR "The resource generator needs the build machine's FreeType (Debian package libfreetype-dev)")
    endif()
    set(GAUGE_RESGEN_FREETYPE_CFLAGS -I/usr/include/freetype2)
    set(GAUGE_RESGEN_FREETYPE_LIBS -lfreetype)
  endif()
  separate_arguments(GAUGE_RESGEN_FREETYPE_CFLAGS UNIX_COMMAND "${GAUGE_RESGEN_FREETYPE_CFLAGS}")
  separate_arguments(GAUGE_RESGEN_FREETYPE_LIBS UNIX_COMMAND "${GAUGE_RESGEN_FREETYPE_LIBS}")

  set(GAUGE_RESGEN ${CMAKE_BINARY_DIR}/build-machine-tools/resgen)
  add_custom_command(
    OUTPUT ${GAUGE_RESGEN}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/build-machine-tools
    COMMAND ${GAUGE_BUILD_MACHINE_CXX} -std=c++20 -O2 -I${CMAKE_SOURCE_DIR} ${GAUGE_RESGEN_FREETYPE_CFLAGS}
            ${GAUGE_RESGEN_SOURCES} ${GAUGE_RESGEN_FREETYPE_LIBS} -o ${GAUGE_RESGEN}
    DEPENDS ${GAUGE_RESGEN_SOURCES}
    COMMENT "Building the resource generator for the build machine"
    VERBATIM)
  # Consumers in other folders need the target for ordering and the file
  # for rebuilding when the tool changes.
  add_custom_target(resgen_for_build_machine DEPENDS ${GAUGE_RESGEN})
  set(GAUGE_RESGEN_DEPENDS resgen_for_build_machine ${GAUGE_RESGEN})
else()
  find_package(Freetype REQUIRED)
  add_executable(resgen ${GAUGE_RESGEN_SOURCES})
  target_include_directories(resgen PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(resgen PRIVATE Freetype::Freetype)
  # Installed in the kit's bin/ under a name no other tool has; the
  # Windows kit runs this one too (see GaugeKitConfig.cmake).
  set_target_properties(resgen PROPERTIES OUTPUT_NAME gauge-resgen EXPORT_NAME resgen)
  add_executable(GaugeKit::resgen ALIAS resgen)
  set(GAUGE_RESGEN $<TARGET_FILE:resgen>)
  set(GAUGE_RESGEN_DEPENDS resgen)
endif()
