# Python tests of the deliverables through ctypes, also under AddressSanitizer.
#
# ostrivel_python_test(<suite> <script> [NAME <test>] [ARGS <arg>...]): runs the script with the
# build's bin folder as its first argument, then ARGS; the test is <suite>.python_exports unless
# NAME says otherwise. The interpreter is not instrumented: under AddressSanitizer it gets the
# sanitizer runtimes preloaded, and the leak check passes over the blocks that the interpreter's
# own allocator keeps at exit (tests/python_leaks.supp). The ThreadSanitizer pass runs the C++
# suites of the threaded code only.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# The interpreter itself, not a launcher script that would run other programs with the preload.
execute_process(COMMAND ${Python3_EXECUTABLE} -c "import sys; print(sys.executable)"
  OUTPUT_VARIABLE OSTRIVEL_PYTHON OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(OSTRIVEL_SANITIZE MATCHES "address")
  set(OSTRIVEL_PYTHON_PRELOAD "")
  foreach(runtime asan ubsan)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=lib${runtime}.so
      OUTPUT_VARIABLE file OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${file}")
      list(APPEND OSTRIVEL_PYTHON_PRELOAD ${file})  # ASan's runtime first, as it must be
    endif()
  endforeach()
  list(JOIN OSTRIVEL_PYTHON_PRELOAD ":" OSTRIVEL_PYTHON_PRELOAD)
endif()
function(ostrivel_python_test suite script)
  ostrivel_suite_wanted(${suite} wanted)
  if(NOT wanted OR OSTRIVEL_SANITIZE MATCHES "thread")
    return()
  endif()
  cmake_parse_arguments(P "" "NAME" "ARGS" ${ARGN})
  if(NOT P_NAME)
    set(P_NAME ${suite}.python_exports)
  endif()
  get_filename_component(script ${script} ABSOLUTE)
  add_test(NAME ${P_NAME} COMMAND ${OSTRIVEL_PYTHON} ${script} ${OSTRIVEL_BIN} ${P_ARGS})
  ostrivel_test_properties(${P_NAME} PROPERTIES LABELS ${suite} TIMEOUT 300)
  if(OSTRIVEL_SANITIZE MATCHES "address")
    set_property(TEST ${P_NAME} APPEND PROPERTY ENVIRONMENT "LD_PRELOAD=${OSTRIVEL_PYTHON_PRELOAD}"
      "ASAN_OPTIONS=detect_leaks=1"
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/python_leaks.supp:print_suppressions=0")
  endif()
endfunction()
