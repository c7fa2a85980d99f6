
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/tests/support/bpy_tree.cpp" "tests/CMakeFiles/testsupport.dir/support/bpy_tree.cpp.o" "gcc" "tests/CMakeFiles/testsupport.dir/support/bpy_tree.cpp.o.d"
  "/work/main/tests/support/service_stand_in.cpp" "tests/CMakeFiles/testsupport.dir/support/service_stand_in.cpp.o" "gcc" "tests/CMakeFiles/testsupport.dir/support/service_stand_in.cpp.o.d"
  "/work/main/tests/support/test_ca.cpp" "tests/CMakeFiles/testsupport.dir/support/test_ca.cpp.o" "gcc" "tests/CMakeFiles/testsupport.dir/support/test_ca.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
