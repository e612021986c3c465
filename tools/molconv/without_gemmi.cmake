# cmake -DSOURCE=<source dir> -DBINARY=<scratch dir> -P without_gemmi.cmake
#
# A machine with only cmake and g++: the configure step must pass, say in
# one line how to get molconv, and leave molray to be built. The system
# include folder is hidden from the find calls, so gemmi, PEGTL, stb and zlib
# are all missing, as they are on such a machine.
file(REMOVE_RECURSE "${BINARY}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S "${SOURCE}" -B "${BINARY}" -DMOLRAY_TESTS=OFF
          -DCMAKE_IGNORE_PATH=/usr/include -DCMAKE_IGNORE_PREFIX_PATH=/usr
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configure failed without gemmi:\n${out}${err}")
endif()
set(expected "molconv is not built: it needs gemmi and what its headers use (on Debian: apt-get install gemmi-dev tao-pegtl-dev libstb-dev zlib1g-dev)\n")
string(FIND "${err}" "${expected}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "no one-line notice of how to get molconv:\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${BINARY}" --target help
                RESULT_VARIABLE status OUTPUT_VARIABLE targets)
if(NOT targets MATCHES "molray" OR targets MATCHES "molconv")
  message(FATAL_ERROR "expected the target molray and no molconv:\n${targets}")
endif()
file(REMOVE_RECURSE "${BINARY}")
