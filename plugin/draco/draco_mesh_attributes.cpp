// The mesh's four attributes, the value check and the encoder settings that
// the direct de-duplication and the library's own share.
#include "draco/draco_mesh_attributes.h"

#include <draco/compression/encode.h>
#include <draco/compression/expert_encode.h>
#include <draco/metadata/geometry_metadata.h>

#include <map>
#include <memory>
#include <string>

#include "draco/draco_value_check.h"

namespace ostrivel {
namespace {

// The value count is floatCount / components, so 9 position floats give 3 values. The buffer is
// then resized to the full float byte count and filled with one write.
int AddFloatAttribute(draco::Mesh& mesh, draco::GeometryAttribute::Type type, int components,
                      const float* values, uint64_t floatCount) {
  draco::GeometryAttribute description;
  // The stride is one packed tuple at offset 0: 12 bytes for positions and normals, 8 for texture
  // coordinates. The values are not normalized.
  description.Init(type, nullptr, static_cast<int8_t>(components), draco::DT_FLOAT32, false,
                   static_cast<int64_t>(sizeof(float) * components), 0);
  const int id = mesh.AddAttribute(description, false,
                                   static_cast<draco::AttributeValueIndex::ValueType>(
                                       floatCount / components));
  draco::DataBuffer* buffer = mesh.attribute(id)->buffer();
  const int64_t bytes = static_cast<int64_t>(floatCount * sizeof(float));
  buffer->Resize(bytes);
  buffer->Write(0, values, bytes);
  return id;
}

// Picks the narrowest type that holds every id below `entries`: 255 entries give DT_UINT8, 256
// give DT_UINT16 and 65536 give DT_UINT32.
draco::DataType IdTypeFor(size_t entries) {
  if (entries < 256) return draco::DT_UINT8;
  if (entries < 65536) return draco::DT_UINT16;
  return draco::DT_UINT32;
}

// The sub-object id attribute: one value per named sub-object, its id at the
// index equal to the id, described by metadata on the attribute.
int AddSubObjectAttribute(draco::Mesh& mesh, const std::map<std::string, int>& names) {
  // The type is sized by the count of names, so every id must lie below names.size().
  // AddMeshAttributes passes one name with id 0, which gives DT_UINT8 and one byte per value.
  const draco::DataType type = IdTypeFor(names.size());
  const int size = draco::DataTypeLength(type);
  draco::GeometryAttribute description;
  description.Init(draco::GeometryAttribute::GENERIC, nullptr, 1, type, false, size, 0);
  const int id = mesh.AddAttribute(
      description, false, static_cast<draco::AttributeValueIndex::ValueType>(names.size()));
  draco::PointAttribute* attribute = mesh.attribute(id);
  // Each id is written through a local of the attribute's own width, so that exactly
  // DataTypeLength bytes are copied. The value index is the id itself.
  for (const auto& [name, value] : names) {
    const uint32_t wide = static_cast<uint32_t>(value);
    const uint16_t half = static_cast<uint16_t>(value);
    const uint8_t narrow = static_cast<uint8_t>(value);
    const void* bytes = type == draco::DT_UINT8    ? static_cast<const void*>(&narrow)
                        : type == draco::DT_UINT16 ? static_cast<const void*>(&half)
                                                   : static_cast<const void*>(&wide);
    attribute->SetAttributeValue(draco::AttributeValueIndex(value), bytes);
  }

  // The metadata names the attribute with kSubObjectAttributeName and maps every sub-object name
  // to its id, so a reader can find the attribute and read the ids back.
  auto metadata = std::make_unique<draco::AttributeMetadata>();
  metadata->AddEntryString("name", kSubObjectAttributeName);
  for (const auto& [name, value] : names) metadata->AddEntryInt(name, value);
  mesh.AddAttributeMetadata(id, std::move(metadata));
  return id;
}

}  // namespace

// The attributes are added in this fixed order, so on a fresh mesh the returned ids are 0, 1, 2
// and 3.
MeshAttributeIds AddMeshAttributes(draco::Mesh& mesh, const TriangleArrays& values) {
  MeshAttributeIds ids;
  ids.positions = AddFloatAttribute(mesh, draco::GeometryAttribute::POSITION, 3, values.vertices,
                                    values.vertexFloatCount);
  ids.normals = AddFloatAttribute(mesh, draco::GeometryAttribute::NORMAL, 3, values.normals,
                                  values.normalFloatCount);
  ids.uvs = AddFloatAttribute(mesh, draco::GeometryAttribute::TEX_COORD, 2, values.uvs,
                              values.uvFloatCount);
  // There is one sub-object only: kMeshComponentName with id 0.
  const std::map<std::string, int> subObjects{{kMeshComponentName, 0}};
  ids.subObject = AddSubObjectAttribute(mesh, subObjects);
  return ids;
}

// Each array is checked with its own tuple width, and && stops at the first array that fails.
bool DracoCanQuantizeValues(const TriangleArrays& source) {
  return DracoCanQuantize(source.vertices, source.vertexFloatCount, 3) &&
         DracoCanQuantize(source.normals, source.normalFloatCount, 3) &&
         DracoCanQuantize(source.uvs, source.uvFloatCount, 2);
}

bool EncodeDracoMesh(const draco::Mesh& mesh, draco::EncoderBuffer& out) {
  draco::Encoder encoder;
  // Positions, texture coordinates and normals get 16 bits each, and the generic sub-object ids
  // get 8.
  encoder.SetAttributeQuantization(draco::GeometryAttribute::POSITION, kPositionQuantizationBits);
  encoder.SetAttributeQuantization(draco::GeometryAttribute::TEX_COORD, kTexCoordQuantizationBits);
  encoder.SetAttributeQuantization(draco::GeometryAttribute::NORMAL, kNormalQuantizationBits);
  encoder.SetAttributeQuantization(draco::GeometryAttribute::GENERIC, kGenericQuantizationBits);
  encoder.SetSpeedOptions(kDracoEncodingSpeed, kDracoDecodingSpeed);
  // The expert encoder is given options derived from the plain encoder's settings for this mesh,
  // so each attribute gets the bits set for its type.
  draco::ExpertEncoder expert(mesh);
  expert.Reset(encoder.CreateExpertEncoderOptions(mesh));
  // On failure the whole buffer is cleared, including anything appended before, so the caller sees
  // false together with an empty buffer.
  if (!expert.EncodeToBuffer(&out).ok()) {
    out.Clear();
    return false;
  }
  // A success that wrote no bytes still counts as a failure.
  return out.size() > 0;
}

}  // namespace ostrivel
