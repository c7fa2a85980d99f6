# CMake generated Testfile for 
# Source directory: /work/main/tests
# Build directory: /work/main/build/tests
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
add_test([=[exports.ostrivel_common]=] "/work/main/tests/check_exports.sh" "/work/main/build/bin/ostrivel_common.so" "/work/main/common/exports.txt")
set_tests_properties([=[exports.ostrivel_common]=] PROPERTIES  LABELS "exports" _BACKTRACE_TRIPLES "/work/main/tests/CMakeLists.txt;36;add_test;/work/main/tests/CMakeLists.txt;40;ostrivel_exports_check;/work/main/tests/CMakeLists.txt;0;")
subdirs("common")
