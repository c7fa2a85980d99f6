# The mesh path from triangle arrays to Draco bytes: this folder's library (CMakeLists.txt here)
# and the fuzz build (tests/fuzz) take this one list.
set(DRACO_SOURCES draco_mesh_encoder.cpp draco_mesh_attributes.cpp draco_value_check.cpp
  deduplicated_draco_mesh.cpp)
list(TRANSFORM DRACO_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
