# A shared object of build/bin: no "lib" prefix, RPATH $ORIGIN, and a dynamic
# symbol table holding exactly the names listed in EXPORTS (one per line).
function(ostrivel_deliverable target exports_file)
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".so")
  ostrivel_export_only(${target} ${exports_file})
endfunction()

function(ostrivel_export_only target exports_file)
  file(STRINGS ${exports_file} names REGEX "^[A-Za-z_]")
  set(map "{\n  global:\n")
  foreach(n IN LISTS names)
    string(APPEND map "    ${n};\n")
  endforeach()
  string(APPEND map "  local: *;\n};\n")
  set(map_file ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  file(WRITE ${map_file} "${map}")
  target_link_options(${target} PRIVATE "LINKER:--version-script=${map_file}" "LINKER:--no-undefined")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${exports_file})
endfunction()

# Suites are built when OSTRIVEL_SUITES is empty or names them.
function(ostrivel_suite_wanted suite out)
  if(NOT OSTRIVEL_SUITES OR suite IN_LIST OSTRIVEL_SUITES)
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()
