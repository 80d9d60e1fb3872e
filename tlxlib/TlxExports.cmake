# Export tables of the logger libraries, generated from the one list of the
# tlx* API (common/include/TlxApi.def.h).
#
# tlx_generate_exports(<target> LIBRARY <dll name> [EXCLUDE <names...>] [EXTRA <lines...>])
# Windows: a .def file with the plain names (mapped to the stdcall-decorated
# symbols on 32-bit x86), then the EXTRA lines as they are (exports of the
# library's own, with their ordinals). Linux: a version script that exports
# the names and the first word of each EXTRA line and hides everything else;
# the library is linked with -Bsymbolic.
#
# tlx_add_logger_library(<target> SOURCES <files...> LOGIC <static library>
#                        [EXCLUDE <names...>] [EXTRA <lines...>])
# A deliverable logger library: the shared library from the sources with every
# object of the static logic library in it, exports or not; its export tables
# by tlx_generate_exports (LIBRARY <target>) and checked against the calling
# folder's exports-windows.txt and exports-linux.txt.
set(TLX_API_LIST ${CMAKE_CURRENT_LIST_DIR}/common/include/TlxApi.def.h)

function(tlx_read_api_list out)
  file(READ ${TLX_API_LIST} text)
  string(REGEX MATCHALL "\nTLX_FN\\(([A-Za-z0-9_]+), *([0-9]+)" entries "${text}")
  set(result "")
  foreach(entry ${entries})
    string(REGEX REPLACE "\nTLX_FN\\(([A-Za-z0-9_]+), *([0-9]+)" "\\1;\\2" pair "${entry}")
    list(APPEND result "${pair}")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

function(tlx_generate_exports target)
  cmake_parse_arguments(X "" "LIBRARY" "EXCLUDE;EXTRA" ${ARGN})
  tlx_read_api_list(pairs)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TLX_API_LIST})
  set(names "")
  set(bytes "")
  list(LENGTH pairs n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET pairs ${i} name)
    list(GET pairs ${j} size)
    if(NOT name IN_LIST X_EXCLUDE)
      list(APPEND names ${name})
      list(APPEND bytes ${size})
    endif()
  endforeach()
  if(WIN32)
    set(def "LIBRARY ${X_LIBRARY}\nEXPORTS\n")
    foreach(name size IN ZIP_LISTS names bytes)
      if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        string(APPEND def "    ${name} = ${name}@${size}\n")
      else()
        string(APPEND def "    ${name}\n")
      endif()
    endforeach()
    foreach(line ${X_EXTRA})
      string(APPEND def "    ${line}\n")
    endforeach()
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${X_LIBRARY}.def)
    file(CONFIGURE OUTPUT ${file} CONTENT "${def}" @ONLY)
    target_sources(${target} PRIVATE ${file})
  else()
    foreach(line ${X_EXTRA})
      string(REGEX MATCH "^[A-Za-z0-9_]+" extra "${line}")
      list(APPEND names ${extra})
    endforeach()
    set(map "{\n  global:\n")
    foreach(name ${names})
      string(APPEND map "    ${name};\n")
    endforeach()
    string(APPEND map "  local:\n    *;\n};\n")
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${X_LIBRARY}.map)
    file(CONFIGURE OUTPUT ${file} CONTENT "${map}" @ONLY)
    zk_export_listed_only(${target} ${file})
  endif()
endfunction()

function(tlx_add_logger_library target)
  cmake_parse_arguments(L "" "LOGIC" "SOURCES;EXCLUDE;EXTRA" ${ARGN})
  add_library(${target} SHARED ${L_SOURCES})
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${L_LOGIC}>")
  tlx_generate_exports(${target} LIBRARY ${target} EXCLUDE ${L_EXCLUDE} EXTRA ${L_EXTRA})
  zk_add_export_check(${target} LABEL tlxlib
    WINDOWS exports-windows.txt LINUX exports-linux.txt)
endfunction()
