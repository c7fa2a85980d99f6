// Fuzzes the mesh path from flat triangle arrays to Draco bytes: any floats
// (NaN, infinities, huge spreads), any triangle shapes, indices within range.
// The direct merge must give what the library's own merge gives, byte for byte.
#include <draco/core/encoder_buffer.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "draco/draco_mesh_encoder.h"
#include "draco_library_mesh.h"
#include "flat_mesh.h"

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
  scenetest::FlatMesh mesh;
  mesh.vertices = Floats(in, points * 3);
  mesh.normals = Floats(in, triangles * 3);
  mesh.uvs = Floats(in, uvPoints * 2);
  mesh.vertexIndices = Indices(in, triangles * 3, points);
  mesh.uvIndices = Indices(in, triangles * 3, uvPoints);
  mesh.normalIndices.resize(triangles * 3);
  for (size_t i = 0; i < mesh.normalIndices.size(); ++i) mesh.normalIndices[i] = static_cast<int>(i / 3);

  const ostrivel::TriangleArrays arrays = mesh.View();
  draco::EncoderBuffer out, reference;
  const bool encoded = ostrivel::EncodeTrianglesToDraco(arrays, out);
  const bool referenceEncoded = scenetest::EncodeByLibrary(arrays, reference);
  if (encoded != referenceEncoded || out.size() != reference.size() ||
      (out.size() != 0 && std::memcmp(out.data(), reference.data(), out.size()) != 0)) {
    __builtin_trap();
  }
  return 0;
}
