# add_gauge_module(NAME
#   SOURCES files...            the module's own code
#   MANIFEST file               its resources (the manifest resgen reads)
#   [DEFINITIONS defs...]       compile definitions (the switch row, say)
#   [SOUND_LIBRARY]             the radio click: binds FSSound.dll at load time
#   [DIRECT_SOUND])             binds DirectSound at load time
# builds NAME.gau into GAUGE_OUTPUT_DIR: a PE32 DLL on Windows exporting
# Linkage and ImportTable only, a shared object natively; `cmake --install`
# puts it in GAUGE_MODULE_INSTALL_DIR (default gauges; empty: not installed).
#
# gauge_generate_resources(PREFIX MODULE MANIFEST) runs resgen on one
# manifest; add_gauge_module calls it.
#
# The same file serves this tree and the installed kit (find_package(GaugeKit)).
# Either defines, before including it: the GaugeKit:: targets (module_code,
# framework, sound_library, platform, fssound_binding, direct_sound_binding;
# on Windows module_runtime; natively FSSound), GAUGE_TARGET_WINDOWS,
# GAUGE_RESGEN (the resgen to run) and GAUGE_RESGEN_DEPENDS.
include_guard(GLOBAL)

# Added to the link of every Windows module; beside this file in the tree
# and in the kit.
set(GAUGE_MODULE_LINK_CHECKS ${CMAKE_CURRENT_LIST_DIR}/gauge_module_load.ld)
# Run before every module's link: the object with a static constructor named.
set(GAUGE_MODULE_CONSTRUCTOR_CHECK ${CMAKE_CURRENT_LIST_DIR}/gauge_module_constructors.cmake)
if(NOT DEFINED GAUGE_OUTPUT_DIR)
  set(GAUGE_OUTPUT_DIR ${CMAKE_BINARY_DIR}/gauges)
endif()
if(NOT DEFINED GAUGE_MODULE_INSTALL_DIR)
  set(GAUGE_MODULE_INSTALL_DIR gauges)
endif()

# Generates the resources one manifest lists. Sets, in the caller's scope,
# <prefix>_NATIVE_SOURCE (the directory compiled into a native module) and
# <prefix>_RC (the script windres embeds on Windows).
function(gauge_generate_resources prefix module manifest)
  get_filename_component(manifest ${manifest} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set(out ${CMAKE_BINARY_DIR}/resources/${module})
  # resgen lists the files the manifest takes pictures and sounds from
  # (file "PATH", relative to its folder) in a depfile, so a change to one
  # rebuilds the resources and a missing one is resgen's FILE:LINE.
  add_custom_command(
    OUTPUT ${out}/native_resources.cpp ${out}/resources.rc
    COMMAND ${GAUGE_RESGEN} --manifest ${manifest} --out-dir ${out}
            --native-source ${out}/native_resources.cpp --rc ${out}/resources.rc
            --depfile ${out}/resources.d
    DEPENDS ${manifest} ${GAUGE_RESGEN_DEPENDS}
    DEPFILE ${out}/resources.d
    COMMENT "Generating the resources of ${module}"
    VERBATIM)
  set(${prefix}_NATIVE_SOURCE ${out}/native_resources.cpp PARENT_SCOPE)
  set(${prefix}_RC ${out}/resources.rc PARENT_SCOPE)
endfunction()

# Natively a module binds its libraries beside itself ($ORIGIN). In this
# tree they are built there; from the kit they are copied there once, so
# that the folder loads as it would after installing.
function(_gauge_kit_libraries_beside_modules)
  if(TARGET gauge_kit_libraries)
    return()
  endif()
  set(copies "")
  set(outputs "")
  foreach(library IN ITEMS GaugeKit::platform GaugeKit::FSSound)
    get_target_property(imported ${library} IMPORTED)
    if(imported)
      get_target_property(location ${library} LOCATION)
      get_filename_component(file_name ${location} NAME)
      list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_if_different ${location} ${GAUGE_OUTPUT_DIR}/${file_name})
      list(APPEND outputs ${GAUGE_OUTPUT_DIR}/${file_name})
    endif()
  endforeach()
  if(outputs)
    add_custom_command(OUTPUT ${outputs} ${copies}
      COMMENT "Placing the stand-in libraries beside the modules" VERBATIM)
  endif()
  add_custom_target(gauge_kit_libraries DEPENDS ${outputs})
endfunction()

# A Windows DLL as it goes to pilots: linked without its symbol table and
# debug data, and with a version resource (what Explorer's Properties
# show). Its file and product version are VERSION (default: the project's,
# else 1.0.0); its description is the target's GAUGE_DESCRIPTION property
# when set by the end of configuration, else DESCRIPTION.
function(gauge_windows_release target)
  cmake_parse_arguments(GR "" "VERSION;DESCRIPTION" "" ${ARGN})
  if(NOT GR_VERSION)
    set(GR_VERSION ${PROJECT_VERSION})
  endif()
  if(NOT GR_VERSION)
    set(GR_VERSION 1.0.0)
  endif()
  string(REGEX MATCHALL "[0-9]+" numbers "${GR_VERSION}")
  list(APPEND numbers 0 0 0 0)
  list(SUBLIST numbers 0 4 numbers)
  list(JOIN numbers "," numeric)
  set(description "$<IF:$<BOOL:$<TARGET_PROPERTY:${target},GAUGE_DESCRIPTION>>,$<TARGET_PROPERTY:${target},GAUGE_DESCRIPTION>,${GR_DESCRIPTION}>")
  set(rc ${CMAKE_BINARY_DIR}/version_resources/${target}.rc)
  # 0x4: for any 32-bit Windows; 2: a DLL; US English, the Windows Latin-1 code page.
  file(GENERATE OUTPUT ${rc} CONTENT "1 VERSIONINFO
FILEVERSION ${numeric}
PRODUCTVERSION ${numeric}
FILEFLAGSMASK 0x3F
FILEFLAGS 0
FILEOS 0x4
FILETYPE 2
FILESUBTYPE 0
BEGIN
  BLOCK \"StringFileInfo\"
  BEGIN
    BLOCK \"040904E4\"
    BEGIN
      VALUE \"FileDescription\", \"${description}\"
      VALUE \"FileVersion\", \"${GR_VERSION}\"
      VALUE \"InternalName\", \"$<TARGET_FILE_BASE_NAME:${target}>\"
      VALUE \"OriginalFilename\", \"$<TARGET_FILE_NAME:${target}>\"
      VALUE \"ProductVersion\", \"${GR_VERSION}\"
    END
  END
  BLOCK \"VarFileInfo\"
  BEGIN
    VALUE \"Translation\", 0x409, 1252
  END
END
")
  target_sources(${target} PRIVATE ${rc})
  # Stripped after the link, the linked file kept under unstripped/TARGET/
  # of the build: the checks that follow code by its function names read
  # that copy. Without a strip tool, the link itself drops the symbols.
  if(CMAKE_STRIP)
    set(kept ${CMAKE_BINARY_DIR}/unstripped/${target})
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${kept}
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${kept}/$<TARGET_FILE_NAME:${target}>
      COMMAND ${CMAKE_STRIP} --strip-all $<TARGET_FILE:${target}>
      VERBATIM)
  else()
    target_link_options(${target} PRIVATE -s)
  endif()
endfunction()

# Before the link, each of the module's own objects is looked at and the one
# with a static constructor named, with its source. On Windows the link's
# own assertions (GAUGE_MODULE_LINK_CHECKS) stay behind it for what the
# module links from libraries; they can name no object.
function(_gauge_module_constructor_check name)
  add_custom_command(TARGET ${name} PRE_LINK
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} "-DOBJECTS=$<TARGET_OBJECTS:${name}>"
            -P ${GAUGE_MODULE_CONSTRUCTOR_CHECK}
    VERBATIM)
endfunction()

function(add_gauge_module name)
  cmake_parse_arguments(GM "SOUND_LIBRARY;DIRECT_SOUND" "MANIFEST" "SOURCES;DEFINITIONS" ${ARGN})
  if(NOT GM_MANIFEST)
    message(FATAL_ERROR "add_gauge_module(${name}): MANIFEST is required")
  endif()
  gauge_generate_resources(GM_RES ${name} ${GM_MANIFEST})

  # The framework's objects are linked in whole, so the entry routine and
  # the exported ImportTable come along even though nothing refers to them.
  add_library(${name} SHARED ${GM_SOURCES})
  target_link_libraries(${name} PRIVATE GaugeKit::framework GaugeKit::module_code)
  target_compile_definitions(${name} PRIVATE ${GM_DEFINITIONS})
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".gau" OUTPUT_NAME ${name}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${GAUGE_OUTPUT_DIR}
    RUNTIME_OUTPUT_DIRECTORY ${GAUGE_OUTPUT_DIR}
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if(GM_SOUND_LIBRARY)
    target_link_libraries(${name} PRIVATE GaugeKit::sound_library GaugeKit::fssound_binding)
  endif()
  if(GM_DIRECT_SOUND)
    target_link_libraries(${name} PRIVATE GaugeKit::direct_sound_binding)
  endif()

  if(GAUGE_TARGET_WINDOWS)
    target_sources(${name} PRIVATE ${GM_RES_RC})
    # No start-up code: the entry point is the framework's own entry
    # routine, and only the framework's runtime pieces and Windows' and the
    # C library's import libraries are linked, so a module imports what its
    # code calls and nothing more. The runtime comes after the platform
    # layer, whose memory and string calls it answers before the C library
    # could.
    target_link_libraries(${name} PRIVATE GaugeKit::platform GaugeKit::module_runtime winmm user32 kernel32 msvcrt gcc)
    target_link_options(${name} PRIVATE -nostdlib -Wl,-e,_DllMain@12 -Wl,--no-undefined
      -Wl,--disable-runtime-pseudo-reloc ${GAUGE_MODULE_LINK_CHECKS})
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${GAUGE_MODULE_LINK_CHECKS})
    _gauge_module_constructor_check(${name})
    gauge_windows_release(${name} DESCRIPTION "${name} gauge module")
  else()
    target_sources(${name} PRIVATE ${GM_RES_NATIVE_SOURCE})
    target_link_libraries(${name} PRIVATE GaugeKit::platform)
    # Under sanitizers the runtime lives in the program that loads the
    # module, so its symbols are left undefined here.
    if(NOT GAUGE_SANITIZERS)
      target_link_options(${name} PRIVATE -Wl,--no-undefined)
      # No object that needs code run at load, as on Windows (the
      # sanitizers add their own constructors).
      _gauge_module_constructor_check(${name})
    endif()
    # Its libraries are found beside it and nowhere else, as on Windows:
    # the run path is exactly $ORIGIN, without the build folder CMake adds.
    set_target_properties(${name} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN")
    _gauge_kit_libraries_beside_modules()
    add_dependencies(${name} gauge_kit_libraries)
  endif()
  # The file alone: no import library, no run path to rewrite. Test
  # modules set GAUGE_MODULE_INSTALL_DIR empty and stay out.
  if(GAUGE_MODULE_INSTALL_DIR)
    install(FILES $<TARGET_FILE:${name}> DESTINATION ${GAUGE_MODULE_INSTALL_DIR})
    set_property(GLOBAL APPEND PROPERTY GAUGE_INSTALLED_MODULES ${name})
  endif()
  set_property(GLOBAL APPEND PROPERTY GAUGE_MODULES ${name})
endfunction()
