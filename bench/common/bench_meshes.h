#pragma once
// Model-like meshes of the benchmarks, put into the stand-in scene: a wavy
// grid (smooth, every face normal its own), and a ridged grid with sharp
// creases and texture seams (flat strips share face normals, seams and
// creases split corners).
#include <string>

namespace benchmesh {

enum class Shape { kWavy, kRidged };

const char* ShapeName(Shape shape);
// Parses "wavy" or "ridged"; false for anything else.
bool ParseShape(const std::string& text, Shape& shape);

// A node of about `triangles` triangles (two per quad of a near-square grid);
// `seed` moves and reshapes it, so nodes of different seeds differ in every
// array. Exits the program when the stand-in refuses the mesh.
unsigned int AddGridNode(Shape shape, int triangles, int seed, const std::string& name);
// The same with an exact grid of columns x rows quads.
unsigned int AddGridNode(Shape shape, int columns, int rows, int seed, const std::string& name);

}  // namespace benchmesh
