# Source lists of the service sources, read by common/CMakeLists.txt and by the fuzz build
# (tests/fuzz), which takes the readers alone.
# The readers of outside input and what they call: the cookie file and its place, secret
# redaction, the request builder, the service's reply readers.
set(OSTRIVEL_READER_SOURCES session_cookie.cpp cookie_file_path.cpp secret_redaction.cpp
  http_exchange.cpp reply_readers.cpp)
# The service sources shared by ostrivel_common and the 2023 plug-in library.
set(OSTRIVEL_SERVICE_SOURCES ${OSTRIVEL_READER_SOURCES} cos_upload.cpp object_queries.cpp
  service_host.cpp sts_requests.cpp)
list(TRANSFORM OSTRIVEL_READER_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
list(TRANSFORM OSTRIVEL_SERVICE_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
