/*
 * Checks the binary model format end to end. Text descriptions are turned into bytes by the
 * modelwriter tool, then parsed by ParseModelFile or loaded through the manager's CreateModel, and
 * compared with what was described. Chunks are written one at a time with AppendChunk, so tests
 * can mix in chunks with other tags, cut the bytes short, write counts the payload does not hold,
 * or overwrite a chunk length. ParseModelFile returns the meshes it could read and one error line
 * for each mesh it left out, and a bad mesh never stops the next one from loading. The last tests
 * read the shipped sample models and check the description parser's line-numbered errors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "ResourceTestSupport.h"
#include "core/FileUtil.h"
#include "graphics/resources/Mesh.h"
#include "graphics/resources/Model.h"
#include "graphics/resources/ModelFile.h"
#include "graphics/resources/ResourceManager.h"
#include "support/CapturedLog.h"
#include "tools/modelwriter/ModelWriter.h"
#include "tests/graphics/GraphicsProbes.h"

namespace {

using Aperture::Resource::Mesh;
using Aperture::Resource::Model;
using Aperture::Resource::ModelFileContents;
using Aperture::Resource::ParseModelFile;
using modelwriter::MeshDescription;

// Two meshes in the tool's text form. Each v line gives position, normal and uv (8 numbers), each
// f line gives three indices into that mesh's vertices, and end closes the mesh. The quad is two
// triangles that share vertices 0 and 2.
constexpr const char* kTwoMeshes = R"(# a quad and a triangle
mesh bricks
v 0 0 0  0 0 -1  0 0
v 1 0 0  0 0 -1  1 0
v 1 1 0  0 0 -1  1 1
v 0 1 0  0 0 -1  0 1
f 0 1 2
f 0 2 3
end
mesh wood
v -2 0 5  0 1 0  0 0
v  2 0 5  0 1 0  1 0
v  0 4 -3 0 1 0  0 1
f 0 1 2
end
)";

// Parses description text and fails the current test with the parser's error when the text is
// refused, returning whatever the parser produced.
std::vector<MeshDescription> Describe(const std::string& text) {
    std::vector<MeshDescription> meshes;
    std::string error;
    EXPECT_TRUE(modelwriter::ParseDescription(text, meshes, error)) << error;
    return meshes;
}

std::string AsText(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

ModelFileContents Parse(const std::vector<unsigned char>& bytes) { return ParseModelFile(bytes.data(), bytes.size()); }

// One triangle in the z = 0 plane with normal +z and uv equal to x and y, used as a small
// well-formed mesh.
MeshDescription Triangle(const std::string& name = "bricks") {
    return Describe("mesh " + name + "\nv 0 0 0 0 0 1 0 0\nv 1 0 0 0 0 1 1 0\nv 0 1 0 0 0 1 0 1\nf 0 1 2\nend\n")[0];
}

TEST(ModelFile, ToolFileLoadsIntoMeshesWithTheSameVerticesIndicesBoundsAndMaterials) {
    gfxtest::ResourceFixture f;
    const std::vector<MeshDescription> described = Describe(kTwoMeshes);
    // The tool's bytes are written under the fixture's file tree, so CreateModel reads them like a
    // shipped asset.
    const SD::FilePath path = f.File("Assets/Models/bin/Pair.bin", AsText(modelwriter::ModelFileBytes(described)));
    std::map<std::string, Aperture::Resource::Material*> table = {{"bricks", nullptr}, {"wood", nullptr}};
    std::vector<std::string> asked;
    // The lookup records each mesh name it is asked for and finds no material, so every mesh is
    // left without one and a log line is expected.
    Model* model = f.manager->CreateModel(path, [&](const std::string& name) {
        asked.push_back(name);
        return nullptr;
    });
    ASSERT_EQ(model->GetMeshes().size(), 2u);
    EXPECT_EQ(asked, (std::vector<std::string>{"bricks", "wood"}));
    for (size_t m = 0; m < described.size(); ++m) {
        const Mesh& mesh = *model->GetMeshes()[m];
        const MeshDescription& d = described[m];
        EXPECT_EQ(mesh.GetName(), d.name);
        // Each described vertex is 8 floats, so the vertex count is the float count divided by 8.
        ASSERT_EQ(gfxtest::MeshProbe::GetVertexCount(mesh), d.vertices.size() / 8);
        ASSERT_EQ(gfxtest::MeshProbe::GetIndexCount(mesh), d.indices.size());
        for (size_t i = 0; i < d.indices.size(); ++i) EXPECT_EQ(mesh.GetIndices()[i], d.indices[i]);
        for (size_t v = 0; v < gfxtest::MeshProbe::GetVertexCount(mesh); ++v) {
            const auto& got = mesh.GetVertices()[v];
            const float* want = &d.vertices[v * 8];
            EXPECT_EQ(got.position, (SD::Vec3{want[0], want[1], want[2]}));
            EXPECT_EQ(got.normal, (SD::Vec3{want[3], want[4], want[5]}));
            EXPECT_EQ(got.u, want[6]);
            EXPECT_EQ(got.v, want[7]);
        }
        // The device buffers hold the same bytes.
        ASSERT_NE(mesh.GetVertexBuffer()->GetBuffer(), nullptr);
        // A vertex takes 56 bytes on the device, and the buffer must match the CPU copy byte for
        // byte.
        EXPECT_EQ(mesh.GetVertexBuffer()->GetSizeBytes(), gfxtest::MeshProbe::GetVertexCount(mesh) * 56);
        EXPECT_EQ(0, std::memcmp(mesh.GetVertexBuffer()->GetBuffer()->Bytes(), mesh.GetVertices().data(),
                                 gfxtest::MeshProbe::GetVertexCount(mesh) * 56));
        EXPECT_EQ(0, std::memcmp(mesh.GetIndexBuffer()->GetBuffer()->Bytes(), mesh.GetIndices().data(),
                                 gfxtest::MeshProbe::GetIndexCount(mesh) * 2));
        EXPECT_EQ(mesh.GetMaterial(), nullptr);
    }
    const Mesh& wood = *model->GetMeshes()[1];
    // Wood's bounds take the per-axis minimum and maximum of its three positions. The centroid's y
    // of 4/3 is the mean of 0, 0 and 4.
    EXPECT_EQ(wood.GetBoundsMin(), (SD::Vec3{-2, 0, -3}));
    EXPECT_EQ(wood.GetBoundsMax(), (SD::Vec3{2, 4, 5}));
    EXPECT_NEAR(wood.GetCentroid().y, 4.0f / 3.0f, 1e-6f);
    EXPECT_NE(std::string(f.logger.Buffer()).find("names no loaded material"), std::string::npos)
        << "a mesh without a material is logged";
}

TEST(ModelFile, TangentsAreTheMeanOverTheTrianglesOfAVertex) {
    // The edges (1,0,0) and (0,1,0) map to uv steps (1,0) and (0,1), which gives tangent (1,0,0)
    // and binormal (0,1,0) at every corner.
    const ModelFileContents one = Parse(modelwriter::ModelFileBytes({Triangle()}));
    ASSERT_EQ(one.meshes.size(), 1u);
    for (const auto& v : one.meshes[0].vertices) {
        EXPECT_EQ(v.tangent, (SD::Vec3{1, 0, 0}));
        EXPECT_EQ(v.binormal, (SD::Vec3{0, 1, 0}));
    }
    // Vertex 0 is shared by a triangle with tangent (1,0,0) and one with tangent (0,0,2);
    // a triangle without uv area adds nothing, and an unused vertex keeps zero.
    const ModelFileContents shared = Parse(modelwriter::ModelFileBytes(Describe(R"(mesh m
v 0 0 0 0 0 1 0 0
v 1 0 0 0 0 1 1 0
v 0 1 0 0 0 1 0 1
v 0 0 2 0 0 1 1 0
v 5 5 5 0 0 1 0 0
f 0 1 2
f 0 3 2
f 0 1 0
end
)")));
    ASSERT_EQ(shared.meshes.size(), 1u);
    const auto& v = shared.meshes[0].vertices;
    // Vertex 0 gets ((1,0,0) + (0,0,2)) / 2 = (0.5,0,1). A divisor of 3, counting the face 0 1 0,
    // would give (1/3,0,2/3), so the zero-area face is not counted.
    EXPECT_EQ(v[0].tangent, (SD::Vec3{0.5f, 0, 1}));
    EXPECT_EQ(v[0].binormal, (SD::Vec3{0, 1, 0}));
    // Tangents are not normalized: vertex 3 is in one triangle only and keeps (0,0,2).
    EXPECT_EQ(v[3].tangent, (SD::Vec3{0, 0, 2}));
    EXPECT_EQ(v[4].tangent, (SD::Vec3{0, 0, 0}));
    for (float c : {v[0].tangent.x, v[0].tangent.y, v[0].tangent.z}) EXPECT_FALSE(std::isnan(c));
}

// Chunks with other tags, including an empty one, are skipped without an error, and mesh chunks
// are read in the order they were written.
TEST(ModelFile, ForeignChunksAreSkippedAndMeshesKeepFileOrder) {
    std::vector<unsigned char> bytes;
    modelwriter::AppendChunk(bytes, 0x12345678, {1, 2, 3, 4, 5});
    modelwriter::AppendChunk(bytes, modelwriter::kMeshTag, modelwriter::MeshPayload(Triangle("first")));
    modelwriter::AppendChunk(bytes, 0x61626364, {});
    modelwriter::AppendChunk(bytes, modelwriter::kMeshTag, modelwriter::MeshPayload(Triangle("second")));
    const ModelFileContents read = Parse(bytes);
    ASSERT_EQ(read.meshes.size(), 2u);
    EXPECT_EQ(read.meshes[0].name, "first");
    EXPECT_EQ(read.meshes[1].name, "second");
    EXPECT_TRUE(read.errors.empty());

    std::vector<unsigned char> onlyForeign;
    modelwriter::AppendChunk(onlyForeign, 0x12345678, {9, 9});
    // A file holding only a foreign chunk gives neither meshes nor errors.
    EXPECT_TRUE(Parse(onlyForeign).meshes.empty());
    EXPECT_TRUE(Parse(onlyForeign).errors.empty());
}

TEST(ModelFile, EveryCutOfAMeshChunkIsReportedAndKeepsTheMeshesBeforeIt) {
    std::vector<unsigned char> bytes;
    modelwriter::AppendChunk(bytes, modelwriter::kMeshTag, modelwriter::MeshPayload(Triangle("whole")));
    const size_t secondStart = bytes.size();
    modelwriter::AppendChunk(bytes, modelwriter::kMeshTag, modelwriter::MeshPayload(Triangle("cut")));
    // Every length from one byte into the second chunk up to one byte short of its end keeps the
    // first mesh whole and reports the second as cut short.
    for (size_t cut = secondStart + 1; cut < bytes.size(); ++cut) {
        const ModelFileContents read = Parse(std::vector<unsigned char>(bytes.begin(), bytes.begin() + cut));
        ASSERT_EQ(read.meshes.size(), 1u) << "cut at " << cut;
        EXPECT_EQ(read.meshes[0].name, "whole");
        ASSERT_EQ(read.errors.size(), 1u) << "cut at " << cut;
        EXPECT_NE(read.errors[0].find("cut short"), std::string::npos) << read.errors[0];
    }
    std::vector<unsigned char> foreignCut;
    modelwriter::AppendChunk(foreignCut, 0x12345678, {1, 2, 3, 4});
    // Dropping the last payload byte of a foreign chunk is still reported as cut short, although
    // its contents are ignored.
    foreignCut.pop_back();
    EXPECT_NE(Parse(foreignCut).errors.at(0).find("cut short"), std::string::npos);
}

TEST(ModelFile, MalformedMeshesAreLeftOutWithAReasonAndTheNextMeshStillLoads) {
    struct Case {
        const char* name;
        MeshDescription mesh;
        uint32_t indexCount, vertexCount;
        const char* reason;
    };
    // 65538 indices and 65536 vertices each pass the 65535 limit of 16-bit counts.
    MeshDescription big = Triangle("big");
    big.indices.assign(65538, 0);
    MeshDescription bigVertices = Triangle("many");
    bigVertices.vertices.resize(8 * 65536, 0.0f);
    MeshDescription pastEnd = Triangle("past");
    // Index 3 names a fourth vertex in a three-vertex mesh.
    pastEnd.indices[2] = 3;
    MeshDescription twoVertices = Describe("mesh two\nv 0 0 0 0 0 1 0 0\nv 1 0 0 0 0 1 1 0\nf 0 1 1\nend\n")[0];
    MeshDescription noVertices = Describe("mesh none\nend\n")[0];
    MeshDescription noTriangle = Triangle("open");
    // Two indices cannot make a triangle.
    noTriangle.indices.resize(2);
    const Case cases[] = {
        {"index count over 16 bits", big, 65538, 3, "at most 65535"},
        {"vertex count over 16 bits", bigVertices, 3, 65536, "at most 65535"},
        {"index past the vertices", pastEnd, 3, 3, "index 3 past its 3 vertices"},
        {"two vertices", twoVertices, 3, 2, "fewer than three vertices"},
        {"no vertices", noVertices, 0, 0, "fewer than three vertices"},
        {"two indices", noTriangle, 2, 3, "fewer than three indices"},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes;
        // The counts are passed to MeshPayload separately. Each bad mesh is followed by a good one
        // that must still load.
        modelwriter::AppendChunk(bytes, modelwriter::kMeshTag,
                                 modelwriter::MeshPayload(c.mesh, c.indexCount, c.vertexCount));
        modelwriter::AppendChunk(bytes, modelwriter::kMeshTag, modelwriter::MeshPayload(Triangle("after")));
        const ModelFileContents read = Parse(bytes);
        ASSERT_EQ(read.meshes.size(), 1u) << c.name;
        EXPECT_EQ(read.meshes[0].name, "after") << c.name;
        ASSERT_EQ(read.errors.size(), 1u) << c.name;
        EXPECT_NE(read.errors[0].find(c.reason), std::string::npos) << c.name << ": " << read.errors[0];
    }
    // A count that claims more than the file holds is a cut, not an allocation.
    std::vector<unsigned char> huge;
    // A count of 0xFFFFFFFF with only three indices' worth of bytes is reported as cut short, and
    // no mesh is kept.
    modelwriter::AppendChunk(huge, modelwriter::kMeshTag, modelwriter::MeshPayload(Triangle(), 0xFFFFFFFFu, 3));
    EXPECT_TRUE(Parse(huge).meshes.empty());
    EXPECT_NE(Parse(huge).errors.at(0).find("cut short"), std::string::npos);
}

// A mesh chunk whose length is not what its counts and name take has one of them damaged: the
// mesh is left out with a line giving the length as written and the bytes used, and the mesh
// after it still loads.
TEST(ModelFile, AMeshChunkLengthOtherThanItsCountsTakeLeavesTheMeshOutAndNamesBoth) {
    const std::vector<unsigned char> payload = modelwriter::MeshPayload(Triangle("damaged"));
    const uint32_t holds = static_cast<uint32_t>(payload.size());
    // The lengths tried are one short and one long of the real size, zero, and two very large
    // values. The error gives the length written and the size the counts and name take, and the
    // parser moves on by the latter.
    for (const uint32_t length : {holds - 1, holds + 1, 0u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        std::vector<unsigned char> bytes;
        modelwriter::AppendChunk(bytes, modelwriter::kMeshTag, payload);
        // Bytes 4 to 7 of the chunk are overwritten; the expected error reports this field as the
        // chunk length.
        std::memcpy(bytes.data() + 4, &length, sizeof length);
        modelwriter::AppendChunk(bytes, modelwriter::kMeshTag, modelwriter::MeshPayload(Triangle("after")));
        const ModelFileContents read = Parse(bytes);
        ASSERT_EQ(read.meshes.size(), 1u) << length;
        EXPECT_EQ(read.meshes[0].name, "after") << length;
        ASSERT_EQ(read.errors.size(), 1u) << length;
        EXPECT_EQ(read.errors[0], "mesh 0 \"damaged\" chunk length " + std::to_string(length) + " is not the " +
                                      std::to_string(holds) + " bytes its counts and name take (" +
                                      std::to_string(holds) + " used to find the next chunk)");
    }
}

// A model that draws nothing says so by its file: missing, empty, or only a foreign chunk.
TEST(ModelFile, AFileWithoutMeshesGivesAModelWithoutMeshesAndALogLine) {
    gfxtest::ResourceFixture f;
    std::vector<unsigned char> foreign;
    modelwriter::AppendChunk(foreign, 0x4E474F46u, {1, 2, 3, 4});
    const struct {
        const char* name;
        std::optional<std::string> bytes;
        const char* said;
    } cases[] = {{"missing.bin", std::nullopt, "could not be read"},
                 {"empty.bin", std::string(), "holds no meshes"},
                 {"foreign.bin", AsText(foreign), "holds no meshes"}};
    for (const auto& c : cases) {
        // Cases with bytes write a file, while the missing case only forms a path under the tree.
        const std::string path = c.bytes ? f.File(c.name, *c.bytes).fullPath : f.tree.Path(c.name);
        // The log is captured per case, so each message must appear exactly once for that model.
        qvtest::CapturedLog log;
        Model* model = f.manager->CreateModel(SD::FilePath(path.c_str()), nullptr);
        EXPECT_TRUE(model->GetMeshes().empty()) << c.name;
        EXPECT_EQ(qvtest::Occurrences(log.Text(), "Model file \"" + path + "\" " + c.said), 1u) << log.Text();
    }
}

// Each sample file under the source tree must parse to at least one mesh with no error.
TEST(ModelFile, TheSampleModelsAndThePhysicsSampleHillRead) {
    for (const char* file :
         {"/Graphics/Models/UnitCube.bin", "/Graphics/Models/Teapot.bin", "/Assets/Models/fin/SampleHill.bin"}) {
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(SD::ReadWholeFile(qvtest::SourceDir() + file, bytes)) << file;
        const ModelFileContents read = Parse(bytes);
        EXPECT_FALSE(read.meshes.empty()) << file;
        EXPECT_TRUE(read.errors.empty()) << file << ": " << (read.errors.empty() ? "" : read.errors[0]);
    }
}

TEST(ModelFile, DescriptionErrorsNameTheirLine) {
    std::vector<MeshDescription> meshes;
    std::string error;
    // A v line with 3 numbers fails at its own line, 2.
    EXPECT_FALSE(modelwriter::ParseDescription("mesh a\nv 1 2 3\nend\n", meshes, error));
    EXPECT_EQ(error, "line 2: a vertex needs 8 numbers");
    meshes.clear();
    // A mesh that is never ended is reported at the line of its mesh header.
    EXPECT_FALSE(modelwriter::ParseDescription("mesh a\n", meshes, error));
    EXPECT_EQ(error, "line 1: mesh a is not ended");
    meshes.clear();
    EXPECT_FALSE(modelwriter::ParseDescription("mesh a\nv 0 0 0 0 0 1 0 0\nf 0 0 1\nend\n", meshes, error));
    EXPECT_EQ(error, "line 4: mesh a has a face past its vertices");
    std::string many = "mesh big\n";
    for (int i = 0; i < 65536; ++i) many += "v 0 0 0 0 0 1 0 0\n";
    meshes.clear();
    EXPECT_FALSE(modelwriter::ParseDescription(many + "end\n", meshes, error));
    EXPECT_EQ(error, "line 65538: mesh big has more than 65535 vertices or indices");
}

}  // namespace
