
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/common/graphql_document.cpp" "common/CMakeFiles/ostrivel_common_requests.dir/graphql_document.cpp.o" "gcc" "common/CMakeFiles/ostrivel_common_requests.dir/graphql_document.cpp.o.d"
  "/work/main/common/graphql_requests.cpp" "common/CMakeFiles/ostrivel_common_requests.dir/graphql_requests.cpp.o" "gcc" "common/CMakeFiles/ostrivel_common_requests.dir/graphql_requests.cpp.o.d"
  "/work/main/common/render_requests.cpp" "common/CMakeFiles/ostrivel_common_requests.dir/render_requests.cpp.o" "gcc" "common/CMakeFiles/ostrivel_common_requests.dir/render_requests.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
