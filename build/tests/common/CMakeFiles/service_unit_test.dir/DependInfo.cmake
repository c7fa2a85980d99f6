
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/tests/common/service_unit_test.cpp" "tests/common/CMakeFiles/service_unit_test.dir/service_unit_test.cpp.o" "gcc" "tests/common/CMakeFiles/service_unit_test.dir/service_unit_test.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/build/tests/CMakeFiles/testsupport.dir/DependInfo.cmake"
  "/work/main/build/platform/os/CMakeFiles/ostrivel_os.dir/DependInfo.cmake"
  "/work/main/build/platform/win/CMakeFiles/winhost.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
