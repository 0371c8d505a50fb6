# Run before a native module is linked: -DOBJDUMP=... -DOBJECTS=a.o;b.o.
# The Windows link refuses a module with a static constructor (nothing
# runs it in the simulator); natively the loader would run it, so the
# objects are looked at here and the one that has one is named.
set(found "")
foreach(object IN LISTS OBJECTS)
  execute_process(COMMAND ${OBJDUMP} -h ${object} OUTPUT_VARIABLE sections RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    continue()
  endif()
  if(sections MATCHES "[ \t](\\.init_array|\\.ctors|\\.preinit_array)[ \t.\n]")
    get_filename_component(source ${object} NAME_WLE)
    string(APPEND found "${object}: ${source} has a static constructor (${CMAKE_MATCH_1}): nothing would run it when "
      "the simulator loads the module; make the object constant-initialised (constexpr or constinit, no code at load)\n")
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "${found}")
endif()
