file(REMOVE_RECURSE
  "../../bin/libwinhost.pdb"
  "../../bin/libwinhost.so"
  "CMakeFiles/winhost.dir/winhost.cpp.o"
  "CMakeFiles/winhost.dir/winhost.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/winhost.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
