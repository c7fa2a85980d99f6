# cmake -DROOT=<folder> -DMODE=empty|check -P test_tmp_root.cmake
# empty: the folder exists and holds nothing; check: fails, naming what the
# tests left in it.
if(MODE STREQUAL "empty")
  file(REMOVE_RECURSE ${ROOT})
  file(MAKE_DIRECTORY ${ROOT})
elseif(MODE STREQUAL "check")
  file(GLOB left LIST_DIRECTORIES true RELATIVE ${ROOT} ${ROOT}/* ${ROOT}/.*)
  if(left)
    list(JOIN left "\n  " names)
    message(FATAL_ERROR "tests left files in ${ROOT}:\n  ${names}")
  endif()
else()
  message(FATAL_ERROR "MODE must be empty or check")
endif()
