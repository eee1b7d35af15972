/*
 * Checks the mesh primitives and their device buffers: the vertex and index counts of each
 * geometry generator, plane winding and normals, sphere and cone positions, and cone normals. The
 * buffer tests build meshes through a ResourceFixture's manager. They then check buffer sizes in
 * bytes, the 65535 count limit, rebuilding after a device reset, failed creations and the
 * references left on unload. Instanced drawing is checked by filtering the commands the device
 * records for one frame. Instance buffers are checked for capacity, size and pool, and for how
 * Fill keeps only whole records.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

#include "ResourceTestSupport.h"
#include "graphics/resources/Buffers.h"
#include "graphics/resources/Effect.h"
#include "graphics/resources/Mesh.h"
#include "graphics/resources/ResourceManager.h"
#include "tests/platform/GfxDeviceProbe.h"
#include "tests/graphics/GraphicsProbes.h"

namespace {

using DeviceProbe = platform::TestProbe<platform::gfx::Device>;

using namespace Aperture::Resource;

// Face normals in these tests come from the cross product of two triangle edges, so its sign shows
// the winding.
SD::Vec3 Cross(const SD::Vec3& a, const SD::Vec3& b) { return a.Cross(b); }

// Expected counts follow from the grids. A 1x1 plane has 2x2 corners and two triangles (6
// indices), and double-sided doubles both. A cube sphere of 3 has six faces of (3+1)^2 vertices
// and 3x3 quads of 6 indices each. The 16x16 sphere has 17x17 = 289 vertices and 16x16x6 = 1536
// indices. The 64-slice cone has 2x64+2 = 130 vertices and 6x64 = 384 indices.
TEST(Primitives, CountsOfEveryGenerator) {
    struct Case {
        const char* name;
        MeshGeometry geometry;
        size_t vertices, indices;
    };
    MeshGeometry plane, twoSided;
    GenerateGrid(plane, 1, 1, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, false);
    GenerateGrid(twoSided, 1, 1, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, true);
    const uint32_t n = 3;
    const Case cases[] = {
        {"plane 1x1", plane, 4, 6},
        {"double-sided plane 1x1", twoSided, 8, 12},
        {"cube sphere 3", GenerateCubeSphere(n), 6 * (n + 1) * (n + 1), 36 * n * n},
        {"sphere 16x16", GenerateSphere(16, 16, {0, 0, 0}, 1.0f), 289, 1536},
        {"cone 64", GenerateCone(64, 1), 130, 384},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.geometry.vertices.size(), c.vertices) << c.name;
        EXPECT_EQ(c.geometry.indices.size(), c.indices) << c.name;
        // Each 16-bit index must name an existing vertex of the same geometry.
        for (uint16_t i : c.geometry.indices) ASSERT_LT(i, c.geometry.vertices.size()) << c.name;
    }
}

TEST(Primitives, GeometryOfPlaneSphereCubeSphereAndCone) {
    gfxtest::ResourceFixture f;
    Plane* plane = f.manager->CreatePlane(1, 1, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0});
    // The zero normal passed as the last argument is replaced: axisV x axisU = (0,0,1) x (1,0,0) =
    // (0,1,0).
    EXPECT_EQ(gfxtest::PlaneProbe::GetNormal(*plane), (SD::Vec3{0, 1, 0})) << "a zero normal becomes axisV x axisU";
    MeshGeometry g;
    GenerateGrid(g, 1, 1, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, false);
    const SD::Vec3 p0 = g.vertices[g.indices[0]].position, p1 = g.vertices[g.indices[1]].position,
                   p2 = g.vertices[g.indices[2]].position;
    // The first triangle's edge cross is axisU x axisV = (1,0,0) x (0,0,1) = (0,-1,0), the
    // opposite of the (0,1,0) normal given to GenerateGrid above.
    EXPECT_EQ(Cross(p1 - p0, p2 - p0), (SD::Vec3{0, -1, 0})) << "wound along axisU x axisV";

    const SD::Vec3 centre{1, 2, 3};
    Sphere* sphere = f.manager->CreateSphere(16, 16, centre, 2.0f);
    EXPECT_EQ(gfxtest::MeshProbe::GetVertexCount(*sphere), 289u);
    EXPECT_EQ(sphere->GetCentroid(), centre);
    const MeshGeometry s = GenerateSphere(16, 16, centre, 2.0f);
    // The first 17 vertices, one full row, all sit at the top pole, which is the centre plus the
    // radius on y: (1, 2+2, 3).
    for (int i = 0; i <= 16; ++i) {
        EXPECT_NEAR(s.vertices[i].position.x, 1.0f, 1e-6f);
        EXPECT_NEAR(s.vertices[i].position.y, 4.0f, 1e-6f);
        EXPECT_NEAR(s.vertices[i].position.z, 3.0f, 1e-6f);
    }
    // The bounds span the centre's y of 2, plus and minus the radius of 2.
    EXPECT_NEAR(sphere->GetBoundsMax().y, 4.0f, 1e-5f);
    EXPECT_NEAR(sphere->GetBoundsMin().y, 0.0f, 1e-5f);

    // Every cube-sphere vertex lies on the unit sphere, so each position has length 1.
    for (const MeshVertexData& v : GenerateCubeSphere(4).vertices) EXPECT_NEAR(v.position.Length(), 1.0f, 1e-6f);

    // With 8 slices there are 2x8+2 = 18 vertices: 16 is the base centre, 17 the apex, and vertex
    // 8 starts a second ring at the first ring's positions.
    const MeshGeometry cone = GenerateCone(8, 1);
    EXPECT_EQ(cone.vertices[16].position, (SD::Vec3{0, -1, 0})) << "base centre";
    EXPECT_EQ(cone.vertices[17].position, (SD::Vec3{0, 0, 0})) << "apex";
    EXPECT_EQ(cone.vertices[8].position, cone.vertices[0].position) << "the extra ring closes the fans";
}

// The cone is lit like a solid: every corner's normal is a unit vector on the outer side of its
// triangle, and the side's normals stand square to the slope from the rim to the apex.
TEST(Primitives, ConeNormalsPointOutOfEveryFace) {
    for (uint32_t slices : {3u, 16u, 64u}) {
        const MeshGeometry cone = GenerateCone(slices, 1);
        // Triangles are read three indices at a time, so the index count must divide by 3.
        ASSERT_EQ(cone.indices.size() % 3, 0u);
        for (size_t t = 0; t < cone.indices.size(); t += 3) {
            const MeshVertexData* v[3] = {&cone.vertices[cone.indices[t]], &cone.vertices[cone.indices[t + 1]],
                                          &cone.vertices[cone.indices[t + 2]]};
            const SD::Vec3 face = Cross(v[1]->position - v[0]->position, v[2]->position - v[0]->position);
            ASSERT_GT(face.Length(), 0.0f) << slices << " slices, triangle " << t / 3 << " is degenerate";
            for (const MeshVertexData* corner : v) {
                EXPECT_NEAR(corner->normal.Length(), 1.0f, 1e-5f) << slices << " slices, triangle " << t / 3;
                EXPECT_GT(corner->normal.Dot(face), 0.0f) << slices << " slices, triangle " << t / 3;
            }
            // A triangle is on the base only when all three corners sit at y = -1, and exactly
            // those triangles must face down.
            const bool onBase = v[0]->position.y == -1.0f && v[1]->position.y == -1.0f && v[2]->position.y == -1.0f;
            EXPECT_EQ(face.GetNormalized().y < -0.99f, onBase) << "the cap faces down, the side out and up";
        }
        const SD::Vec3 apex{0, 0, 0};
        // Side normals are checked on the first ring only (i < slices). Each must be perpendicular
        // to the slope from its rim vertex to the apex at the origin.
        for (uint32_t i = 0; i < slices; ++i)
            EXPECT_NEAR(cone.vertices[i].normal.Dot(apex - cone.vertices[i].position), 0.0f, 1e-5f) << i;
    }
}

// A 2x3 grid has 3x4 = 12 vertices of 56 bytes and 2x3x2 = 12 triangles, which is 36 16-bit
// indices. The bounds span the unit axes from the origin.
TEST(MeshBuffers, BuildBuffersFillsTheDeviceAndRefusesCountsPast16Bits) {
    gfxtest::ResourceFixture f;
    Plane* plane = f.manager->CreatePlane(2, 3, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0});
    ASSERT_TRUE(plane->IsLoaded());
    EXPECT_EQ(plane->GetVertexBuffer()->GetBuffer()->Length(), 12u * 56u);
    EXPECT_EQ(plane->GetIndexBuffer()->GetBuffer()->Length(), 36u * 2u);
    EXPECT_EQ(plane->GetBoundsMin(), (SD::Vec3{0, 0, 0}));
    EXPECT_EQ(plane->GetBoundsMax(), (SD::Vec3{1, 0, 1}));

    Mesh* huge = f.manager->CreateMesh();
    // 70000 vertices and indices pass the 16-bit limit of 65535, so SetMeshData fails, builds no
    // vertex buffer and logs the limit.
    std::vector<MeshVertexData> vertices(70000);
    std::vector<uint16_t> indices(70000, 0);
    EXPECT_FALSE(huge->SetMeshData(vertices, indices));
    EXPECT_EQ(huge->GetVertexBuffer(), nullptr) << "nothing is built from a truncated count";
    EXPECT_NE(std::string(f.logger.Buffer()).find("at most 65535"), std::string::npos);
}

TEST(MeshBuffers, IndexAndInstanceBuffersComeBackAfterADeviceReset) {
    gfxtest::ResourceFixture f;
    Plane* plane = f.manager->CreatePlane(1, 1, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0});
    auto* grass = f.manager->CreateInstanceBuffer<GrassVertex>();
    // The grass buffer holds 2048 records of 20 bytes, 40960 bytes in all.
    EXPECT_EQ(grass->GetCapacity(), 2048u);
    EXPECT_EQ(grass->GetSizeBytes(), 40960u);
    // The CPU copy of the indices is taken from the mesh, or from its index buffer when the mesh
    // keeps none.
    const std::vector<uint16_t> before =
        plane->GetIndices().empty() ? plane->GetIndexBuffer()->GetIndices() : plane->GetIndices();
    // LoseAndReset drops the default-pool buffers and resets the device. The index buffer must
    // then hold the same bytes again.
    ASSERT_TRUE(f.LoseAndReset()) << "default-pool buffers are released for the reset";
    ASSERT_NE(plane->GetIndexBuffer()->GetBuffer(), nullptr);
    EXPECT_EQ(0, std::memcmp(plane->GetIndexBuffer()->GetBuffer()->Bytes(), before.data(), before.size() * 2))
        << "rebuilt from the CPU copy";
    ASSERT_NE(grass->GetBuffer(), nullptr);
    // Locking the full capacity works after the reset, while one record past it returns null.
    EXPECT_NE(grass->Lock(2048), nullptr);
    grass->Unlock();
    EXPECT_EQ(grass->Lock(2049), nullptr) << "never past the capacity";
}

TEST(MeshBuffers, FailedCreationsAreNeverLockedOrDrawn) {
    gfxtest::ResourceFixture f;
    // The device fails the next two creations, here the plane's vertex and index buffers, so the
    // plane never loads.
    DeviceProbe::FailCreations(f.Device(), 2);
    Plane* plane = f.manager->CreatePlane(1, 1, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0});
    EXPECT_FALSE(plane->IsLoaded());
    EXPECT_EQ(plane->GetVertexBuffer()->GetBuffer(), nullptr);
    EXPECT_EQ(plane->GetIndexBuffer()->GetBuffer(), nullptr);
    // One more failed creation leaves the light instance buffer unloaded, and Lock on it returns
    // null.
    DeviceProbe::FailCreations(f.Device(), 1);
    auto* lights = f.manager->CreateInstanceBuffer<LightVertex>();
    EXPECT_FALSE(lights->IsLoaded());
    EXPECT_EQ(lights->Lock(1), nullptr);
    // Drawing the unloaded plane must record no device commands, so the frame's size is compared
    // before and after.
    const size_t recorded = f.Device().CurrentFrame().size();
    plane->DrawPasses(nullptr, 1);
    EXPECT_EQ(f.Device().CurrentFrame().size(), recorded) << "nothing bound from missing buffers";
}

TEST(MeshBuffers, IndexBufferUnloadReportsReferencesLeft) {
    gfxtest::ResourceFixture f;
    const uint16_t indices[] = {0, 1, 2};
    IndexBuffer* buffer = f.manager->CreateIndexBuffer(indices, 3);
    // The extra AddRef leaves a reference beyond the resource's own, so Unload returns false. The
    // test releases that reference through the device pointer it took beforehand.
    buffer->GetBuffer()->AddRef();
    platform::gfx::IndexBuffer* device = buffer->GetBuffer();
    EXPECT_FALSE(buffer->Unload());
    device->Release();
}

}  // namespace

namespace {

using namespace Aperture::Resource;
using platform::gfx::Op;

// Keeps, in recorded order, the commands from index from onward whose op is in ops. A command is
// copied once for each matching entry, so ops should list each op only once.
std::vector<platform::gfx::Command> Only(const std::vector<platform::gfx::Command>& frame, size_t from,
                                         std::initializer_list<Op> ops) {
    std::vector<platform::gfx::Command> out;
    for (size_t i = from; i < frame.size(); ++i)
        for (Op op : ops)
            if (frame[i].op == op) out.push_back(frame[i]);
    return out;
}

TEST(InstancedDrawing, StreamsAreSetForTheInstancesAndResetAfterwards) {
    gfxtest::ResourceFixture f;
    Plane* plane = f.manager->CreatePlane(1, 1, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0});
    auto* grass = f.manager->CreateInstanceBuffer<GrassVertex>();
    // Five records are locked so that the view View(3, 2) below, covering records 3 and 4, lies
    // inside what was filled.
    ASSERT_NE(grass->Lock(5), nullptr);
    grass->Unlock();
    Effect* effect = f.manager->CreateEffect(f.File("Graphics/shaders/i.fx", gfxtest::kGoodEffect));
    f.manager->CreateVertexFormat<GrassVertex>();
    platform::gfx::Device& d = f.Device();
    d.SetVertexDeclaration(GrassVertex::GetDeclaration());
    d.BeginScene();
    // Commands recorded before this point are skipped by Only.
    const size_t from = d.CurrentFrame().size();
    ASSERT_EQ(effect->Begin(), 1u);
    DrawInstancedBuffers(plane->GetVertexBuffer(), effect, 1, plane->GetIndexBuffer(), grass->View(3, 2),
                         GrassVertex::InstanceStride());
    effect->End();
    // There are four frequency calls. Stream 0 gets a high bit combined with the instance count 2,
    // and stream 1 a different high bit with 1. After the draw, streams 0 and 1 are both set back
    // to 1.
    const auto freq = Only(d.CurrentFrame(), from, {Op::kSetStreamSourceFreq});
    ASSERT_EQ(freq.size(), 4u);
    EXPECT_EQ(freq[0].a[1], 0x40000000u | 2u);
    EXPECT_EQ(freq[1].a[1], 0x80000001u);
    EXPECT_EQ(freq[2].a[0], 0u);
    EXPECT_EQ(freq[2].a[1], 1u);
    EXPECT_EQ(freq[3].a[0], 1u);
    EXPECT_EQ(freq[3].a[1], 1u);
    const auto streams = Only(d.CurrentFrame(), from, {Op::kSetStreamSource});
    ASSERT_EQ(streams.size(), 2u);
    // Stream 1 starts at the view's first record, 3 x 20 = 60 bytes, and its stride is the 20-byte
    // grass record.
    EXPECT_EQ(streams[1].a[2], 3u * 20u) << "stream 1 starts at the batch's first record";
    EXPECT_EQ(streams[1].a[3], 20u);
    const auto draws = Only(d.CurrentFrame(), from, {Op::kDrawIndexedPrimitive});
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].a[5], 2u);
    // The view borrows the device buffer, so its reference count stays at the buffer's single own
    // reference.
    EXPECT_EQ(grass->GetBuffer()->RefCount(), 1u) << "the view took no reference";
    d.EndScene();

    const size_t before = d.CurrentFrame().size();
    // A zero-count view records no commands at all, not even the stream setup.
    DrawInstancedBuffers(plane->GetVertexBuffer(), effect, 1, plane->GetIndexBuffer(), grass->View(0, 0), 20);
    EXPECT_EQ(d.CurrentFrame().size(), before) << "an empty view draws nothing";
}

}  // namespace

namespace {

using namespace Aperture::Resource;

TEST(InstanceBuffers, ConstructionValuesAndTheFillsOfEachKind) {
    gfxtest::ResourceFixture f;
    struct Case {
        const char* name;
        uint32_t capacity, sizeBytes;
        bool dynamic;
        uint32_t gotCapacity, gotSize;
        bool gotDynamic;
    };
    auto* inst = f.manager->CreateInstanceBuffer<MeshVertexInst>();
    auto* light = f.manager->CreateInstanceBuffer<LightVertex>();
    auto* grass = f.manager->CreateInstanceBuffer<GrassVertex>();
    auto* point = f.manager->CreateInstanceBuffer<ParticleVertex>();
    auto* quad = f.manager->CreateInstanceBuffer<QuadParticleVertex>();
    // The sizes divide into per-record strides: 10240/128 = 80, 30720/256 = 120, 40960/2048 = 20,
    // 32768/1024 = 32 and 86016/1024 = 84 bytes.
    const Case cases[] = {
        {"mesh instances", 128, 10240, true, inst->GetCapacity(), inst->GetSizeBytes(), inst->IsDynamic()},
        {"light volumes", 256, 30720, true, light->GetCapacity(), light->GetSizeBytes(), light->IsDynamic()},
        {"grass", 2048, 40960, true, grass->GetCapacity(), grass->GetSizeBytes(), grass->IsDynamic()},
        {"point particles", 1024, 32768, false, point->GetCapacity(), point->GetSizeBytes(), point->IsDynamic()},
        {"quad particles", 1024, 86016, false, quad->GetCapacity(), quad->GetSizeBytes(), quad->IsDynamic()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.gotCapacity, c.capacity) << c.name;
        EXPECT_EQ(c.gotSize, c.sizeBytes) << c.name;
        EXPECT_EQ(c.gotDynamic, c.dynamic) << c.name;
    }
    // The dynamic grass buffer lives in the default pool and the static point buffer in the
    // managed pool.
    EXPECT_EQ(point->GetBuffer()->GetPool(), platform::gfx::Pool::kManaged);
    EXPECT_EQ(grass->GetBuffer()->GetPool(), platform::gfx::Pool::kDefault);

    // LockAll leaves the record count at zero.
    ASSERT_NE(light->LockAll(), nullptr);
    EXPECT_EQ(light->GetCount(), 0u);
    light->Unlock();

    // 3x84+10 bytes hold three whole 84-byte records. The 10 leftover bytes are dropped, so byte
    // 252 stays zero.
    std::vector<unsigned char> records(3 * 84 + 10, 7);
    EXPECT_TRUE(quad->Fill(records.data(), static_cast<uint32_t>(records.size())));
    EXPECT_EQ(quad->GetCount(), 3u) << "whole records only";
    EXPECT_EQ(quad->GetBuffer()->Bytes()[3 * 84 - 1], 7);
    EXPECT_EQ(quad->GetBuffer()->Bytes()[3 * 84], 0);
    // 1025 records of 32 bytes pass the capacity of 1024, so Fill refuses them.
    std::vector<unsigned char> tooMany(1025 * 32);
    EXPECT_FALSE(point->Fill(tooMany.data(), static_cast<uint32_t>(tooMany.size()))) << "never past the capacity";
}

}  // namespace
