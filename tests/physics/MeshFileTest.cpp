// Physics mesh data: built from model files, written and read back through the data files,
// cached by name; malformed files are logged and give meshes without triangles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "PhysicsTestSupport.h"
#include "core/FileUtil.h"
#include "physics/MeshFile.h"
#include "physics/PairTests.h"
#include "support/CapturedLog.h"

namespace {

using namespace physicstest;
using namespace Gedankenexperiment;

// Appends v as four bytes, lowest first, so 0x01020304 becomes 04 03 02 01. Every count, index,
// tag and size in these tests is written this way.
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char(v >> (8 * i)));
}

// The float's bit pattern is copied into an integer with memcpy and then stored like any other
// word, so a NaN or -1.0f lands in the file exactly as its bits.
void PutF32(std::string& out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    PutU32(out, bits);
}

// Frames a payload with its tag and its length. The length counts the payload only, so Chunk(0x55,
// "abc") is 11 bytes and its size field reads 3.
std::string Chunk(uint32_t tag, const std::string& payload) {
    std::string out;
    PutU32(out, tag);
    PutU32(out, uint32_t(payload.size()));
    return out + payload;
}

// The mesh chunk of a model file: an unused word, the indices, the vertices (position, normal,
// uv) and the mesh's name.
std::string ModelMesh(const std::vector<uint32_t>& indices, const std::vector<SD::Vec3>& points) {
    std::string payload;
    PutU32(payload, 7);
    PutU32(payload, uint32_t(indices.size()));
    for (uint32_t i : indices) PutU32(payload, i);
    PutU32(payload, uint32_t(points.size()));
    // Every point gets the same normal (0, 1, 0) and uv (0.5, 0.5), 32 bytes per vertex. With 6
    // indices the vertices begin at offset 44 of the chunk: 8 header bytes, the word, the index
    // count, 24 index bytes and the vertex count.
    for (const SD::Vec3& p : points) {
        for (float f : {p.x, p.y, p.z, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f}) PutF32(payload, f);
    }
    // The name is prefixed with its length in one byte, 4 for "Hill". Every model built here
    // carries that name, whatever file it is written to.
    payload.push_back(4);
    payload += "Hill";
    return Chunk(kMeshChunkTag, payload);
}

// A square of two triangles 20 wide at height 0.
const std::vector<SD::Vec3> kSquare = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
// Both triangles wind so that (v1 - v0) x (v2 - v0) is (0, 400, 0), pointing up. For 0, 3, 2 that
// is (0, 0, 20) x (20, 0, 20).
const std::vector<uint32_t> kSquareIndices = {0, 3, 2, 0, 2, 1};

// Each test writes its model and data files into the fixture's tree under Assets, which the logged
// messages name as ../Assets.
class MeshFileTest : public PhysicsWorld {
protected:
    // The data folder is created up front so that saving a built mesh can succeed. The test
    // without the folder removes it to see the failure.
    MeshFileTest() { std::filesystem::create_directories(tree.Path("Assets/PhysicsMeshData")); }
    void Model(const std::string& name, const std::string& bytes) { tree.Write("Assets/Models/fin/" + name, bytes); }
    void Data(const std::string& name, const std::string& bytes) {
        tree.Write("Assets/PhysicsMeshData/" + name, bytes);
    }
    // Serialises the mesh with the game's own writer, giving the bytes that the malformed-file
    // cases patch and the foreign-chunk case appends.
    std::string DataFile(const MeshData& mesh) {
        std::vector<unsigned char> bytes = WriteMeshDataFile(mesh);
        return std::string(bytes.begin(), bytes.end());
    }
    // A fresh cache, as in the next run of the game.
    void NextRun() { Physics_System::DestroyInstance(); }
};

TEST_F(MeshFileTest, AMissingDataFileIsBuiltFromTheModelSavedAndReadNextRun) {
    // A foreign chunk comes first, so the model reader has to skip it by its size field to find
    // the mesh chunk.
    Model("Hill", Chunk(0x1234, "other") + ModelMesh(kSquareIndices, kSquare));
    qvtest::StderrCapture err;
    auto built = LoadPhysicsMesh("Hill");
    ASSERT_EQ(built->triangles.size(), 2u);
    EXPECT_NE(err.Text().find("Physics mesh file ../Assets/PhysicsMeshData/Hill is missing: it is built from the "
                              "model ../Assets/Models/fin/Hill and written"),
              std::string::npos)
        << err.Text();
    // The extents are half sizes about the origin: the square runs from -10 to 10 in x and z and
    // lies flat at height 0.
    EXPECT_EQ(built->extents, SD::Vec3(10, 0, 10));
    for (const MeshVertex& v : built->vertices) EXPECT_EQ(v.normal, SD::Vec3(0, 1, 0));
    // The first triangle reaches into every quadrant but (x > 0, z < 0), the second into every
    // one but (x < 0, z > 0).
    EXPECT_EQ(built->quadrantBits, (std::vector<uint8_t>{0b0111, 0b1110}));
    ASSERT_TRUE(tree.Exists("Assets/PhysicsMeshData/Hill"));
    const std::string file = tree.Read("Assets/PhysicsMeshData/Hill");
    // Tag, chunk size counting its 8 header bytes, 4 vertices, 2 triangles, extents.
    ASSERT_EQ(file.size(), 8u + 4 + 4 * 24 + 4 + 2 * 12 + 12);
    EXPECT_EQ(file.substr(0, 4), "hsem");
    // The fifth byte is the low byte of the size field. The file is 8 + 4 + 96 + 4 + 24 + 12 = 148
    // bytes, under 256, so that byte alone equals the whole length, header included.
    EXPECT_EQ(uint8_t(file[4]), file.size());

    // The same name again comes from the cache, even with both files gone.
    std::filesystem::remove(tree.Path("Assets/PhysicsMeshData/Hill"));
    std::filesystem::remove(tree.Path("Assets/Models/fin/Hill"));
    // Pointer equality: the very object built above is handed back, not a fresh read.
    EXPECT_EQ(LoadPhysicsMesh("Hill"), built);

    // Only the data file is put back and the cache is dropped, so the mesh read next can only come
    // from that file; the model is still absent at the end.
    Data("Hill", file);
    NextRun();
    auto read = LoadPhysicsMesh("Hill");
    // Each read vertex must match its built one in position and normal, so writing and reading
    // keep both the order and the values.
    ASSERT_EQ(read->vertices.size(), built->vertices.size());
    for (size_t i = 0; i < read->vertices.size(); ++i) {
        EXPECT_EQ(read->vertices[i].position, built->vertices[i].position);
        EXPECT_EQ(read->vertices[i].normal, built->vertices[i].normal);
    }
    EXPECT_EQ(read->quadrantBits, built->quadrantBits);
    EXPECT_FALSE(tree.Exists("Assets/Models/fin/Hill"));
}

// Each sample data file is what the game builds and saves from the model beside it when the file
// is missing, so the faces front the same way, and a sphere rests on them alike, whichever it
// reads.
TEST_F(MeshFileTest, EverySampleDataFileIsWhatTheGameBuildsFromItsModel) {
    int samples = 0;
    // Only each shipped sample's model is copied into the test tree, so the load must build the
    // mesh and save it. The saved bytes must then equal the shipped data file exactly.
    for (const auto& entry : std::filesystem::directory_iterator(qvtest::SourceDir() + "/Assets/PhysicsMeshData")) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        std::vector<unsigned char> model, sample;
        ASSERT_TRUE(SD::ReadWholeFile(qvtest::SourceDir() + "/Assets/Models/fin/" + name, model));
        ASSERT_TRUE(SD::ReadWholeFile(entry.path().string(), sample));
        Model(name, std::string(model.begin(), model.end()));
        EXPECT_FALSE(LoadPhysicsMesh(name)->triangles.empty());
        EXPECT_EQ(tree.Read("Assets/PhysicsMeshData/" + name), std::string(sample.begin(), sample.end()));
        ++samples;
    }
    // An empty or missing sample folder would otherwise let the loop pass without checking
    // anything.
    EXPECT_GT(samples, 1) << "the hill and the islands";
}

// A file holding no mesh is rebuilt from the model, told on a line naming both files, and what it
// held is kept aside rather than written over unseen.
TEST_F(MeshFileTest, AFileWithoutAMeshChunkIsRebuiltAndKeptAsideAndOneAfterAForeignChunkIsRead) {
    Model("Hill", ModelMesh(kSquareIndices, kSquare));
    // A single chunk with a foreign tag and no mesh chunk at all, the case that the rebuild and
    // keep-aside applies to.
    const std::string damaged = Chunk(0x77777777, "not a mesh");
    Data("Hill", damaged);
    {
        qvtest::CapturedLog log;
        EXPECT_EQ(LoadPhysicsMesh("Hill")->triangles.size(), 2u);
        // Exactly one line, naming the data file, the model and where the old bytes went.
        EXPECT_EQ(qvtest::Occurrences(log.Text(),
                                      "Physics mesh file ../Assets/PhysicsMeshData/Hill holds no mesh "
                                      "chunk: it is rebuilt from the model ../Assets/Models/fin/Hill, "
                                      "and the file it held is kept as "
                                      "../Assets/PhysicsMeshData/Hill.unread"),
                  1u)
            << log.Text();
    }
    EXPECT_EQ(tree.Read("Assets/PhysicsMeshData/Hill").substr(0, 4), "hsem");  // rebuilt
    // The kept file holds the damaged bytes unchanged.
    EXPECT_EQ(tree.Read("Assets/PhysicsMeshData/Hill.unread"), damaged);

    // One triangle over three vertices. No model named Tri is written, so its count can only come
    // from the data file, read past the foreign chunk.
    MeshData one = BuildMeshData({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{{0, 2, 1}}});
    Data("Tri", Chunk(0x77777777, "skip me") + DataFile(one));
    EXPECT_EQ(LoadPhysicsMesh("Tri")->triangles.size(), 1u);
}

// Run after run, each with another file holding no mesh: every file is kept aside under a name of
// its own, numbered after the first, and none kept earlier is written over; each line names where.
TEST_F(MeshFileTest, FilesKeptAsideRunAfterRunAreNumberedAndNeverWrittenOver) {
    Model("Hill", ModelMesh(kSquareIndices, kSquare));
    const std::string folder = "Assets/PhysicsMeshData/";
    // Each run's held bytes differ, and the third has another tag, so every kept file can be told
    // apart. The names run .unread, .unread.2, .unread.3.
    const struct {
        std::string held;
        const char* keptAs;
    } runs[] = {{Chunk(0x77777777, "first"), "Hill.unread"},
                {Chunk(0x77777777, "second"), "Hill.unread.2"},
                {Chunk(0x66666666, "third"), "Hill.unread.3"}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.keptAs);
        // Dropping the cache before each run makes every load read the file afresh instead of
        // answering from memory.
        NextRun();
        Data("Hill", run.held);
        qvtest::CapturedLog log;
        EXPECT_EQ(LoadPhysicsMesh("Hill")->triangles.size(), 2u);
        EXPECT_EQ(qvtest::Occurrences(log.Text(), std::string("the file it held is kept as ../") + folder + run.keptAs),
                  1u)
            << log.Text();
        // Each run also writes the rebuilt mesh over the data file, so only the kept copies hold
        // the old bytes.
        EXPECT_EQ(tree.Read(folder + "Hill").substr(0, 4), "hsem");
    }
    // The kept files are read only after all runs, so a later run writing over an earlier copy
    // would show here.
    for (const auto& run : runs) EXPECT_EQ(tree.Read(folder + run.keptAs), run.held) << run.keptAs;
}

// A file that does not open for a reason other than its absence (here a link to itself) is not
// written over: the mesh is built from the model, and the line says why the file was not read.
TEST_F(MeshFileTest, ADataFileThatDoesNotOpenIsBuiltButNotWrittenOver) {
    Model("Loop", ModelMesh(kSquareIndices, kSquare));
    // The link names itself, so opening it fails with a loop error rather than as a missing file.
    std::filesystem::create_symlink("Loop", tree.Path("Assets/PhysicsMeshData/Loop"));
    qvtest::StderrCapture err;
    EXPECT_EQ(LoadPhysicsMesh("Loop")->triangles.size(), 2u);
    EXPECT_NE(err.Text().find("Physics mesh file ../Assets/PhysicsMeshData/Loop cannot be opened ("), std::string::npos)
        << err.Text();
    // It is still a link afterwards: the mesh built from the model was not saved over it.
    EXPECT_TRUE(std::filesystem::is_symlink(tree.Path("Assets/PhysicsMeshData/Loop")));
}

TEST_F(MeshFileTest, MalformedDataFilesAreLoggedAndGiveNoContact) {
    // Built from the same square, good has 4 vertices and 2 triangles. Its vertex count sits at 8,
    // vertices from 12, triangle count at 108, triangles from 112 and extents from 136, 148 bytes
    // in all.
    const MeshData square = BuildMeshData(kSquare, {{{0, 3, 2}}, {{0, 2, 1}}});
    const std::string good = DataFile(square);
    // Overwrites bytes in place, keeping the length; patched(8, huge) replaces only the four bytes
    // of the vertex count.
    auto patched = [&](size_t at, const std::string& bytes) {
        return good.substr(0, at) + bytes + good.substr(at + bytes.size());
    };
    std::string huge, nan, far, negative;
    PutU32(huge, 0xFFFFFFF0u);
    PutF32(nan, std::nanf(""));
    PutU32(far, 4);
    PutF32(negative, -1.0f);
    // The offset of the triangle count: 8 header bytes, the vertex count and four 24-byte
    // vertices.
    const size_t triangles = 12 + 4 * 24;
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
    };
    // Each error names the offset where the failing item starts. NanVertex puts the NaN in the
    // second float of vertex 1, at 40, yet 36 is reported, where that vertex begins. FarIndex sets
    // the last index of triangle 1 to 4, one past the highest vertex, and 124 is where that
    // triangle starts. NegativeExtents makes the second extent -1.
    const Case cases[] = {
        {"Header", good.substr(0, 8), "vertex count past the end of the file at offset 8"},
        {"HugeVertexCount", patched(8, huge), "vertex count past the end of the file at offset 12"},
        {"CutVertices", good.substr(0, 12 + 30), "vertex count past the end of the file at offset 12"},
        {"NanVertex", patched(12 + 24 + 4, nan), "vertex that is not a finite number at offset 36"},
        {"HugeTriangleCount", patched(triangles, huge), "triangle count past the end of the file at offset 112"},
        {"CutTriangles", good.substr(0, triangles + 4 + 12), "triangle count past the end of the file at offset 112"},
        {"FarIndex", patched(triangles + 4 + 12 + 8, far),
         "triangle naming a vertex beyond the vertex count at offset 124"},
        {"CutExtents", good.substr(0, good.size() - 4), "extents cut short at offset 136"},
        {"NegativeExtents", patched(good.size() - 8, negative), "extents that are not finite sizes at offset 136"},
    };
    for (const Case& c : cases) {
        Model(c.name, ModelMesh(kSquareIndices, kSquare));  // never used: the file exists
        Data(c.name, c.bytes);
    }
    Data("Good", good);
    qvtest::StderrCapture err;
    // Every malformed file gives a mesh without triangles, even though a valid model with the same
    // name is present.
    for (const Case& c : cases) EXPECT_TRUE(LoadPhysicsMesh(c.name)->triangles.empty()) << c.name;
    // A good file in the same folder still loads, so the failures come from the bytes alone.
    EXPECT_EQ(LoadPhysicsMesh("Good")->triangles.size(), 2u);
    const std::string log = err.Text();
    for (const Case& c : cases) {
        EXPECT_NE(log.find(std::string("Physics mesh file ../Assets/PhysicsMeshData/") + c.name + ": " + c.error),
                  std::string::npos)
            << c.name << "\n"
            << log;
        // A malformed file that does open is left as it was, unlike a file without a mesh chunk,
        // which is rebuilt and kept aside.
        EXPECT_EQ(tree.Read(std::string("Assets/PhysicsMeshData/") + c.name), c.bytes) << c.name << " was replaced";
    }

    // A sphere falling onto such a mesh meets nothing.
    SD::GameObject* object = factory.NewGameObject();
    // The mesh comes from FarIndex, one of the malformed files, so it holds no triangles.
    auto* collider = static_cast<Collider*>(object->AddComponent(SD::CID_Collider));
    auto mesh = std::make_unique<Mesh>();
    mesh->data = LoadPhysicsMesh("FarIndex");
    collider->SetShape(std::move(mesh));
    object->Initialize(false);
    SD::GameObject* ballObject = factory.NewGameObject();
    auto* ball = static_cast<Collider*>(ballObject->AddComponent(SD::CID_Collider));
    auto sphere = std::make_unique<Sphere>();
    sphere->radius = 1;
    ball->SetShape(std::move(sphere));
    ballObject->Initialize(false);
    // The sphere, radius 1, has its centre at height 0.8 and is moving down from 1.0. It reaches
    // 0.2 below the square's plane at (2, 3), well inside the square's 20-wide span.
    ball->position = {2, 0.8f, 3};
    ball->previousPosition = {2, 1.0f, 3};
    ContactTable contacts;
    // There is no contact, since the loaded mesh has no triangles to meet.
    EXPECT_FALSE(SphereMesh(*ball->GetShape(), ball->position, *collider->GetShape(), collider->position, contacts));
}

TEST_F(MeshFileTest, MalformedModelsAreLoggedGiveNoTrianglesAndAreNotSaved) {
    // The unused word, then an index count of 0xFFFFFFF0 with no indices after it. The indices
    // would start at offset 16, which the error names.
    std::string hugeCount;
    PutU32(hugeCount, 7);
    PutU32(hugeCount, 0xFFFFFFF0u);
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
    };
    // Overrun keeps the tag and the first two size bytes and adds ff ff ff 7f, so the size field
    // reads 0xFFFF0003 while only two bytes follow. NanVertex's offset 76 is vertex 1: 8 + 4 + 4 +
    // 24 index bytes + 4 + 32 for vertex 0. CutVertices keeps 60 bytes, 16 of them vertex data.
    const Case cases[] = {
        {"Empty", "", "no mesh chunk"},
        {"Foreign", Chunk(0x55, "abc"), "no mesh chunk"},
        {"Overrun", Chunk(0x55, "abc").substr(0, 6) + "\xff\xff\xff\x7f", "no mesh chunk"},
        {"HugeIndexCount", Chunk(kMeshChunkTag, hugeCount), "index count past the end of the file at offset 16"},
        {"BadIndex", ModelMesh({0, 1, 9}, kSquare), "triangle 0 names vertex 9 of 4"},
        {"NanVertex", ModelMesh(kSquareIndices, {{0, 0, 0}, {std::nanf(""), 0, 0}, {1, 0, 1}, {0, 0, 1}}),
         "vertex that is not a finite number at offset 76"},
        {"CutVertices", ModelMesh(kSquareIndices, kSquare).substr(0, 60), "vertex count past the end of the file"},
    };
    for (const Case& c : cases) Model(c.name, c.bytes);
    qvtest::StderrCapture err;
    for (const Case& c : cases) EXPECT_TRUE(LoadPhysicsMesh(c.name)->triangles.empty()) << c.name;
    // A name with neither a data file nor a model still gives an empty mesh and a line of its own.
    EXPECT_TRUE(LoadPhysicsMesh("NoModelAtAll")->triangles.empty());
    const std::string log = err.Text();
    for (const Case& c : cases) {
        EXPECT_NE(log.find(std::string("Model file ../Assets/Models/fin/") + c.name + ": " + c.error),
                  std::string::npos)
            << c.name << "\n"
            << log;
        // A model that fails leaves no data file, so nothing built from it is kept for later runs.
        EXPECT_FALSE(tree.Exists(std::string("Assets/PhysicsMeshData/") + c.name)) << c.name;
    }
    EXPECT_NE(log.find("Physics mesh NoModelAtAll has no model file ../Assets/Models/fin/NoModelAtAll"),
              std::string::npos);
}

TEST_F(MeshFileTest, AnIndexCountThatIsNoMultipleOfThreeKeepsTheVerticesInPlace) {
    // With seven indices the stray seventh is dropped, giving two triangles. The four vertices
    // keep their order, so vertex 2 is still at (10, 0, 10).
    Model("Odd", ModelMesh({0, 3, 2, 0, 2, 1, 3}, kSquare));
    auto mesh = LoadPhysicsMesh("Odd");
    EXPECT_EQ(mesh->triangles.size(), 2u);
    ASSERT_EQ(mesh->vertices.size(), 4u);
    EXPECT_EQ(mesh->vertices[2].position, SD::Vec3(10, 0, 10));
}

TEST(ModelTurn, EachWholeTriangleSwapsItsLastTwoIndicesAndNothingElseChanges) {
    const std::string foreign = Chunk(0x55, "abc");
    const std::string model = foreign + ModelMesh({0, 3, 2, 0, 2, 1, 3}, kSquare);
    std::vector<unsigned char> bytes(model.begin(), model.end());
    std::string error;
    // The model bytes are changed in place; a foreign chunk comes before the mesh chunk and must
    // be skipped and left as it was.
    ASSERT_TRUE(TurnModelTriangles(bytes, error)) << error;
    // 0, 3, 2 becomes 0, 2, 3 and 0, 2, 1 becomes 0, 1, 2, which turns each face's cross product
    // from +y to -y. The stray seventh index, 3, belongs to no triangle and stays.
    const std::string turned = foreign + ModelMesh({0, 2, 3, 0, 1, 2, 3}, kSquare);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), turned) << "the stray last index stays";

    const std::string bad = ModelMesh({0, 1, 9}, kSquare);
    bytes.assign(bad.begin(), bad.end());
    // On an index past the vertex count the call fails, sets the error text and leaves the bytes
    // untouched.
    EXPECT_FALSE(TurnModelTriangles(bytes, error));
    EXPECT_EQ(error, "triangle 0 names vertex 9 of 4");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), bad);
}

TEST_F(MeshFileTest, WithoutTheDataFolderTheMeshIsUsedAndTheFailureShown) {
    // Without the folder the save fails, yet the mesh is still returned and the error line appears
    // once.
    std::filesystem::remove_all(tree.Path("Assets/PhysicsMeshData"));
    Model("Hill", ModelMesh(kSquareIndices, kSquare));
    qvtest::CapturedLog log;
    auto mesh = LoadPhysicsMesh("Hill");
    const std::string text = log.Text();
    EXPECT_EQ(mesh->triangles.size(), 2u);
    EXPECT_EQ(qvtest::Occurrences(text,
                                  "ERROR SAVING OUT PHYSICS MESH DATA: Hill. Make sure there is a folder labeled "
                                  "PhysicsMeshData in Assets."),
              1u)
        << text;
}

TEST(MeshWeld, VerticesWithinTheToleranceBecomeOne) {
    struct Case {
        float apart;
        size_t merged;
        uint32_t corner;
    };
    // Vertex 3 sits apart from vertex 0 by the given amount in x and z. At 0.00005 it merges into
    // vertex 0 and the count is 1; at 0.0002 it stays and the count is 0, so the tolerance lies
    // between them.
    for (const Case& c : {Case{0.00005f, 1, 0}, Case{0.0002f, 0, 3}}) {
        std::vector<SD::Vec3> points = {{1, 2, 3}, {5, 0, 0}, {0, 5, 0}, {1 + c.apart, 2, 3 - c.apart}};
        std::vector<MeshTriangle> triangles = {{{0, 1, 2}}, {{3, 2, 1}}};
        EXPECT_EQ(WeldVertices(points, triangles), c.merged) << c.apart;
        EXPECT_EQ(triangles[1].index[0], c.corner) << c.apart;
    }
    // Only the first corner naming the merged vertex moves.
    std::vector<SD::Vec3> points = {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}};
    std::vector<MeshTriangle> triangles = {{{1, 2, 1}}};
    WeldVertices(points, triangles);
    EXPECT_EQ(triangles[0].index[0], 0u);
    // The last corner still names vertex 1, the same rule as the break in the scan below.
    EXPECT_EQ(triangles[0].index[2], 1u);
}

// The weld as its rule reads: each unmerged vertex against every later one.
void WeldByScan(const std::vector<SD::Vec3>& points, std::vector<MeshTriangle>& triangles) {
    std::vector<bool> merged(points.size());
    for (uint32_t i = 0; i < points.size(); ++i) {
        // A vertex already merged into an earlier one is never a target itself. Each vertex
        // therefore joins the first earlier unmerged vertex within tolerance, and chains do not
        // form.
        if (merged[i]) continue;
        for (uint32_t j = i + 1; j < points.size(); ++j) {
            const SD::Vec3 d = points[i] - points[j];
            // The check is per axis, a box of half size kWeldTolerance rather than a distance, so
            // a point off by the tolerance on all three axes still merges.
            if (std::fabs(d.x) > kWeldTolerance || std::fabs(d.y) > kWeldTolerance || std::fabs(d.z) > kWeldTolerance)
                continue;
            merged[j] = true;
            for (MeshTriangle& t : triangles)
                for (uint32_t& corner : t.index)
                    if (corner == j) {
                        corner = i;
                        // Only the first matching corner of each triangle is renamed; the
                        // remaining triangles are still visited.
                        break;
                    }
        }
    }
}

TEST(MeshWeld, TheGridWeldAgreesWithAScanOfEveryPair) {
    std::mt19937 rng(99);
    // The points fall on a 13 by 13 grid of cells 0.001 apart, each jittered by up to 0.00012 per
    // axis. Points in one cell can differ by up to 0.00024, on both sides of the tolerance, while
    // neighbouring cells stay at least 0.00076 apart. The fixed seed makes the run repeatable.
    std::uniform_int_distribution<int> cell(0, 12);
    std::uniform_real_distribution<float> jitter(-0.00012f, 0.00012f);
    std::vector<SD::Vec3> points;
    for (int i = 0; i < 3000; ++i)
        points.push_back({cell(rng) * 0.001f + jitter(rng), cell(rng) * 0.001f + jitter(rng), 0.25f + jitter(rng)});
    std::uniform_int_distribution<uint32_t> pick(0, uint32_t(points.size() - 1));
    // 4000 triangles with random corners, some repeating a vertex, exercise the first-corner rule.
    std::vector<MeshTriangle> triangles(4000);
    for (MeshTriangle& t : triangles) t = {{pick(rng), pick(rng), pick(rng)}};
    std::vector<MeshTriangle> expected = triangles;
    WeldByScan(points, expected);
    WeldVertices(points, triangles);
    for (size_t t = 0; t < triangles.size(); ++t)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(triangles[t].index[c], expected[t].index[c]) << t << "," << c;
}

TEST(MeshNormals, EachDistinctFaceNormalCountsOncePerVertex) {
    // A corner of a cube: three faces meet at the origin, the top face made of two triangles.
    const std::vector<SD::Vec3> points = {{0, 0, 0},  {0, 0, -1},  {-1, 0, -1}, {-1, 0, 0},
                                          {0, -1, 0}, {-1, -1, 0}, {0, -1, -1}, {5, 5, 5}};
    const std::vector<MeshTriangle> triangles = {
        {{0, 1, 2}}, {{0, 2, 3}},  // top, +y
        {{0, 3, 5}}, {{0, 5, 4}},  // front, +z
        {{0, 4, 6}}, {{0, 6, 1}},  // side, +x
        {{7, 7, 7}},               // no area
    };
    // At vertex 0 three faces meet, with normals +y, +z and +x. The top's two triangles share +y,
    // which counts once, so the sum (1, 1, 1) normalises to k on every axis; counting it twice
    // would give (1, 2, 1) over the square root of 6.
    const std::vector<SD::Vec3> normals = VertexNormals(points, triangles);
    const float k = 1.0f / std::sqrt(3.0f);
    EXPECT_NEAR(normals[0].x, k, 1e-6f);
    EXPECT_NEAR(normals[0].y, k, 1e-6f);
    EXPECT_NEAR(normals[0].z, k, 1e-6f);
    // Vertex 2 lies only on top triangles, so its normal is exactly +y.
    EXPECT_EQ(normals[2], SD::Vec3(0, 1, 0));
    EXPECT_EQ(normals[7], SD::Vec3());  // only a triangle without area uses it
}

}  // namespace
