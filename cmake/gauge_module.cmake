# add_gauge_module(NAME
#   SOURCES files...            the module's own code
#   MANIFEST file               its resources (resources/<module>/...)
#   [DEFINITIONS defs...]       compile definitions (the switch row, say)
#   [SOUND_LIBRARY]             binds the sound library at load time
#   [DIRECT_SOUND])             binds DirectSound at load time
# builds NAME.gau: a PE32 DLL on Windows exporting Linkage and ImportTable
# only, a shared object natively.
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
    target_link_libraries(${name} PRIVATE gauge_platform_windows winmm user32 kernel32)
    target_link_options(${name} PRIVATE -static-libgcc -static-libstdc++ -Wl,--no-undefined)
  else()
    target_sources(${name} PRIVATE ${GM_RES_NATIVE_SOURCE})
    target_link_libraries(${name} PRIVATE panel_platform)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
    set_target_properties(${name} PROPERTIES BUILD_RPATH "$ORIGIN")
  endif()
  set_property(GLOBAL APPEND PROPERTY GAUGE_MODULES ${name})
endfunction()
