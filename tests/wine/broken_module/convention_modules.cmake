# The calling-convention test modules: right, with each mistake and through
# the callback helpers (convention_gauge.cpp), and the version-610 gauge
# right and with its var hook mistaken (convention_610.cpp). Built into
# DIR, out of the gauges folder, so that nobody installs them; the same
# programs natively, where nothing catches the mistakes, and on Windows.
function(add_convention_modules dir)
  set(here ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  foreach(variant IN ITEMS right service hook click helper right610 var_hook)
    set(source convention_gauge.cpp)
    if(variant STREQUAL "right610" OR variant STREQUAL "var_hook")
      set(source convention_610.cpp)
    endif()
    add_gauge_module(convention_${variant} SOURCES ${here}/${source} MANIFEST ${here}/convention.res)
    set_target_properties(convention_${variant} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${dir} RUNTIME_OUTPUT_DIRECTORY ${dir})
  endforeach()
  foreach(mistake IN ITEMS service hook click var_hook)
    string(TOUPPER ${mistake} upper)
    target_compile_definitions(convention_${mistake} PRIVATE CONVENTION_MISTAKE_${upper})
  endforeach()
  target_compile_definitions(convention_helper PRIVATE CONVENTION_HELPER)
endfunction()
