/*
 * Tests how the graphics system files assets under names and fills its tables. The tests cover
 * names taken from paths, the texture, material and model tables that the art manifests fill, the
 * effects bound to material passes and to roles, the built-in models, and the normal maps
 * generated from height maps at start-up. Most tests build a gfxtest::GraphicsFixture, copy the
 * sample asset folders into its temporary tree, and load through gfxtest::LoadArt or the
 * single-file loaders. They then inspect the results with the Find methods and check the Graphics_
 * status each load returns. Log output is captured per test, so a test can require that a problem
 * is told exactly once, or not at all.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "GraphicsTestSupport.h"
#include "core/FileUtil.h"
#include "graphics/ArtManifests.h"
#include "graphics/NormalMaps.h"
#include "graphics/resources/Effect.h"
#include "graphics/resources/Material.h"
#include "graphics/resources/Mesh.h"
#include "graphics/resources/Model.h"
#include "graphics/resources/ResourceManager.h"
#include "graphics/resources/Vertex.h"
#include "support/CapturedLog.h"
#include "support/ReadOnlyFolder.h"
#include "tests/platform/GfxDeviceProbe.h"
#include "tests/graphics/GraphicsInspector.h"
#include "tests/graphics/GraphicsProbes.h"

namespace {

using Aperture::Graphics_;
using Aperture::GraphicsInspector;
using Aperture::Resource::Material;
using Aperture::Resource::Model;

// Puts the sample textures, materials and models into the fixture's tree. Tests that skip it, such
// as AMissingMaterialLeavesTheMeshWithout and NoHeightMapsStopsStartUp, run with no sample art and
// rely on what that absence does.
void CopySampleAssets(qvtest::TempTree& tree) {
    for (const char* folder : {"Assets/Textures", "Assets/Materials", "Assets/Models"})
        qvtest::CopySampleFolder(tree, folder);
}

// A table name is mostly the file's stem in lower case, with either slash style accepted:
// Teapot.bin gives teapot and a backslash path gives wood. Some files are filed under a name of
// their own instead: simple.fx becomes forward_phong_illum and hud.fx becomes ui. A name with no
// extension stays as it is.
TEST(AssetNames, TableNamesAndFileNames) {
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"../Assets/Models/bin/Teapot.bin", "teapot"},
        {"../Assets/Textures/rock.png", "rock"},
        {"C:\\game\\Assets\\Textures\\wood.png", "wood"},
        {"../Graphics/shaders/simple.fx", "forward_phong_illum"},
        {"hud.fx", "ui"},
        {"noextension", "noextension"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Graphics_::GetAssetName(SD::FilePath(c.path)), c.name) << c.path;
    }
    // A name is looked up as it stands, else read as a path.
    EXPECT_EQ(Graphics_::ResolveAssetName("UnitCube.bin"), "cube");
    // The bare file name UnitCube.bin resolves to cube, while the full path resolves to its stem
    // UnitCube, so the two spellings are not interchangeable. A plain table name such as rock
    // comes back unchanged.
    EXPECT_EQ(Graphics_::ResolveAssetName("../Assets/Models/bin/UnitCube.bin"), "UnitCube");
    EXPECT_EQ(Graphics_::ResolveAssetName("rock"), "rock");
}

TEST(AssetLoading, ManifestsFillTheTablesAndModelsBindTheirMaterials) {
    gfxtest::GraphicsFixture f;
    CopySampleAssets(f.tree);
    Graphics_& g = *f.graphics;
    // LoadArt fills every table from the copied manifests; everything below depends on it
    // succeeding.
    ASSERT_TRUE(gfxtest::LoadArt(g));
    for (const char* texture : {"bricks", "wood", "concrete"}) EXPECT_NE(g.FindTexture(texture), nullptr) << texture;
    Material* bricks = g.FindMaterial("bricks");
    ASSERT_NE(bricks, nullptr);
    // bricks carries four passes, and each pass is bound to the effect filed under a fixed name:
    // Geometry to geo_buffer, Material to lit_material, Shadow to shadow_depth_buffer.
    for (const char* pass : {"Geometry", "Material", "Reflective", "Shadow"})
        EXPECT_TRUE(bricks->HasPass(pass)) << pass;
    EXPECT_EQ(bricks->GetEffect("Geometry"), g.FindEffect("geo_buffer"));
    EXPECT_EQ(bricks->GetEffect("Material"), g.FindEffect("lit_material"));
    EXPECT_EQ(bricks->GetEffect("Shadow"), g.FindEffect("shadow_depth_buffer"));
    EXPECT_NE(g.FindMaterial("transparent_blue")->GetEffect("Transparent"), nullptr);

    // The model file UnitCube.bin is found under cube, not under its stem. Its single mesh has 24
    // vertices, a minimum corner at -0.5 on each axis, and is bound to the wood material.
    auto* cube = dynamic_cast<Model*>(g.FindModel("cube"));
    ASSERT_NE(cube, nullptr) << "UnitCube.bin is filed as cube";
    ASSERT_EQ(cube->GetMeshes().size(), 1u);
    EXPECT_EQ(cube->GetMeshes()[0]->GetMaterial(), g.FindMaterial("wood"));
    EXPECT_EQ(gfxtest::MeshProbe::GetVertexCount(*cube->GetMeshes()[0]), 24u);
    EXPECT_EQ(cube->GetMeshes()[0]->GetBoundsMin(), (SD::Vec3{-0.5f, -0.5f, -0.5f}));
    ASSERT_NE(g.FindModel("teapot"), nullptr);

    // Tables are keyed by name, not by path: Teapot.bin from a different folder still reports
    // kAlreadyLoaded, because teapot is already filed. A material file that does not exist reports
    // kLoadFailed.
    EXPECT_EQ(g.LoadTextureFile("../Assets/Textures/wood.png"), Graphics_::kAlreadyLoaded);
    EXPECT_EQ(g.LoadModelFile("../Graphics/Models/Teapot.bin"), Graphics_::kAlreadyLoaded);
    EXPECT_EQ(g.LoadMaterialFile("../Assets/Materials/missing.mat"), Graphics_::kLoadFailed);
}

// A material file of only its name is filed under that name as a material of no passes, told
// once: a mesh that names it finds it, and draws nothing with it.
TEST(AssetLoading, AMaterialFileOfOnlyItsNameIsFiledWithNoPasses) {
    gfxtest::GraphicsFixture f;
    // The file holds only its name line and no pass definitions.
    f.tree.Write("Assets/Materials/meadow.mat", "meadow\n");
    qvtest::CapturedLog log;
    EXPECT_EQ(f.graphics->LoadMaterialFile("../Assets/Materials/meadow.mat"), Graphics_::kLoaded);
    Material* meadow = f.graphics->FindMaterial("meadow");
    ASSERT_NE(meadow, nullptr);
    EXPECT_EQ(meadow->ScenePasses(), 0u);
    // The message names both the file and the material. The next check, a single newline in the
    // whole log, proves nothing else was told during the load.
    EXPECT_EQ(qvtest::Occurrences(log.Text(), "Materials/meadow.mat\": material [meadow] has no passes"), 1u)
        << log.Text();
    EXPECT_EQ(qvtest::Occurrences(log.Text(), "\n"), 1u) << log.Text();
}

// The three art manifests as the loading screen reads them: a manifest that cannot be opened or
// lists nothing is told naming its file, the others are still read, and a second reading starts
// over.
TEST(ArtManifests, AManifestThatCannotBeReadIsToldByNameAndTheOthersStillList) {
    Debug::GlobalLogger logger;
    qvtest::TempTree tree;
    // two.man starts with a PATH line, followed by two quoted entries, so it lists 2. damaged.man
    // has text after a quote, a line with no quotes and a lone quote, and lists nothing.
    // binary.man holds raw bytes and also lists nothing.
    tree.Write("Assets/two.man", "PATH=\"../Assets\"\n\"a.png\"\n\"b.png\"\n");
    tree.Write("Assets/damaged.man", "\"a.png\" and more\nno quotes\n\"\n");
    tree.Write("Assets/binary.man", std::string("\0\x01\xff\"\x02", 5));
    // read is false only when a manifest cannot be opened (none.man, nowhere.man). A manifest that
    // opens but lists nothing still reads true, yet it is told by its quoted path.
    const struct {
        Aperture::ArtManifestPaths paths;
        bool read;
        size_t textures, materials, models;
        const char* told;  // the file a line names, or null for none
    } cases[] = {
        {{"../Assets/two.man", "../Assets/two.man", "../Assets/two.man"}, true, 2, 2, 2, nullptr},
        {{"../Assets/two.man", "../Assets/none.man", "../Assets/two.man"}, false, 2, 0, 2, "\"../Assets/none.man\""},
        {{"../Assets/damaged.man", "../Assets/two.man", "../Assets/two.man"},
         true,
         0,
         2,
         2,
         "\"../Assets/damaged.man\""},
        {{"../Assets/two.man", "../Assets/two.man", "../Assets/binary.man"}, true, 2, 2, 0, "\"../Assets/binary.man\""},
        {{"../nowhere.man", "../nowhere.man", "../nowhere.man"}, false, 0, 0, 0, "\"../nowhere.man\""},
    };
    // One ArtManifests is reused for every case. The counts after case 2 (materials 0 after 2 in
    // case 1) show that each Read starts its lists over rather than adding to them.
    Aperture::ArtManifests art;
    for (const auto& c : cases) {
        qvtest::CapturedLog log;
        EXPECT_EQ(art.Read(c.paths), c.read) << c.paths.materials;
        EXPECT_EQ(art.textures.size(), c.textures) << c.paths.textures;
        EXPECT_EQ(art.materials.size(), c.materials) << c.paths.materials;
        EXPECT_EQ(art.models.size(), c.models) << c.paths.models;
        // Cases with no file to name require a log that is completely empty, not just one without
        // a named file.
        if (c.told) {
            EXPECT_GE(qvtest::Occurrences(log.Text(), c.told), 1u) << log.Text();
        } else {
            EXPECT_EQ(log.Text(), "");
        }
    }
}

TEST(AssetLoading, ALostDeviceLoadsNothing) {
    gfxtest::GraphicsFixture f;
    CopySampleAssets(f.tree);
    // Once the device is lost, each loader returns kDeviceLost and files nothing, so the later
    // lookups find neither wood nor cube.
    platform::TestProbe<platform::gfx::Device>::Lose(f.Device(), 5);
    EXPECT_EQ(f.graphics->LoadTextureFile("../Assets/Textures/wood.png"), Graphics_::kDeviceLost);
    EXPECT_EQ(f.graphics->LoadModelFile("../Graphics/Models/UnitCube.bin"), Graphics_::kDeviceLost);
    EXPECT_EQ(f.graphics->LoadMaterialFile("../Assets/Materials/wood.mat"), Graphics_::kDeviceLost);
    EXPECT_EQ(f.graphics->FindTexture("wood"), nullptr);
    EXPECT_EQ(f.graphics->FindModel("cube"), nullptr);
}

TEST(AssetLoading, TexturesLoadOnceUnderTheirName) {
    gfxtest::GraphicsFixture f;
    CopySampleAssets(f.tree);
    EXPECT_EQ(f.graphics->LoadTextureFile("../Assets/Textures/wood.png"), Graphics_::kLoaded);
    // Loading the same path twice reports kAlreadyLoaded the second time rather than loading the
    // file again.
    EXPECT_EQ(f.graphics->LoadTextureFile("../Assets/Textures/wood.png"), Graphics_::kAlreadyLoaded);
}

TEST(BuiltInModels, EveryModelExistsWithItsMeshesAndASecondCallKeepsTheFirst) {
    gfxtest::GraphicsFixture f;
    CopySampleAssets(f.tree);
    Graphics_& g = *f.graphics;
    // The art is loaded first so that the materials the built-in models name exist when
    // CreateBuiltInModels binds them.
    ASSERT_TRUE(gfxtest::LoadArt(g));
    g.CreateBuiltInModels();
    struct Case {
        const char* model;
        size_t meshes;
        uint32_t vertices;
        const char* material;
    };
    // Each row gives the model name, its mesh count, the vertex count of its first mesh and that
    // mesh's material. For example, sphere expects 6 x 11 x 11 = 726 vertices.
    const Case cases[] = {
        {"water", 1, 4, "water"},
        {"transparent_sphere", 1, 256, "transparent_test"},
        {"transparent_sphere_lit", 1, 256, "transparent_lit_test"},
        {"plane", 1, 4, "bricks"},
        {"sphere", 1, 6 * 11 * 11, "lightSource"},
        {"pointLightSmall", 1, 256, "lightSource"},
        {"firefly", 1, 256, "fireflyGradiant"},
        {"cone", 1, 34, "bricks"},
        {"balls", 2, 256, "solid"},
        {"grass", 1, 12, "solid"},
    };
    for (const Case& c : cases) {
        auto* model = dynamic_cast<Model*>(g.FindModel(c.model));
        ASSERT_NE(model, nullptr) << c.model;
        EXPECT_EQ(model->GetName(), c.model);
        ASSERT_EQ(model->GetMeshes().size(), c.meshes) << c.model;
        EXPECT_EQ(gfxtest::MeshProbe::GetVertexCount(*model->GetMeshes()[0]), c.vertices) << c.model;
        EXPECT_EQ(model->GetMeshes()[0]->GetMaterial(), g.FindMaterial(c.material)) << c.model;
        EXPECT_NE(model->GetMeshes()[0]->GetMaterial(), nullptr) << c.model;
        EXPECT_TRUE(model->GetMeshes()[0]->IsLoaded()) << c.model;
    }
    // balls is the one model with two meshes; its second mesh takes transparent_blue, unlike its
    // first, which takes solid.
    EXPECT_EQ(dynamic_cast<Model*>(g.FindModel("balls"))->GetMeshes()[1]->GetMaterial(),
              g.FindMaterial("transparent_blue"));
    Aperture::Resource::iModel* first = g.FindModel("water");
    // A second CreateBuiltInModels keeps the model already filed, so the water pointer taken
    // before it stays the same.
    g.CreateBuiltInModels();
    EXPECT_EQ(g.FindModel("water"), first);
}

TEST(BuiltInModels, AMissingMaterialLeavesTheMeshWithout) {
    gfxtest::GraphicsFixture f;
    EXPECT_NE(Aperture::Resource::MeshVertex::GetDeclaration(), nullptr) << "start-up creates the declarations";
    EXPECT_NE(Aperture::Resource::LightVertex::GetDeclaration(), nullptr);
    // With no sample materials copied, the material water is not filed, so the water mesh is built
    // with a null material instead of failing.
    f.graphics->CreateBuiltInModels();
    auto* water = dynamic_cast<Model*>(f.graphics->FindModel("water"));
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(water->GetMeshes()[0]->GetMaterial(), nullptr);
}

TEST(EffectTable, ASecondEffectUnderANameReplacesTheFirstAndRebindsItsMaterials) {
    gfxtest::GraphicsFixture f;
    CopySampleAssets(f.tree);
    Graphics_& g = *f.graphics;
    ASSERT_TRUE(gfxtest::LoadArt(g));
    Aperture::Resource::Effect* old = g.FindEffect("lit_material");
    ASSERT_NE(old, nullptr);
    Aperture::Resource::ResourceManager* manager = g.GetDeviceLayer().GetResourceManager();
    // The effect count is taken before two effects are created and added. Each AddEffect deletes
    // the effect it replaces, so the count ends where it began: +1 -1 +1 -1.
    const size_t effects = gfxtest::ResourceManagerProbe::GetEffects(*manager).size();
    Aperture::Resource::Effect* replacement =
        manager->CreateEffect(SD::FilePath("../Graphics/shaders/lit_material.fx"));
    g.AddEffect("lit_material", replacement);
    EXPECT_EQ(g.FindEffect("lit_material"), replacement);
    Aperture::Resource::Effect* shadow = g.FindEffect("shadow_depth_buffer");
    Aperture::Resource::Effect* newShadow =
        manager->CreateEffect(SD::FilePath("../Graphics/shaders/shadow_depth_buffer.fx"));
    // The shadow-depth role holds the effect filed under shadow_depth_buffer. Replacing that name
    // moves the role to the new effect.
    ASSERT_EQ(GraphicsInspector(g).RoleEffect(Graphics_::EffectRole::kShadowDepth), shadow);
    g.AddEffect("shadow_depth_buffer", newShadow);
    EXPECT_EQ(GraphicsInspector(g).RoleEffect(Graphics_::EffectRole::kShadowDepth), newShadow)
        << "the role follows its name";
    EXPECT_EQ(gfxtest::ResourceManagerProbe::GetEffects(*manager).size(), effects) << "the first effect is deleted";
    // bricks' Material pass, bound to the old lit_material, is rebound to the replacement, and
    // applying the pass succeeds with it.
    EXPECT_EQ(g.FindMaterial("bricks")->GetEffect("Material"), replacement);
    EXPECT_TRUE(g.FindMaterial("bricks")->ApplyPass("Material"));
}

TEST(EffectTable, EveryRoleIsBoundFromTheSampleShadersAndAMissingOneStaysEmpty) {
    gfxtest::GraphicsFixture f;
    // The shaders are present without CopySampleAssets: every role from 0 to kCount is bound to
    // the effect filed under its role name, and none is null.
    for (size_t i = 0; i < static_cast<size_t>(Graphics_::EffectRole::kCount); ++i) {
        const auto role = static_cast<Graphics_::EffectRole>(i);
        EXPECT_EQ(GraphicsInspector(*f.graphics).RoleEffect(role),
                  f.graphics->FindEffect(Graphics_::EffectRoleName(role)));
        EXPECT_NE(GraphicsInspector(*f.graphics).RoleEffect(role), nullptr) << Graphics_::EffectRoleName(role);
    }
    // Here Initialize is called explicitly, after debug.fx is removed from the tree. Only the
    // debug role is left empty, while the user-interface role is still bound.
    gfxtest::GraphicsFixture without("", 1280, 800, false);
    std::filesystem::remove(without.tree.Path("Graphics/shaders/debug.fx"));
    without.graphics->Initialize();
    EXPECT_EQ(GraphicsInspector(*without.graphics).RoleEffect(Graphics_::EffectRole::kDebug), nullptr);
    EXPECT_NE(GraphicsInspector(*without.graphics).RoleEffect(Graphics_::EffectRole::kUserInterface), nullptr);
}

TEST(NormalMaps, GenerateMapsWritesANormalMapBesideEveryHeightMap) {
    // generate_maps=true in the configuration makes Initialize write a normal map for each height
    // map.
    gfxtest::GraphicsFixture f("generate_maps=true\n", 1280, 800, false);
    CopySampleAssets(f.tree);
    f.graphics->Initialize();
    ASSERT_TRUE(f.tree.Exists("Assets/Textures/NormalMaps/Rock_nrm.bmp"));
    std::vector<unsigned char> heights, normals, expected;
    ASSERT_TRUE(SD::ReadWholeFile(f.tree.Path("Assets/Textures/HeightMaps/Rock.bmp"), heights));
    ASSERT_TRUE(SD::ReadWholeFile(f.tree.Path("Assets/Textures/NormalMaps/Rock_nrm.bmp"), normals));
    std::string error;
    ASSERT_TRUE(Aperture::GenerateNormalMap(heights, expected, error));
    // The written file must match, byte for byte, what GenerateNormalMap makes from the same
    // height map.
    EXPECT_EQ(normals, expected);
}

// The normal map of a height map as the generator makes it.
std::vector<unsigned char> NormalMapOf(const qvtest::TempTree& tree, const std::string& heightMap) {
    // This uses EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in
    // functions returning void.
    std::vector<unsigned char> heights, normals;
    std::string error;
    EXPECT_TRUE(SD::ReadWholeFile(tree.Path("Assets/Textures/HeightMaps/" + heightMap), heights));
    EXPECT_TRUE(Aperture::GenerateNormalMap(heights, normals, error)) << error;
    return normals;
}

// A map already current is left as it is (games started together on one tree write nothing under
// each other); one that differs is written anew.
TEST(NormalMaps, AMapAlreadyCurrentIsNotWrittenAgain) {
    for (const bool current : {true, false}) {
        SCOPED_TRACE(current ? "current" : "stale");
        gfxtest::GraphicsFixture f("generate_maps=true\n", 1280, 800, false);
        CopySampleAssets(f.tree);
        const std::vector<unsigned char> expected = NormalMapOf(f.tree, "Rock.bmp");
        const std::string map = "Assets/Textures/NormalMaps/Rock_nrm.bmp";
        // Writing either the exact expected bytes or the word stale sets up the current and stale
        // cases.
        f.tree.Write(map, current ? std::string(expected.begin(), expected.end()) : std::string("stale"));
        struct stat before {};
        ASSERT_EQ(stat(f.tree.Path(map).c_str(), &before), 0);
        qvtest::CapturedLog log;
        f.graphics->Initialize();
        struct stat after {};
        ASSERT_EQ(stat(f.tree.Path(map).c_str(), &after), 0);
        // An unchanged inode shows the current file was left in place. A stale file gets a new
        // inode, so it was replaced rather than rewritten in place. In both cases the content ends
        // as expected and nothing is logged.
        EXPECT_EQ(after.st_ino == before.st_ino, current) << "the file is the one that was there";
        std::vector<unsigned char> written;
        ASSERT_TRUE(SD::ReadWholeFile(f.tree.Path(map), written));
        EXPECT_EQ(written, expected);
        EXPECT_EQ(log.Text(), "");
    }
}

// A normal-map folder the game may not write keeps the maps in memory: told once, as a notice
// (no problem of the run), and start-up goes on.
TEST(NormalMaps, AFolderTheGameMayNotWriteKeepsTheMapsInMemoryToldOnce) {
    gfxtest::GraphicsFixture f("generate_maps=true\n", 1280, 800, false);
    CopySampleAssets(f.tree);
    // The folder is created first so that it exists to be made read-only.
    std::filesystem::create_directories(f.tree.Path("Assets/Textures/NormalMaps"));
    qvtest::CapturedLog log;
    {
        // The read-only folder object lives only for the Initialize call.
        qvtest::ReadOnlyFolder folder(f.tree.Path("Assets/Textures/NormalMaps"));
        f.graphics->Initialize();
    }
    // Nothing is written into the folder. The log holds one line, starting with the 4> prefix the
    // test expects of a notice, and naming the folder.
    EXPECT_TRUE(std::filesystem::is_empty(f.tree.Path("Assets/Textures/NormalMaps")));
    EXPECT_EQ(qvtest::Occurrences(log.Text(), "\n"), 1u) << log.Text();
    EXPECT_EQ(log.Text().rfind("4>", 0), 0u) << log.Text();
    EXPECT_NE(log.Text().find("The normal maps are made in memory only: the folder "
                              "\"../Assets/Textures/NormalMaps/\" takes no files"),
              std::string::npos)
        << log.Text();
}

TEST(NormalMaps, NoHeightMapsStopsStartUp) {
    gfxtest::GraphicsFixture f("generate_maps=true\n", 1280, 800, false);
    // With generate_maps on and no sample height maps copied, Initialize throws std::runtime_error
    // instead of going on.
    EXPECT_THROW(f.graphics->Initialize(), std::runtime_error);
}

}  // namespace
