# One temporary folder for every test of this build: each test runs with TMPDIR
# set to it; a first test empties it and a last one fails when a test of the
# run left anything there. Leftovers stay for a look until the next run.
set(OSTRIVEL_TEST_TMP ${CMAKE_BINARY_DIR}/test-tmp)

add_test(NAME test_tmp.emptied
  COMMAND ${CMAKE_COMMAND} -DROOT=${OSTRIVEL_TEST_TMP} -DMODE=empty
    -P ${CMAKE_CURRENT_LIST_DIR}/test_tmp_root.cmake)
add_test(NAME test_tmp.left_empty
  COMMAND ${CMAKE_COMMAND} -DROOT=${OSTRIVEL_TEST_TMP} -DMODE=check
    -P ${CMAKE_CURRENT_LIST_DIR}/test_tmp_root.cmake)
set_tests_properties(test_tmp.emptied PROPERTIES FIXTURES_SETUP test_tmp LABELS test_tmp)
set_tests_properties(test_tmp.left_empty PROPERTIES FIXTURES_CLEANUP test_tmp LABELS test_tmp)

# The properties that put a test into the temporary folder, for
# set_tests_properties and gtest_discover_tests.
set(OSTRIVEL_TEST_TMP_PROPERTIES ENVIRONMENT TMPDIR=${OSTRIVEL_TEST_TMP} FIXTURES_REQUIRED test_tmp)

# ostrivel_test_properties(<test> PROPERTIES ...): set_tests_properties with the temporary folder.
function(ostrivel_test_properties test)
  cmake_parse_arguments(P "" "" "PROPERTIES" ${ARGN})
  set_tests_properties(${test} PROPERTIES ${P_PROPERTIES} ${OSTRIVEL_TEST_TMP_PROPERTIES})
endfunction()
