/*
 * Turns raw triangle lists into a mesh collider's working data. WeldVertices buckets every vertex
 * in a hash grid of tolerance-wide cells, so each vertex is compared only with the 27 cells around
 * its own, and rewrites triangle corners to the vertex that survives. VertexNormals then sums the
 * distinct face directions at each vertex. Finish runs once vertices and triangles are final: it
 * tags each triangle's horizontal quadrants and builds the face tree from both.
 */
#include "physics/MeshData.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace Gedankenexperiment {
namespace {

// Grid cells one tolerance wide: two vertices within the tolerance lie in the same or
// neighbouring cells.
struct CellKey {
    int64_t x, y, z;
    bool operator==(const CellKey& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct CellHash {
    // Mixes the three cell indices into one hash. Equal keys always hash alike, and keys that
    // collide are told apart by operator==.
    size_t operator()(const CellKey& k) const {
        uint64_t h = static_cast<uint64_t>(k.x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint64_t>(k.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= static_cast<uint64_t>(k.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return static_cast<size_t>(h);
    }
};

int64_t CellOf(float v) {
    // With the tolerance of 0.0001, x = 0.00005 falls in cell 0 and x = 0.00014 in cell 1. Two
    // values at most one tolerance apart therefore differ by at most one cell.
    const double cell = std::floor(static_cast<double>(v) / kWeldTolerance);
    // The clamp keeps the cast inside int64_t and leaves room for the neighbour offsets of ±1
    // added in WeldVertices.
    const double limit = 4.0e18;
    return static_cast<int64_t>(cell < -limit ? -limit : cell > limit ? limit : cell);
}

bool Within(const SD::Vec3& a, const SD::Vec3& b) {
    return std::fabs(a.x - b.x) <= kWeldTolerance && std::fabs(a.y - b.y) <= kWeldTolerance &&
           std::fabs(a.z - b.z) <= kWeldTolerance;
}

bool StrictlyInside(const SD::Vec3& p, int quadrant) {
    // Quadrants 0 and 2 take x < 0, and quadrants 0 and 1 take z > 0. A corner with x or z exactly
    // 0 sets no bit.
    const bool left = quadrant == 0 || quadrant == 2;
    const bool front = quadrant == 0 || quadrant == 1;
    return (left ? p.x < 0.0f : p.x > 0.0f) && (front ? p.z > 0.0f : p.z < 0.0f);
}

}  // namespace

void MeshData::Finish() {
    quadrantBits.assign(triangles.size(), 0);
    for (uint32_t t = 0; t < triangles.size(); ++t)
        for (int q = 0; q < 4; ++q)
            for (uint32_t corner : triangles[t].index)
                if (StrictlyInside(vertices[corner].position, q)) quadrantBits[t] |= static_cast<uint8_t>(1u << q);
    faces.Build(vertices, triangles);
}

size_t WeldVertices(const std::vector<SD::Vec3>& positions, std::vector<MeshTriangle>& triangles) {
    const size_t count = positions.size();
    // The triangles that name each vertex: only they can name it when it is merged, since
    // corners only ever move to an earlier vertex.
    std::vector<std::vector<uint32_t>> users(count);
    for (uint32_t t = 0; t < triangles.size(); ++t) {
        const uint32_t* idx = triangles[t].index;
        for (int c = 0; c < 3; ++c) {
            if (idx[c] >= count) continue;
            // A triangle that names a vertex twice is listed once for it, so the merge below moves
            // only its first such corner.
            if ((c > 0 && idx[c] == idx[0]) || (c > 1 && idx[c] == idx[1])) continue;
            users[idx[c]].push_back(t);
        }
    }
    std::unordered_map<CellKey, std::vector<uint32_t>, CellHash> grid;
    grid.reserve(count);
    for (uint32_t v = 0; v < count; ++v) {
        const SD::Vec3& p = positions[v];
        grid[{CellOf(p.x), CellOf(p.y), CellOf(p.z)}].push_back(v);
    }
    std::vector<bool> merged(count, false);
    size_t mergedCount = 0;
    std::vector<uint32_t> near;
    // Vertices are visited in index order, and a merged vertex is never a target. Each later
    // vertex within the tolerance of an unmerged vertex i therefore moves to i, not to a vertex
    // that was itself merged away.
    for (uint32_t i = 0; i < count; ++i) {
        if (merged[i]) continue;
        const SD::Vec3& p = positions[i];
        const CellKey key{CellOf(p.x), CellOf(p.y), CellOf(p.z)};
        near.clear();
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    auto found = grid.find({key.x + dx, key.y + dy, key.z + dz});
                    if (found == grid.end()) continue;
                    for (uint32_t j : found->second)
                        if (j > i && Within(p, positions[j])) near.push_back(j);
                }
        for (uint32_t j : near) {
            if (!merged[j]) ++mergedCount;
            merged[j] = true;
            for (uint32_t t : users[j]) {
                for (uint32_t& corner : triangles[t].index) {
                    if (corner == j) {
                        corner = i;
                        break;
                    }
                }
            }
        }
    }
    return mergedCount;
}

std::vector<SD::Vec3> VertexNormals(const std::vector<SD::Vec3>& positions,
                                    const std::vector<MeshTriangle>& triangles) {
    std::vector<SD::Vec3> sums(positions.size());
    std::vector<std::vector<SD::Vec3>> added(positions.size());
    for (const MeshTriangle& t : triangles) {
        const SD::Vec3& c0 = positions[t.index[0]];
        // Precondition: every index is below positions.size(). The cross product of two edges is
        // perpendicular to the triangle, and its sign follows the corner order.
        const SD::Vec3 cross = (positions[t.index[1]] - c0).Cross(positions[t.index[2]] - c0);
        const float length = cross.Length();
        if (!(length > 0.0f) || !std::isfinite(length)) continue;  // no area, no direction
        const SD::Vec3 face = cross * (1.0f / length);
        for (uint32_t corner : t.index) {
            bool seen = false;
            // Unit normals whose squared difference is below 1e-8 count once per vertex, so a flat
            // face split into several triangles adds its direction once. For example, a cube
            // corner used by six triangles of three faces sums three normals, along the diagonal
            // between those faces.
            for (const SD::Vec3& n : added[corner]) seen = seen || (n - face).LengthSq() < 1e-8f;
            if (seen) continue;
            added[corner].push_back(face);
            sums[corner] += face;
        }
    }
    for (SD::Vec3& n : sums) {
        const float length = n.Length();
        // A vertex with no contributing face, or whose normals cancel to zero length, gets the
        // zero vector.
        n = length > 0.0f ? n * (1.0f / length) : SD::Vec3();
    }
    return sums;
}

}  // namespace Gedankenexperiment
