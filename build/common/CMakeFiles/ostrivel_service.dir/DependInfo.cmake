
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/common/http_exchange.cpp" "common/CMakeFiles/ostrivel_service.dir/http_exchange.cpp.o" "gcc" "common/CMakeFiles/ostrivel_service.dir/http_exchange.cpp.o.d"
  "/work/main/common/service_host.cpp" "common/CMakeFiles/ostrivel_service.dir/service_host.cpp.o" "gcc" "common/CMakeFiles/ostrivel_service.dir/service_host.cpp.o.d"
  "/work/main/common/session_cookie.cpp" "common/CMakeFiles/ostrivel_service.dir/session_cookie.cpp.o" "gcc" "common/CMakeFiles/ostrivel_service.dir/session_cookie.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
