# The mesh path from triangle arrays to Draco bytes, part of the 2023 build's scene sources
# (CMakeLists.txt here) and taken alone by the fuzz build (tests/fuzz).
set(SCENE_DRACO_SOURCES draco_mesh_encoder.cpp draco_value_check.cpp deduplicated_draco_mesh.cpp)
list(TRANSFORM SCENE_DRACO_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
