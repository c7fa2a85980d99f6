
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/platform/os/module_path.cpp" "platform/os/CMakeFiles/ostrivel_os.dir/module_path.cpp.o" "gcc" "platform/os/CMakeFiles/ostrivel_os.dir/module_path.cpp.o.d"
  "/work/main/platform/os/settings.cpp" "platform/os/CMakeFiles/ostrivel_os.dir/settings.cpp.o" "gcc" "platform/os/CMakeFiles/ostrivel_os.dir/settings.cpp.o.d"
  "/work/main/platform/os/text.cpp" "platform/os/CMakeFiles/ostrivel_os.dir/text.cpp.o" "gcc" "platform/os/CMakeFiles/ostrivel_os.dir/text.cpp.o.d"
  "/work/main/platform/os/url_opener.cpp" "platform/os/CMakeFiles/ostrivel_os.dir/url_opener.cpp.o" "gcc" "platform/os/CMakeFiles/ostrivel_os.dir/url_opener.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
