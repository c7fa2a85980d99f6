# ostrivel_compile_without(<target> <library target> <folder>): <target> compiles as if the
# library's headers under <folder>/ were not installed. Each of them is shadowed, ahead of the
# system folders, by a header that stops the compile, so an include of any of them from the
# target's sources (or from a header they include) fails the build at once.
function(ostrivel_compile_without target library folder)
  set(mirror ${CMAKE_BINARY_DIR}/without/${folder})
  get_target_property(roots ${library} INTERFACE_INCLUDE_DIRECTORIES)
  foreach(root IN LISTS roots)
    file(GLOB_RECURSE headers RELATIVE ${root} ${root}/${folder}/*)
    foreach(header IN LISTS headers)
      if(NOT EXISTS ${mirror}/${header})
        file(WRITE ${mirror}/${header}
          "#error \"${header}: this target compiles without the headers of ${folder}/\"\n")
      endif()
    endforeach()
  endforeach()
  target_include_directories(${target} BEFORE PRIVATE ${mirror})
endfunction()
