file(REMOVE_RECURSE
  "../bin/ostrivel_common.pdb"
  "../bin/ostrivel_common.so"
  "CMakeFiles/ostrivel_common.dir/exports.cpp.o"
  "CMakeFiles/ostrivel_common.dir/exports.cpp.o.d"
  "CMakeFiles/ostrivel_common.dir/library_module.cpp.o"
  "CMakeFiles/ostrivel_common.dir/library_module.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/ostrivel_common.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
