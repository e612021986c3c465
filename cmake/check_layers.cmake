# cmake -DROOT=<source dir> -P check_layers.cmake
#
# Fails when a source file includes a header of a layer it may not stand on.
# The layers, from the ground up: scene; then input, placement, tracer and
# output side by side, each on scene alone; then driver on all of them.
# tools/ is a program of its own and includes only itself. tests/ may
# include anything and is not checked.
if(NOT DEFINED ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source dir> -P check_layers.cmake")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

set(allowed_scene scene)
set(allowed_input scene input)
set(allowed_placement scene placement)
set(allowed_tracer scene tracer)
set(allowed_output scene output)
set(allowed_driver scene input placement tracer output driver)
set(allowed_tools tools)
set(project_folders scene input placement tracer output driver tools tests)

set(faults "")
foreach(layer scene input placement tracer output driver tools)
  file(GLOB_RECURSE sources "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.hpp"
                            "${ROOT}/${layer}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS includes)
      if(line MATCHES "include[ \t]*[\"<]([^/\">]+)/")
        set(folder "${CMAKE_MATCH_1}")
        list(FIND project_folders "${folder}" ours)
        list(FIND allowed_${layer} "${folder}" may)
        if(ours GREATER -1 AND may EQUAL -1)
          file(RELATIVE_PATH name "${ROOT}" "${source}")
          string(STRIP "${line}" line)
          list(JOIN allowed_${layer} ", " may_list)
          list(APPEND faults "  ${name}: ${line} (${layer}/ may include only: ${may_list})")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "a layer includes one above or beside it (see docs/architecture.md):\n${text}")
endif()
