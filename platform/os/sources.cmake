# Source lists of platform/os, read by its CMakeLists.txt and by the fuzz build (tests/fuzz).
set(OSTRIVEL_OS_SOURCES settings.cpp text.cpp module_path.cpp url_opener.cpp regular_file.cpp
  secret_file.cpp huge_page_memory.cpp deadline.cpp)
set(OSTRIVEL_TLS_SOURCES server_name.cpp)
set(OSTRIVEL_HTTPS_SOURCES https_client.cpp)
list(TRANSFORM OSTRIVEL_OS_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
list(TRANSFORM OSTRIVEL_TLS_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
list(TRANSFORM OSTRIVEL_HTTPS_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
