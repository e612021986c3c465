# cmake -DROOT=<source dir> -P check_layers.cmake
#
# Fails when a source file includes a header of a layer it may not stand on.
# The layers, from the ground up: scene; then input, placement, tracer and
# output side by side, each on scene alone; then driver on all of them.
# tracer/ holds three rooms, each a layer of its own: tracer/ itself, the
# definition of a picture; tracer/culled/, the proven shortcuts for rays from
# the eye, on the definition; tracer/rows/, the rows and their threads, on
# both. tools/ is a program of its own and includes only itself. tests/ may
# include anything and is not checked.
if(NOT DEFINED ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source dir> -P check_layers.cmake")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

set(allowed_scene scene)
set(allowed_input scene input)
set(allowed_placement scene placement)
set(allowed_tracer scene tracer)
set(allowed_tracer/culled scene tracer tracer/culled)
set(allowed_tracer/rows scene tracer tracer/culled tracer/rows)
set(allowed_output scene output)
set(allowed_driver scene input placement tracer tracer/culled tracer/rows output driver)
set(allowed_tools tools)
set(project_folders scene input placement tracer tracer/culled tracer/rows output driver tools tests)
set(rooms tracer/culled tracer/rows)

# The layer of a path below ROOT, or of an included header's path: its
# first folder, or the room of tracer/ it lies in.
function(layer_of path out)
  set(layer "")
  if(path MATCHES "^([^/]+)/")
    set(layer "${CMAKE_MATCH_1}")
  endif()
  foreach(room IN LISTS rooms)
    string(LENGTH "${room}/" length)
    string(SUBSTRING "${path}" 0 ${length} start)
    if(start STREQUAL "${room}/")
      set(layer "${room}")
    endif()
  endforeach()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

set(faults "")
foreach(top scene input placement tracer output driver tools)
  file(GLOB_RECURSE sources "${ROOT}/${top}/*.h" "${ROOT}/${top}/*.hpp" "${ROOT}/${top}/*.cpp")
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH name "${ROOT}" "${source}")
    layer_of("${name}" layer)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS includes)
      if(line MATCHES "include[ \t]*[\"<]([^\">]+)[\">]")
        layer_of("${CMAKE_MATCH_1}" folder)
        list(FIND project_folders "${folder}" ours)
        list(FIND allowed_${layer} "${folder}" may)
        if(ours GREATER -1 AND may EQUAL -1)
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
