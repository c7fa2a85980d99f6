file(REMOVE_RECURSE
  "../common_exports_test"
  "../common_exports_test.pdb"
  "CMakeFiles/common_exports_test.dir/common_exports_test.cpp.o"
  "CMakeFiles/common_exports_test.dir/common_exports_test.cpp.o.d"
  "CMakeFiles/common_exports_test.dir/common_fixture.cpp.o"
  "CMakeFiles/common_exports_test.dir/common_fixture.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/common_exports_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
