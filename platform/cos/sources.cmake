# Source lists of the object-storage kit stand-in, read by its CMakeLists.txt and by the fuzz
# build (tests/fuzz), which takes the store's XML error reader alone.
set(COSKIT_ERROR_SOURCES error_reply.cpp)
set(COSKIT_SOURCES cos_api.cpp cos_sign.cpp cos_tls.cpp ${COSKIT_ERROR_SOURCES})
list(TRANSFORM COSKIT_ERROR_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
list(TRANSFORM COSKIT_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
