# Run before a module is linked, natively and for Windows:
# -DOBJDUMP=... -DOBJECTS=a.o;b.o. Nothing runs a module's static
# constructors in the simulator (nor does our Windows entry routine), so the
# module's objects are looked at here and the one that has one is named,
# with its source, before the link could refuse it without a name.
set(found "")
foreach(object IN LISTS OBJECTS)
  execute_process(COMMAND ${OBJDUMP} -h ${object} OUTPUT_VARIABLE sections RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    continue()
  endif()
  if(sections MATCHES "[ \t](\\.init_array|\\.ctors|\\.preinit_array)[ \t.\n]")
    get_filename_component(source ${object} NAME_WLE)
    string(APPEND found "${object}: ${source} has a static constructor (${CMAKE_MATCH_1}): nothing would run it when "
      "the simulator loads the module; make the object constant-initialised (constexpr or constinit, no code at load; "
      "a routine cast to a callback type is not constant: name it with as_click_handler<routine> and the like, "
      "framework/gauge_callbacks.h)\n")
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "${found}")
endif()
