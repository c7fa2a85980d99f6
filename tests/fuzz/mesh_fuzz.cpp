// Fuzzes the mesh path from flat triangle arrays to Draco bytes: any floats
// (NaN, infinities, huge spreads), any triangle shapes, indices within range.
// The direct merge must give what the library's own merge gives, byte for byte.
#include <draco/core/encoder_buffer.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "draco_library_mesh.h"
#include "draco_mesh_encoder.h"

namespace {

// Takes bytes off the front of the input; zeros once it runs out.
struct Bytes {
  const uint8_t* data;
  size_t size;
  template <class T>
  T Take() {
    T value{};
    const size_t n = size < sizeof(T) ? size : sizeof(T);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
  }
};

std::vector<float> Floats(Bytes& in, size_t count) {
  std::vector<float> values(count);
  for (auto& v : values) v = in.Take<float>();
  return values;
}

std::vector<int> Indices(Bytes& in, size_t count, size_t tuples) {
  std::vector<int> indices(count);
  for (auto& i : indices) i = static_cast<int>(in.Take<uint8_t>() % tuples);
  return indices;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in{data, size};
  const size_t triangles = 1 + in.Take<uint8_t>() % 32;
  const size_t points = 1 + in.Take<uint8_t>() % 32;
  const size_t uvPoints = 1 + in.Take<uint8_t>() % 32;
  const auto vertices = Floats(in, points * 3);
  const auto normals = Floats(in, triangles * 3);
  const auto uvs = Floats(in, uvPoints * 2);
  const auto vertexIndices = Indices(in, triangles * 3, points);
  const auto uvIndices = Indices(in, triangles * 3, uvPoints);
  std::vector<int> normalIndices(triangles * 3);
  for (size_t i = 0; i < normalIndices.size(); ++i) normalIndices[i] = static_cast<int>(i / 3);

  TriangleArrays mesh;
  mesh.vertices = vertices.data();
  mesh.vertexFloatCount = vertices.size();
  mesh.normals = normals.data();
  mesh.normalFloatCount = normals.size();
  mesh.uvs = uvs.data();
  mesh.uvFloatCount = uvs.size();
  mesh.vertexIndices = vertexIndices.data();
  mesh.normalIndices = normalIndices.data();
  mesh.uvIndices = uvIndices.data();
  mesh.indexCount = vertexIndices.size();
  draco::EncoderBuffer out, reference;
  const bool encoded = EncodeTrianglesToDraco(mesh, out);
  const bool referenceEncoded = scenetest::EncodeByLibrary(mesh, reference);
  if (encoded != referenceEncoded || out.size() != reference.size() ||
      (out.size() != 0 && std::memcmp(out.data(), reference.data(), out.size()) != 0)) {
    __builtin_trap();
  }
  return 0;
}
