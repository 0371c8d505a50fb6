# Every test of the build (-DBUILD) is listed by a readable name: none
# carries gtest's print of its parameter (for a struct, a dump of bytes),
# and a parameterised test ends in its case's name, not its index.
execute_process(COMMAND ${CTEST} -N --test-dir ${BUILD} OUTPUT_VARIABLE listed RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest -N failed:\n${listed}")
endif()
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]*(GetParam|TypeParam|/[0-9]+)(\n|$)" unreadable "${listed}")
if(unreadable)
  string(REPLACE ";" "" unreadable "${unreadable}")
  message(FATAL_ERROR "tests named by a dump of their parameter or by its index:\n${unreadable}")
endif()
