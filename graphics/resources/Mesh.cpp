/*
 * Builds mesh geometry on the CPU and turns it into GPU buffers. Free generator functions fill a
 * MeshGeometry of vertices and 16-bit indices for a grid, a cube pushed onto a sphere, a UV sphere
 * and a cone, and they share GridIndices to triangulate row-major vertex grids. Each primitive
 * class stores its generation parameters and regenerates from them in Load, so it keeps no vertex
 * arrays of its own. Every path ends in BuildBuffers, which checks the 16-bit limit, asks the
 * ResourceManager singleton for a vertex and an index buffer, and recomputes the bounds. Only
 * SetMeshData keeps CPU copies, and those copies are what let Mesh::Load rebuild a plain mesh.
 */
#include "graphics/resources/Mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Logger.h"
#include "graphics/resources/Effect.h"
#include "graphics/resources/ResourceManager.h"

namespace Aperture::Resource {
namespace {

// Every Mesh constructor shares this counter: each new mesh takes the next value as its id, so ids
// count the meshes made, starting at 0.
uint32_t meshCounter = 0;

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

MeshVertexData Vertex(const SD::Vec3& position, const SD::Vec3& normal, float u, float v, const SD::Vec3& tangent,
                      const SD::Vec3& binormal) {
    MeshVertexData out;
    out.position = position;
    out.normal = normal;
    out.u = u;
    out.v = v;
    out.tangent = tangent;
    out.binormal = binormal;
    return out;
}

// Two triangles per cell of a grid whose rows are `width` vertices long.
void GridIndices(std::vector<uint16_t>& indices, uint32_t base, uint32_t width, uint32_t cellsU, uint32_t cellsV) {
    // Row j starts at base + j * width. For a 3-wide grid (2 cells) at base 0, cell (0, 0) gives
    // triangles (0, 1, 3) and (3, 1, 4), so both triangles of a cell share one winding.
    for (uint32_t j = 0; j < cellsV; ++j) {
        for (uint32_t i = 0; i < cellsU; ++i) {
            const auto a = static_cast<uint16_t>(base + j * width);
            const auto b = static_cast<uint16_t>(base + (j + 1) * width);
            indices.insert(indices.end(), {static_cast<uint16_t>(a + i), static_cast<uint16_t>(a + i + 1),
                                           static_cast<uint16_t>(b + i), static_cast<uint16_t>(b + i),
                                           static_cast<uint16_t>(a + i + 1), static_cast<uint16_t>(b + i + 1)});
        }
    }
}

}  // namespace

void GenerateGrid(MeshGeometry& out, uint32_t segmentsU, uint32_t segmentsV, const SD::Vec3& origin,
                  const SD::Vec3& axisA, const SD::Vec3& axisB, const SD::Vec3& normal, bool doubleSided) {
    // base is the count already in out, so several grids can be appended into one geometry (the
    // cube sphere appends six) and their indices still point at their own vertices.
    const auto base = static_cast<uint32_t>(out.vertices.size());
    const uint32_t width = segmentsU + 1;
    // Writes (segmentsU + 1) x (segmentsV + 1) vertices row by row, with u and v running from 0 to
    // 1 and the same frame at every vertex: tangent axisA, binormal axisB. With 2 x 1 segments
    // that is 6 vertices, at u 0, 0.5 and 1.
    for (uint32_t j = 0; j <= segmentsV; ++j) {
        const float v = static_cast<float>(j) * (1.0f / static_cast<float>(segmentsV));
        for (uint32_t i = 0; i <= segmentsU; ++i) {
            const float u = static_cast<float>(i) * (1.0f / static_cast<float>(segmentsU));
            out.vertices.push_back(Vertex(origin + axisA * u + axisB * v, normal, u, v, axisA, axisB));
        }
    }
    if (doubleSided) {
        for (uint32_t j = 0; j <= segmentsV; ++j) {
            // Each row is copied right to left, so the same GridIndices pattern over the copies
            // runs the other way round the positions and faces the other side; normal, tangent and
            // binormal are negated to match, while u and v are kept.
            for (uint32_t i = width; i-- > 0;) {
                MeshVertexData back = out.vertices[base + j * width + i];
                back.normal = -back.normal;
                back.tangent = -back.tangent;
                back.binormal = -back.binormal;
                out.vertices.push_back(back);
            }
        }
    }
    GridIndices(out.indices, base, width, segmentsU, segmentsV);
    // The mirrored block starts right after the width * (segmentsV + 1) front vertices.
    if (doubleSided) GridIndices(out.indices, base + width * (segmentsV + 1), width, segmentsU, segmentsV);
}

MeshGeometry GenerateCubeSphere(uint32_t n) {
    struct Face {
        SD::Vec3 origin, a, b, normal;
    };
    static const Face faces[6] = {
        {{-0.5f, 0.5f, 0.5f}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{-0.5f, -0.5f, -0.5f}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{-0.5f, 0.5f, 0.5f}, {0, 0, -1}, {0, -1, 0}, {-1, 0, 0}},
        {{-0.5f, 0.5f, -0.5f}, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
        {{0.5f, 0.5f, -0.5f}, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
        {{0.5f, 0.5f, 0.5f}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
    };
    MeshGeometry out;
    // The faces are single-sided grids of n x n cells appended into one geometry, so vertices on
    // shared cube edges are duplicated: 6 * (n + 1)^2 vertices, 150 for n = 4.
    for (const Face& f : faces) GenerateGrid(out, n, n, f.origin, f.a, f.b, f.normal, false);
    // Only positions move onto the unit sphere: a face centre such as (0, 0.5, 0) becomes (0, 1,
    // 0), and a corner at length about 0.866 is scaled by about 1.155. Normal, tangent and
    // binormal keep the flat face's values.
    for (MeshVertexData& v : out.vertices) v.position = v.position * (1.0f / v.position.Length());
    return out;
}

MeshGeometry GenerateSphere(uint32_t slices, uint32_t stacks, const SD::Vec3& centre, float radius) {
    MeshGeometry out;
    // phi runs from 0 at the top (y = radius) to pi at the bottom, and theta once around. There
    // are slices + 1 columns, so the seam column repeats the first with u = 1; 16 x 16 gives 289
    // vertices and 1536 indices.
    for (uint32_t j = 0; j <= stacks; ++j) {
        const float phi = (static_cast<float>(j) / static_cast<float>(stacks)) * kPi;
        for (uint32_t i = 0; i <= slices; ++i) {
            const float theta = (static_cast<float>(i) / static_cast<float>(slices)) * kTwoPi;
            const SD::Vec3 p{std::sin(phi) * std::cos(theta) * radius, std::cos(phi) * radius,
                             std::sin(theta) * std::sin(phi) * radius};
            // The normal is taken from p before the centre is added, so it points away from the
            // centre. |p| equals |radius|, so the up fallback is used only when radius is zero.
            const float length = p.Length();
            const SD::Vec3 normal = length > 0.0f ? p * (1.0f / length) : SD::Vec3{0.0f, 1.0f, 0.0f};
            const SD::Vec3 tangent = SD::Vec3{std::cos(theta), 0.0f, std::sin(theta)}.GetNormalized();
            const SD::Vec3 binormal = normal.Cross(tangent).GetNormalized();
            out.vertices.push_back(Vertex(p + centre, normal, static_cast<float>(i) / static_cast<float>(slices),
                                          static_cast<float>(j) / static_cast<float>(stacks), tangent, binormal));
        }
    }
    // Each pole row is slices + 1 copies of one point, so the cells touching a pole include
    // triangles with two equal corners.
    GridIndices(out.indices, 0, slices + 1, slices, stacks);
    return out;
}

// The side and the base cap meet at a sharp edge, so they have rings of their own: ring 0
// carries the side's outward normals, the extra ring at the same place the cap's downward ones.
MeshGeometry GenerateCone(uint32_t s, uint32_t k) {
    MeshGeometry out;
    const SD::Vec3 zero{0.0f, 0.0f, 0.0f};
    const SD::Vec3 down{0.0f, -1.0f, 0.0f};
    // Every ring has radius 0.5 and s vertices with no seam copy, with u and v zero; the tangent
    // (-sin, 0, cos) runs around the ring.
    auto ring = [&](float y, bool side) {
        for (uint32_t i = 0; i < s; ++i) {
            const float theta = (static_cast<float>(i) / static_cast<float>(s)) * kTwoPi;
            const float c = std::cos(theta), n = std::sin(theta);
            // The radius shrinks by 0.5 per unit of height: the side leans out by (2, 1) over 5.
            const SD::Vec3 normal = side ? SD::Vec3{2.0f * c, 1.0f, 2.0f * n} * (1.0f / std::sqrt(5.0f)) : down;
            const SD::Vec3 tangent{-n, 0.0f, c};
            out.vertices.push_back(
                Vertex({0.5f * c, y, 0.5f * n}, normal, 0, 0, tangent, normal.Cross(tangent).GetNormalized()));
        }
    };
    // Side ring r sits at y = r / k - 1, so ring 0 is at the base, y = -1.
    for (uint32_t r = 0; r < k; ++r) ring(static_cast<float>(r) / static_cast<float>(k) - 1.0f, true);
    // With k = 1, as Cone uses, this cap ring lies at y = -1, on top of side ring 0.
    ring(static_cast<float>(k - 1) / static_cast<float>(k) - 1.0f, false);
    // Side rings take indices 0 to k * s - 1, the cap ring starts at k * s, the base centre is at
    // (k + 1) * s and the apex follows it. With s = 8 and k = 1 that gives cap 8, centre 16, apex
    // 17 and 18 vertices.
    const auto cap = static_cast<uint16_t>(k * s);
    const auto centre = static_cast<uint16_t>(out.vertices.size());
    out.vertices.push_back(Vertex({0.0f, -1.0f, 0.0f}, down, 0, 0, zero, zero));
    const auto apex = static_cast<uint16_t>(out.vertices.size());
    out.vertices.push_back(Vertex(zero, {0.0f, 1.0f, 0.0f}, 0, 0, zero, zero));
    // next stays within q's ring and wraps round it: with s = 8, q = 15 (the last vertex of ring
    // 1) gives 8.
    auto next = [s](uint32_t q) { return static_cast<uint16_t>(q / s * s + (q + 1) % s); };
    // A fan of s triangles closes the base around its centre.
    for (uint32_t i = 0; i < s; ++i)
        out.indices.insert(out.indices.end(),
                           {static_cast<uint16_t>(cap + i), static_cast<uint16_t>(cap + (i + 1) % s), centre});
    // Adds two triangles per quad between ring r and ring r + 1; with k = 1 this loop adds
    // nothing.
    for (uint32_t r = 0; r + 1 < k; ++r) {
        for (uint32_t q = r * s; q < (r + 1) * s; ++q) {
            out.indices.insert(out.indices.end(),
                               {static_cast<uint16_t>(q), static_cast<uint16_t>(q + s), next(q), next(q),
                                static_cast<uint16_t>(next(q) + s), static_cast<uint16_t>(q + s)});
        }
    }
    // The last side ring fans to the apex, which has an up normal and zero tangent and binormal.
    // With k = 1 the cone is 2 * s triangles, 48 indices for s = 8.
    for (uint32_t q = (k - 1) * s; q < k * s; ++q)
        out.indices.insert(out.indices.end(), {static_cast<uint16_t>(q), apex, next(q)});
    return out;
}

// The other constructors delegate here, so every mesh, primitive or not, takes a fresh id.
Mesh::Mesh() : id(meshCounter++) {}

Mesh::Mesh(const MeshVertexData* quadVertices, const uint16_t* quadIndices) : Mesh() {
    // The quad's arrays are not copied into vertices and indices, so Mesh::Load later finds no CPU
    // copies and returns true without building.
    loaded = BuildBuffers(6, 4, quadVertices, quadIndices);
}

bool Mesh::Unload() {
    // Only buffers that report loaded are unloaded, and each one's loaded flag becomes false when
    // its Unload succeeds. The mesh's own flag is left as it is, and the result is always true.
    if (indexBuffer && indexBuffer->IsLoaded()) indexBuffer->loaded = !indexBuffer->Unload();
    if (vertexBuffer && vertexBuffer->IsLoaded()) vertexBuffer->loaded = !vertexBuffer->Unload();
    return true;
}

bool Mesh::Load() {
    // A mesh with no CPU copies has nothing to rebuild from, so true here does not mean that
    // buffers exist.
    if (vertices.empty() || indices.empty()) return true;
    return BuildBuffers(static_cast<uint32_t>(indices.size()), static_cast<uint32_t>(vertices.size()), vertices.data(),
                        indices.data());
}

void Mesh::Draw(const SD::Mtx44& transform, Effect* effect) {
    // With a null effect the transform is dropped. DrawPasses differs only by taking the pass
    // count and not setting the world matrix.
    if (effect) effect->SetMatrix("world", transform);
    DrawIndexedBuffers(indexBuffer, vertexBuffer, effect, 0);
}

void Mesh::DrawPasses(Effect* effect, unsigned passCount) {
    DrawIndexedBuffers(indexBuffer, vertexBuffer, effect, passCount);
}

bool Mesh::BuildBuffers(uint32_t newIndexCount, uint32_t newVertexCount, const MeshVertexData* vertexData,
                        const uint16_t* indexData) {
    // Checked before any state changes, so a refused mesh keeps its earlier counts, buffers and
    // bounds.
    if (newIndexCount > kMaxMeshCount || newVertexCount > kMaxMeshCount) {
        SD_WARNING(Debug::kLogError, "Mesh \"%s\" has %u indices and %u vertices; at most %u of each fit its buffers",
                   name.c_str(), newIndexCount, newVertexCount, kMaxMeshCount);
        return false;
    }
    ResourceManager* manager = ResourceManager::GetInstance();
    // Without a manager the call fails without a log line, also before anything is changed.
    if (!manager) return false;
    indexCount = newIndexCount;
    vertexCount = newVertexCount;
    vertexBuffer = manager->CreateVertexBuffer(vertexCount);
    vertexBuffer->Fill(vertexData);
    // The cast keeps every value because of the 65535 check above.
    indexBuffer = manager->CreateIndexBuffer(indexData, static_cast<uint16_t>(indexCount));
    // Starting at the float extremes lets the first vertex set both corners. With no vertices the
    // bounds stay inverted: min at the largest float and max at its negative.
    constexpr float kMax = std::numeric_limits<float>::max();
    boundsMin = {kMax, kMax, kMax};
    boundsMax = {-kMax, -kMax, -kMax};
    for (uint32_t i = 0; i < vertexCount; ++i) {
        const SD::Vec3& p = vertexData[i].position;
        boundsMin = {std::min(boundsMin.x, p.x), std::min(boundsMin.y, p.y), std::min(boundsMin.z, p.z)};
        boundsMax = {std::max(boundsMax.x, p.x), std::max(boundsMax.y, p.y), std::max(boundsMax.z, p.z)};
    }
    loaded = vertexBuffer->IsLoaded() && indexBuffer->IsLoaded();
    return loaded;
}

bool Mesh::SetMeshData(const std::vector<MeshVertexData>& newVertices, const std::vector<uint16_t>& newIndices) {
    // The copies are kept so Load can rebuild later; the buffers are built from the members, not
    // from the arguments.
    vertices = newVertices;
    indices = newIndices;
    return BuildBuffers(static_cast<uint32_t>(indices.size()), static_cast<uint32_t>(vertices.size()), vertices.data(),
                        indices.data());
}

Plane::Plane(uint32_t u, uint32_t v, const SD::Vec3& o, const SD::Vec3& a, const SD::Vec3& b, const SD::Vec3& n,
             bool twoSided)
    : segmentsU(u), segmentsV(v), origin(o), axisU(a), axisV(b), normal(n), doubleSided(twoSided) {
    // The replacement normal for axisU = (1, 0, 0) and axisV = (0, 0, 1) is (0, 1, 0).
    if (std::fabs(normal.x) < 0.0001f && std::fabs(normal.y) < 0.0001f && std::fabs(normal.z) < 0.0001f)
        normal = axisV.Cross(axisU);
    // The grid is generated into a local in Load and not kept, so GetVertices and GetIndices stay
    // empty for a plane.
    if (!loaded) loaded = Load();
}

bool Plane::Load() {
    MeshGeometry g;
    GenerateGrid(g, segmentsU, segmentsV, origin, axisU, axisV, normal, doubleSided);
    return BuildBuffers(static_cast<uint32_t>(g.indices.size()), static_cast<uint32_t>(g.vertices.size()),
                        g.vertices.data(), g.indices.data());
}

CubeSphere::CubeSphere(uint32_t n) : subdivisions(n) {
    // Set before Load, so the flag holds from the first build.
    turnedWinding = true;
    if (!loaded) loaded = Load();
}

bool CubeSphere::Load() {
    MeshGeometry g = GenerateCubeSphere(subdivisions);
    return BuildBuffers(static_cast<uint32_t>(g.indices.size()), static_cast<uint32_t>(g.vertices.size()),
                        g.vertices.data(), g.indices.data());
}

Sphere::Sphere(uint32_t slices, uint32_t stacks, const SD::Vec3& centre, float r) : radius(r) {
    // The centre is baked into the positions by Generate, and Sphere::Draw ignores the transform,
    // so this is where the sphere is drawn; a later SetCentroid moves it at the next Load.
    centroid = centre;
    turnedWinding = true;
    // The slices and stacks given here are not stored, which is why Load cannot reuse them.
    if (!loaded) loaded = Generate(slices, stacks);
}

bool Sphere::Load() { return Generate(16, 16); }

void Sphere::Draw(const SD::Mtx44&, Effect* effect) { DrawIndexedBuffers(indexBuffer, vertexBuffer, effect, 0); }

bool Sphere::Generate(uint32_t slices, uint32_t stacks) {
    MeshGeometry g = GenerateSphere(slices, stacks, centroid, radius);
    return BuildBuffers(static_cast<uint32_t>(g.indices.size()), static_cast<uint32_t>(g.vertices.size()),
                        g.vertices.data(), g.indices.data());
}

Cone::Cone(uint32_t s) : slices(s) {
    turnedWinding = true;
    if (!loaded) loaded = Load();
}

bool Cone::Load() {
    // rings is always 1, so the cone is a base ring, a cap ring, a centre and an apex.
    MeshGeometry g = GenerateCone(slices, rings);
    return BuildBuffers(static_cast<uint32_t>(g.indices.size()), static_cast<uint32_t>(g.vertices.size()),
                        g.vertices.data(), g.indices.data());
}

}  // namespace Aperture::Resource
