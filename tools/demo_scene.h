#pragma once
// Synthetic scenes in the 3ds Max stand-in for the demo and benchmarks.
#include <vector>

struct DemoScene {
  std::vector<unsigned int> meshNodes;  // every node that becomes a mesh
  unsigned int multiMaterialNode = 0;   // three material slots, two used
  unsigned int sharedA = 0, sharedB = 0;  // two nodes with one geometry
  unsigned int shapeNode = 0;           // cannot become a mesh
};

// `nodes` mesh nodes (at least 3) of about `triangles` triangles each, plus
// one shape node.
DemoScene BuildDemoScene(int nodes, int triangles);
