file(REMOVE_RECURSE
  "../service_unit_test"
  "../service_unit_test.pdb"
  "CMakeFiles/service_unit_test.dir/service_unit_test.cpp.o"
  "CMakeFiles/service_unit_test.dir/service_unit_test.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/service_unit_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
