# broken_modules(OUTPUT_DIR): one module per row of broken_modules.table,
# each broken_gauge.cpp with its mistake defined, built into OUTPUT_DIR;
# sets BROKEN_MODULES to their names. Both builds make them.
function(broken_modules output_dir)
  set(here ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  # A row added or removed is a module more or less: the table is read here.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${here}/broken_modules.table)
  file(STRINGS ${here}/broken_modules.table rows REGEX "^[a-z0-9_]+ *\\|")
  set(names "")
  foreach(row IN LISTS rows)
    string(REGEX REPLACE " *\\|.*" "" mistake "${row}")
    set(name broken_${mistake})
    add_gauge_module(${name} SOURCES ${here}/broken_gauge.cpp MANIFEST ${here}/broken.res)
    string(TOUPPER ${mistake} macro)
    target_compile_definitions(${name} PRIVATE BROKEN_${macro})
    if(mistake STREQUAL "import_table_read_only")
      # Its own ImportTable is the one kept: the first definition the linker
      # meets. Link options come before every object on both generators'
      # link lines, where the order of the objects themselves differs.
      add_library(${name}_import_table OBJECT ${here}/read_only_import_table.cpp)
      target_link_libraries(${name}_import_table PRIVATE GaugeKit::module_code)
      target_include_directories(${name}_import_table PRIVATE ${CMAKE_SOURCE_DIR})
      set_target_properties(${name}_import_table PROPERTIES CXX_VISIBILITY_PRESET hidden)
      if(GAUGE_SANITIZERS)
        target_compile_options(${name}_import_table PRIVATE -fno-sanitize=all)
      endif()
      target_link_options(${name} PRIVATE -Wl,--allow-multiple-definition $<TARGET_OBJECTS:${name}_import_table>)
      set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS $<TARGET_OBJECTS:${name}_import_table>)
      add_dependencies(${name} ${name}_import_table)
    endif()
    if(GAUGE_SANITIZERS)
      # The mistakes are the point: the sanitizers would stop them before the host sees them.
      target_compile_options(${name} PRIVATE -fno-sanitize=all)
    endif()
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${output_dir} RUNTIME_OUTPUT_DIRECTORY ${output_dir})
    list(APPEND names ${name})
  endforeach()
  set(BROKEN_MODULES ${names} PARENT_SCOPE)
endfunction()
