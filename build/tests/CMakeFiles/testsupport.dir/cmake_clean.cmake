file(REMOVE_RECURSE
  "CMakeFiles/testsupport.dir/support/bpy_tree.cpp.o"
  "CMakeFiles/testsupport.dir/support/bpy_tree.cpp.o.d"
  "CMakeFiles/testsupport.dir/support/service_stand_in.cpp.o"
  "CMakeFiles/testsupport.dir/support/service_stand_in.cpp.o.d"
  "CMakeFiles/testsupport.dir/support/test_ca.cpp.o"
  "CMakeFiles/testsupport.dir/support/test_ca.cpp.o.d"
  "libtestsupport.a"
  "libtestsupport.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/testsupport.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
