file(REMOVE_RECURSE
  "CMakeFiles/ostrivel_os.dir/module_path.cpp.o"
  "CMakeFiles/ostrivel_os.dir/module_path.cpp.o.d"
  "CMakeFiles/ostrivel_os.dir/settings.cpp.o"
  "CMakeFiles/ostrivel_os.dir/settings.cpp.o.d"
  "CMakeFiles/ostrivel_os.dir/text.cpp.o"
  "CMakeFiles/ostrivel_os.dir/text.cpp.o.d"
  "CMakeFiles/ostrivel_os.dir/url_opener.cpp.o"
  "CMakeFiles/ostrivel_os.dir/url_opener.cpp.o.d"
  "libostrivel_os.a"
  "libostrivel_os.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/ostrivel_os.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
