file(REMOVE_RECURSE
  "CMakeFiles/ostrivel_common_requests.dir/graphql_document.cpp.o"
  "CMakeFiles/ostrivel_common_requests.dir/graphql_document.cpp.o.d"
  "CMakeFiles/ostrivel_common_requests.dir/graphql_requests.cpp.o"
  "CMakeFiles/ostrivel_common_requests.dir/graphql_requests.cpp.o.d"
  "CMakeFiles/ostrivel_common_requests.dir/render_requests.cpp.o"
  "CMakeFiles/ostrivel_common_requests.dir/render_requests.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/ostrivel_common_requests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
