
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/tests/common/common_exports_test.cpp" "tests/common/CMakeFiles/common_exports_test.dir/common_exports_test.cpp.o" "gcc" "tests/common/CMakeFiles/common_exports_test.dir/common_exports_test.cpp.o.d"
  "/work/main/tests/common/common_fixture.cpp" "tests/common/CMakeFiles/common_exports_test.dir/common_fixture.cpp.o" "gcc" "tests/common/CMakeFiles/common_exports_test.dir/common_fixture.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/build/tests/CMakeFiles/testsupport.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
