#pragma once
// The triangle data of a mesh collider: vertices with normals, triangles, the horizontal
// quadrants each triangle reaches into, the extents and a bounding-volume tree of the faces.
#include <cstdint>
#include <vector>

#include "core/Vector.h"
#include "physics/FaceTree.h"

namespace Gedankenexperiment {

struct MeshVertex {
    SD::Vec3 position;
    SD::Vec3 normal;  // unit; the mesh test moves the corner along it by the buffer thickness
};

struct MeshTriangle {
    uint32_t index[3];
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<MeshTriangle> triangles;
    // One per triangle: bit q set when a corner lies strictly inside quadrant q of (x < 0, z > 0),
    // (x > 0, z > 0), (x < 0, z < 0), (x > 0, z < 0); a triangle can be in several. A quadrant's
    // list is its triangles in ascending order, as the tests that walk one take them from the
    // face tree.
    std::vector<uint8_t> quadrantBits;
    SD::Vec3 extents;  // the largest absolute x, y and z over the vertices
    FaceTree faces;

    // Marks the triangles' quadrants and builds the face tree from vertices and triangles.
    void Finish();
};

// Within this distance on every axis two vertices are one.
constexpr float kWeldTolerance = 0.0001f;

// Merges every vertex into the first earlier one within the tolerance on every axis: in each
// triangle that uses the later vertex, its first corner that does is moved to the earlier one.
// Returns how many vertices were merged.
size_t WeldVertices(const std::vector<SD::Vec3>& positions, std::vector<MeshTriangle>& triangles);

// Each vertex's normal: the unit sum of the distinct unit normals of the triangles that use it
// (zero for a vertex no triangle with area uses).
std::vector<SD::Vec3> VertexNormals(const std::vector<SD::Vec3>& positions, const std::vector<MeshTriangle>& triangles);

}  // namespace Gedankenexperiment
