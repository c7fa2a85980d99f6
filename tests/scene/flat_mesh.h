/*
 * Holds a test's mesh as owned float and index vectors. View lends raw pointers into those vectors
 * as TriangleArrays, so a view stays valid only while the FlatMesh lives and its vectors are not
 * resized. Copy goes the other way and copies borrowed arrays into new vectors. Triangle appends
 * one face's indices to all three index lists, keeping them the same length.
 */
#pragma once
// Triangle arrays owned by a test, viewed as the Draco encoder takes them.
#include <initializer_list>
#include <string>
#include <vector>

#include "draco/draco_mesh_encoder.h"

namespace scenetest {

struct FlatMesh {
  std::string name;
  std::vector<float> vertices, normals, uvs;
  std::vector<int> vertexIndices, normalIndices, uvIndices;

  ostrivel::TriangleArrays View() const {
    ostrivel::TriangleArrays v;
    v.vertices = vertices.data();
    v.vertexFloatCount = vertices.size();
    v.normals = normals.data();
    v.normalFloatCount = normals.size();
    v.uvs = uvs.data();
    v.uvFloatCount = uvs.size();
    v.vertexIndices = vertexIndices.data();
    v.normalIndices = normalIndices.data();
    v.uvIndices = uvIndices.data();
    // Only vertexIndices sets indexCount, so the normal and texture index lists must be at least
    // as long; Triangle keeps all three equal.
    v.indexCount = vertexIndices.size();
    return v;
  }

  // Appends one triangle's three vertex, normal and texture indices.
  void Triangle(std::initializer_list<int> v, std::initializer_list<int> n,
                std::initializer_list<int> u) {
    vertexIndices.insert(vertexIndices.end(), v);
    normalIndices.insert(normalIndices.end(), n);
    uvIndices.insert(uvIndices.end(), u);
  }

  // A copy of borrowed arrays.
  static FlatMesh Copy(std::string name, const ostrivel::TriangleArrays& a) {
    FlatMesh m{std::move(name)};
    m.vertices.assign(a.vertices, a.vertices + a.vertexFloatCount);
    m.normals.assign(a.normals, a.normals + a.normalFloatCount);
    m.uvs.assign(a.uvs, a.uvs + a.uvFloatCount);
    m.vertexIndices.assign(a.vertexIndices, a.vertexIndices + a.indexCount);
    // All three index arrays are read with the one indexCount taken from the source.
    m.normalIndices.assign(a.normalIndices, a.normalIndices + a.indexCount);
    m.uvIndices.assign(a.uvIndices, a.uvIndices + a.indexCount);
    return m;
  }
};

}  // namespace scenetest
