# cmake -DROOT=<source dir> -DCLANG_FORMAT=<program> -P check_format.cmake
#
# Fails when clang-format would change a C++ source of the tree, so that the
# style of .clang-format holds without anyone having to remember it. The
# layers' refusal fixtures and the fuzz corpus are not sources of ours.
if(NOT DEFINED ROOT OR NOT DEFINED CLANG_FORMAT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source dir> -DCLANG_FORMAT=<program> -P check_format.cmake")
endif()
set(sources "")
foreach(folder scene input placement tracer output driver tools tests bench)
  file(GLOB_RECURSE found "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  list(APPEND sources ${found})
endforeach()
list(FILTER sources EXCLUDE REGEX "/tests/layers/|/tests/fuzz/corpus/")
list(SORT sources)
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run -Werror ${sources}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "clang-format would change the files above: run clang-format -i on them")
endif()
