file(REMOVE_RECURSE
  "CMakeFiles/ostrivel_service.dir/http_exchange.cpp.o"
  "CMakeFiles/ostrivel_service.dir/http_exchange.cpp.o.d"
  "CMakeFiles/ostrivel_service.dir/service_host.cpp.o"
  "CMakeFiles/ostrivel_service.dir/service_host.cpp.o.d"
  "CMakeFiles/ostrivel_service.dir/session_cookie.cpp.o"
  "CMakeFiles/ostrivel_service.dir/session_cookie.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/ostrivel_service.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
