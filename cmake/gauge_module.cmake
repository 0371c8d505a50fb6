# add_gauge_module(NAME
#   SOURCES files...            the module's own code
#   MANIFEST file               its resources (resources/<module>/...)
#   [DEFINITIONS defs...]       compile definitions (the switch row, say)
#   [SOUND_LIBRARY]             binds the sound library at load time
#   [DIRECT_SOUND])             binds DirectSound at load time
# builds NAME.gau: a PE32 DLL on Windows exporting Linkage and ImportTable
# only, a shared object natively.
if(GAUGE_TARGET_WINDOWS)
  # What every piece of code in a Windows module is compiled with: no
  # exceptions (nothing would unwind them) and the C library's own
  # formatted output rather than the compiler's replacement.
  add_library(gauge_module_code INTERFACE)
  target_compile_options(gauge_module_code INTERFACE -fno-exceptions -fno-rtti)
  target_compile_definitions(gauge_module_code INTERFACE __USE_MINGW_ANSI_STDIO=0)
  set(GAUGE_MODULE_LINK_CHECKS ${CMAKE_CURRENT_LIST_DIR}/gauge_module_load.ld)
else()
  add_library(gauge_module_code INTERFACE)
endif()

function(add_gauge_module name)
  cmake_parse_arguments(GM "SOUND_LIBRARY;DIRECT_SOUND" "MANIFEST" "SOURCES;DEFINITIONS" ${ARGN})
  gauge_generate_resources(GM_RES ${name} ${GM_MANIFEST})

  add_library(${name} SHARED ${GM_SOURCES} $<TARGET_OBJECTS:gauge_framework>)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE ${GM_DEFINITIONS})
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".gau" OUTPUT_NAME ${name}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${GAUGE_OUTPUT_DIR}
    RUNTIME_OUTPUT_DIRECTORY ${GAUGE_OUTPUT_DIR}
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if(GM_SOUND_LIBRARY)
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:gauge_sound_library>)
    target_link_libraries(${name} PRIVATE fssound_binding)
  endif()
  if(GM_DIRECT_SOUND)
    target_link_libraries(${name} PRIVATE direct_sound_binding)
  endif()

  if(GAUGE_TARGET_WINDOWS)
    target_sources(${name} PRIVATE ${GM_RES_RC})
    # No start-up code: the entry point is the framework's own entry
    # routine, and only the C library's and Windows' import libraries are
    # linked, so a module imports what its code calls and nothing more.
    target_link_libraries(${name} PRIVATE gauge_module_code gauge_module_runtime gauge_platform_windows winmm user32 kernel32 msvcrt gcc)
    target_link_options(${name} PRIVATE -nostdlib -Wl,-e,_DllMain@12 -Wl,--no-undefined
      -Wl,--disable-runtime-pseudo-reloc ${GAUGE_MODULE_LINK_CHECKS})
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${GAUGE_MODULE_LINK_CHECKS})
  else()
    target_sources(${name} PRIVATE ${GM_RES_NATIVE_SOURCE})
    target_link_libraries(${name} PRIVATE panel_platform)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
    # Its libraries are found beside it and nowhere else, as on Windows:
    # the run path is exactly $ORIGIN, without the build folder CMake adds.
    set_target_properties(${name} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN")
  endif()
  set_property(GLOBAL APPEND PROPERTY GAUGE_MODULES ${name})
endfunction()
