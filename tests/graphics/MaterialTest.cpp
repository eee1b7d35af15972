/*
 * Reads material files through the resource manager and checks what each pass binds and applies.
 * MaterialFixture makes two effects, lit and shadow, from one description, plus a 2x2 texture,
 * bricks. It installs a lookup that Material uses to resolve the effect and texture names a file
 * gives. A file starts with the material's name, and each pass sits between pass_begin_params and
 * pass_end_params, or the _empty pair, naming its effect and listing typed values. Values are
 * recorded into a parameter block when the file is read and reach the effect only when ApplyPass
 * runs, so several tests read an effect's value before and after applying.
 */
#include <gtest/gtest.h>

#include "ResourceTestSupport.h"
#include "graphics/resources/Effect.h"
#include "graphics/resources/Material.h"
#include "graphics/resources/ResourceManager.h"
#include "graphics/resources/Texture.h"
#include "platform/gfx/ImageFile.h"
#include "support/CapturedLog.h"
#include "tests/platform/GfxDeviceProbe.h"
#include "tests/graphics/GraphicsProbes.h"

namespace {

using Aperture::Resource::Effect;
using Aperture::Resource::iTexture;
using Aperture::Resource::Material;

// Both effects share this description, so either one accepts shininess, layers, tint and diffuse;
// each has the techniques SingleInstance and MultiInstance with one pass.
constexpr const char* kMaterialEffect =
    "param float shininess\nparam int layers\nparam float4 tint\nparam texture diffuse\n"
    "technique SingleInstance\npass p0\ntechnique MultiInstance\npass p0\n";

// Effects "lit" and "shadow" and the texture "bricks" filed by name for the materials.
struct MaterialFixture : gfxtest::ResourceFixture {
    MaterialFixture() {
        lit = manager->CreateEffect(File("Graphics/shaders/lit.fx", kMaterialEffect));
        shadow = manager->CreateEffect(File("Graphics/shaders/shadow.fx", kMaterialEffect));
        platform::gfx::Image image;
        image.width = image.height = 2;
        // 2x2 pixels at four bytes each make 16 bytes.
        image.pixels.assign(16, 0x80);
        const std::vector<uint8_t> raw = platform::gfx::EncodeRawImage(image);
        bricks = manager->CreateTexture(File("Assets/Textures/bricks.png", std::string(raw.begin(), raw.end())));
        // SetLookups refuses while another lookup is installed, so each fixture removes its own in
        // the destructor before the next fixture, as in the looped tests, can install one.
        EXPECT_TRUE(Material::SetLookups(&lookups)) << "another lookup is installed";
    }
    ~MaterialFixture() { Material::RemoveLookups(&lookups); }
    Material* Read(const std::string& name, const std::string& text) {
        return manager->CreateMaterial(File("Assets/Materials/" + name + ".mat", text));
    }
    const platform::gfx::ParamValue* Value(Effect* e, const char* name) { return e->GetEffect()->GetValue(name); }

    Effect* lit = nullptr;
    Effect* shadow = nullptr;
    iTexture* bricks = nullptr;
    struct Lookups final : Material::ILookups {
        // lookups is built from *this in the member list before the constructor body runs; it only
        // stores the reference and reads the effect and texture pointers when Material asks.
        explicit Lookups(MaterialFixture& f) : f(f) {}
        Effect* FindEffect(const std::string& name) override {
            // Any other name, such as nowhere, later_effect or gone below, finds nothing.
            return name == "lit" ? f.lit : name == "shadow" ? f.shadow : nullptr;
        }
        iTexture* FindTexture(const std::string& name) override { return name == "bricks" ? f.bricks : nullptr; }
        MaterialFixture& f;
    } lookups{*this};
};

TEST(Material, PassesBindTheirEffectAndApplyTheirBlockOnlyWhenDrawn) {
    MaterialFixture f;
    Material* m = f.Read("wall", R"(wall
pass_begin_params Geometry
effect lit
float shininess 8.5
int layers 3
float4 tint 0.1 0.2 0.3 0.4
texture diffuse bricks
pass_end_params x
pass_begin_empty Shadow
effect shadow
pass_end_empty x
)");
    ASSERT_TRUE(m->IsCreated());
    EXPECT_EQ(m->GetName(), "wall");
    EXPECT_TRUE(m->HasPass("Geometry"));
    EXPECT_TRUE(m->HasPass("Shadow"));
    EXPECT_FALSE(m->HasPass("Transparent"));
    EXPECT_EQ(m->GetEffect("Geometry"), f.lit);
    EXPECT_EQ(m->GetEffect("Shadow"), f.shadow);
    EXPECT_EQ(m->GetEffect("Reflective"), nullptr);
    // A params pass gets a nonzero block; an empty pass has block id 0.
    EXPECT_NE(m->FindPass("Geometry")->parameterBlock, 0u);
    EXPECT_EQ(m->FindPass("Shadow")->parameterBlock, 0u);

    EXPECT_EQ(f.Value(f.lit, "shininess")->floats[0], 0.0f) << "recorded into the block, not set";
    EXPECT_TRUE(m->ApplyPass("Geometry"));
    EXPECT_EQ(f.Value(f.lit, "shininess")->floats[0], 8.5f);
    // The int parameter reads back as the float 3.
    EXPECT_EQ(f.Value(f.lit, "layers")->floats[0], 3.0f);
    EXPECT_EQ(f.Value(f.lit, "tint")->floats, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f})) << "x y z w in file order";
    // The texture value is the device texture behind bricks, not the resource object.
    EXPECT_EQ(f.Value(f.lit, "diffuse")->texture, f.bricks->GetTexture());
    EXPECT_TRUE(m->ApplyPass("Shadow"));
    EXPECT_FALSE(m->ApplyPass("Transparent"));
}

TEST(Material, IdsFollowCreationOrderAndAReadAfterResetKeepsItsId) {
    MaterialFixture f;
    Material* a = f.Read("a", "a\n");
    Material* b = f.Read("b", "b\npass_begin_params Geometry\neffect lit\nfloat shininess 1\npass_end_params x\n");
    // Ids rise by one for each material created; a file holding only a name has no passes and
    // cannot apply any.
    EXPECT_EQ(b->GetMaterialId(), a->GetMaterialId() + 1);
    EXPECT_EQ(gfxtest::MaterialProbe::PassCount(*a), 0u);
    EXPECT_FALSE(a->ApplyPass("Geometry"));
    const uint32_t id = b->GetMaterialId();
    ASSERT_TRUE(f.LoseAndReset());
    EXPECT_TRUE(b->IsCreated());
    // The reset reads the file again and rebuilds the passes, but the id stays the same.
    EXPECT_EQ(b->GetMaterialId(), id);
    EXPECT_EQ(b->GetEffect("Geometry"), f.lit) << "passes rebuilt from the file";
    EXPECT_TRUE(b->ApplyPass("Geometry"));
}

TEST(Material, ASecondPassOfOneNameReplacesTheFirst) {
    MaterialFixture f;
    Material* m = f.Read("twice",
                         "twice\npass_begin_empty Geometry\neffect lit\npass_end_empty x\n"
                         "pass_begin_empty Geometry\neffect shadow\npass_end_empty x\n");
    // Only one Geometry pass remains, and it holds the later effect.
    EXPECT_EQ(gfxtest::MaterialProbe::PassCount(*m), 1u);
    EXPECT_EQ(m->GetEffect("Geometry"), f.shadow);
}

TEST(Material, MalformedFilesAreLoggedAndKeepWhatIsGood) {
    struct Case {
        const char* name;
        std::string text;
        const char* logged;
        bool geometryApplies;
    };
    const std::string good = "pass_begin_params Geometry\neffect lit\nfloat shininess 2\npass_end_params x\n";
    // Each case adds a fault after a valid Geometry pass, or leaves that pass open, so Geometry
    // still applies; only the logged text differs.
    const Case cases[] = {
        {"unclosed", "m\n" + std::string("pass_begin_params Geometry\neffect lit\nfloat shininess 2\n"),
         "still open at the end", true},
        {"unknown_keyword", "m\n" + good + "sparkle Geometry 3\n", "unknown keyword \"sparkle\"", true},
        {"value_before_effect", "m\npass_begin_params Geometry\nfloat shininess 2\neffect lit\npass_end_params x\n",
         "outside a pass with a loaded effect", true},
        {"missing_effect", "m\n" + good + "pass_begin_params Shadow\neffect nowhere\npass_end_params x\n",
         "effect \"nowhere\" is not loaded", true},
        {"missing_texture",
         "m\n" + good + "pass_begin_params Shadow\neffect shadow\ntexture diffuse gone\npass_end_params x\n",
         "texture \"gone\" is not loaded", true},
        {"long_word", "m\n" + good + "float " + std::string(3000, 'w') + " 1\n", "over-long", true},
        {"missing_value", "m\n" + good + "pass_begin_params Shadow\neffect shadow\nfloat4 tint 1 2\n",
         "fewer than four values", true},
    };
    // A fresh fixture per case keeps the effects' values and the captured log apart from earlier
    // cases.
    for (const Case& c : cases) {
        MaterialFixture f;
        qvtest::StderrCapture capture;
        Material* m = f.Read(c.name, c.text);
        EXPECT_TRUE(m->IsCreated()) << c.name;
        const std::string log = capture.Text();
        // "1" could only come from the long word's line and "3" from the unknown keyword's line,
        // so their absence shows that a skipped line's trailing values are not read as entries of
        // their own.
        EXPECT_EQ(log.find("\"1\""), std::string::npos) << c.name << ": values of a skipped entry are not entries";
        EXPECT_EQ(log.find("\"3\""), std::string::npos) << c.name << ": " << log;
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << ": " << log;
        EXPECT_EQ(m->ApplyPass("Geometry"), c.geometryApplies) << c.name;
        // Whatever the fault, including a pass still open at the end of the file, no parameter
        // block is left recording on either effect.
        EXPECT_FALSE(platform::TestProbe<platform::gfx::Effect>::InParameterBlock(*f.lit->GetEffect()))
            << c.name << ": every block is closed";
        EXPECT_FALSE(platform::TestProbe<platform::gfx::Effect>::InParameterBlock(*f.shadow->GetEffect())) << c.name;
    }
}

// A file of only its name makes a material of no passes, said once on a line naming the file
// and the material, and not again as a reset reads the file anew. One without what it needs to
// draw (an empty file, passes that name no effect) is refused, on one line naming the file and
// the material; one whose effect is not loaded yet is kept, as a later effect file binds it.
TEST(Material, OneOfNoPassIsMadeAndToldOnceAndOneThatCannotDrawIsRefused) {
    struct Case {
        const char* name;
        std::string text;
        bool created;
        const char* said;
    };
    const Case cases[] = {
        {"meadow", "meadow\n", true, "\": material [meadow] has no passes; it draws nothing"},
        {"empty", "", false, "\" holds no name and no pass: the material is refused"},
        {"bare", "bare\npass_begin_params Geometry\npass_end_params x\npass_begin_empty Shadow\npass_end_empty x\n",
         false, "\": material [bare] has no pass that names an effect: the material is refused"},
        {"later", "later\npass_begin_params Geometry\neffect later_effect\npass_end_params x\n", true,
         "effect \"later_effect\" is not loaded; the pass has none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MaterialFixture f;
        qvtest::CapturedLog log;
        Material* m = f.Read(c.name, c.text);
        EXPECT_EQ(m->IsCreated(), c.created);
        // Each message starts with Material file and the quoted full path, which must appear
        // exactly once.
        const std::string file = "Material file \"" + f.tree.Path(std::string("Assets/Materials/") + c.name + ".mat");
        EXPECT_EQ(qvtest::Occurrences(log.Text(), file), 1u) << log.Text();
        EXPECT_EQ(qvtest::Occurrences(log.Text(), c.said), 1u) << log.Text();
        // A single newline in the whole log means each case says everything on one line.
        EXPECT_EQ(qvtest::Occurrences(log.Text(), "\n"), 1u) << log.Text();
        if (!c.created) {
            EXPECT_FALSE(m->ApplyPass("Geometry"));
            // A refused material applies nothing and reports no scene passes.
            EXPECT_EQ(m->ScenePasses(), 0u);
        }
    }

    // The material of no passes as it lives on: no pass applies, none has an effect, and the
    // reset that reads it again says nothing more.
    MaterialFixture f;
    qvtest::CapturedLog log;
    Material* m = f.Read("meadow", "meadow\n");
    ASSERT_TRUE(f.LoseAndReset());
    EXPECT_TRUE(m->IsCreated());
    EXPECT_EQ(m->GetName(), "meadow");
    EXPECT_EQ(gfxtest::MaterialProbe::PassCount(*m), 0u);
    // Every pass name tried finds neither a pass nor an effect.
    for (const char* pass : {"Geometry", "Material", "Shadow", "Transparent", "Reflective"}) {
        EXPECT_FALSE(m->ApplyPass(pass)) << pass;
        EXPECT_EQ(m->GetEffect(pass), nullptr) << pass;
    }
    EXPECT_EQ(m->ScenePasses(), 0u);
    EXPECT_EQ(qvtest::Occurrences(log.Text(), "has no passes"), 1u) << log.Text();
}

// A missing effect is told once for the pass; the values meant for it are not told again, one
// line each.
TEST(Material, TheValuesOfAPassWhoseEffectIsMissingGoWithItSilently) {
    MaterialFixture f;
    qvtest::StderrCapture capture;
    // No lookup finds this effect; shininess and use follow it and must not be reported again as
    // values outside a pass with a loaded effect.
    f.Read("lost", "lost\npass_begin_params Shadow\neffect nowhere\nfloat shininess 2\nint use 1\npass_end_params x\n");
    const std::string log = capture.Text();
    EXPECT_NE(log.find("effect \"nowhere\" is not loaded"), std::string::npos) << log;
    EXPECT_EQ(log.find("outside a pass"), std::string::npos) << log;
}

TEST(Material, AnOverLongNameIsCutAndTheEntriesAreRead) {
    MaterialFixture f;
    qvtest::StderrCapture capture;
    Material* m =
        f.Read("long", std::string(2000, 'n') + "\npass_begin_empty Geometry\neffect lit\npass_end_empty x\n");
    EXPECT_NE(capture.Text().find("BUFFER OVERWRITE"), std::string::npos);
    // The 2000-character name is logged with BUFFER OVERWRITE and cut to 1023 characters, and the
    // pass lines after it are still read.
    EXPECT_EQ(m->GetName(), std::string(1023, 'n'));
    EXPECT_EQ(gfxtest::MaterialProbe::PassCount(*m), 1u);
    EXPECT_EQ(m->GetEffect("Geometry"), f.lit);
}

TEST(Material, AFileThatCannotBeOpenedIsAFailure) {
    MaterialFixture f;
    Material* m = f.manager->CreateMaterial(SD::FilePath(f.tree.Path("Assets/Materials/none.mat").c_str()));
    EXPECT_FALSE(m->IsCreated());
    EXPECT_FALSE(m->IsLoaded());
    EXPECT_NE(std::string(f.logger.Buffer()).find("could not be opened"), std::string::npos);
}

// A number no parameter can mean is held to the parameter's range or refused, told once naming
// the file, the material, the parameter and the value; the rest of the material loads.
TEST(Material, DamagedNumbersAreHeldOrRefusedAndToldByName) {
    struct Case {
        const char* entry;
        const char* parameter;
        std::vector<float> applied;  // the parameter's value once the pass is applied; empty: its default
        const char* logged;          // after "<file>: material [m]: "; null: nothing
    };
    // The cases hold shininess to 0..1000, each tint element to at most 4, and layers to the int
    // range. A value that is nan, infinite or past the int range is refused, and the effect keeps
    // its default. 1e39 does not fit a float, yet it is still reported as 1e+39 and held to 1000.
    const Case cases[] = {
        {"float shininess 1e20", "shininess", {1000.0f}, "\"shininess\" 1e+20 is above 1000; 1000 is used"},
        {"float shininess -3", "shininess", {0.0f}, "\"shininess\" -3 is below 0; 0 is used"},
        {"float shininess nan", "shininess", {}, "\"shininess\" nan is not a number; its default is used"},
        {"float shininess 1e39", "shininess", {1000.0f}, "\"shininess\" 1e+39 is above 1000; 1000 is used"},
        {"float4 tint 1e20 0.5 0.5 1", "tint", {4.0f, 0.5f, 0.5f, 1.0f}, "\"tint[0]\" 1e+20 is above 4; 4 is used"},
        {"float4 tint 0.5 0.5 -inf 1", "tint", {}, "\"tint[2]\" -inf is infinite; its default is used"},
        {"float4 tint 0.5 0.5 0.5 7", "tint", {0.5f, 0.5f, 0.5f, 4.0f}, "\"tint[3]\" 7 is above 4; 4 is used"},
        {"int layers 99999999999999999999", "layers", {}, "\"layers\" 1e+20 is above 2147483647; its default is used"},
        {"int layers 12", "layers", {12.0f}, nullptr},
    };
    for (const Case& c : cases) {
        MaterialFixture f;
        qvtest::StderrCapture capture;
        // A second parameter follows the entry as a control, shininess 2 when layers is tested and
        // layers 5 otherwise, and it must apply whatever happened to the entry.
        const bool layers = std::string(c.parameter) == "layers";
        Material* m = f.Read("m", std::string("m\npass_begin_params Geometry\neffect lit\n") + c.entry + "\n" +
                                      (layers ? "float shininess 2" : "int layers 5") + "\npass_end_params x\n");
        ASSERT_TRUE(m->IsCreated()) << c.entry;
        // Read before ApplyPass, this is the parameter's default, the value a refused entry leaves
        // in place.
        const std::vector<float> before = f.Value(f.lit, c.parameter)->floats;
        EXPECT_TRUE(m->ApplyPass("Geometry")) << c.entry;
        EXPECT_EQ(f.Value(f.lit, c.parameter)->floats, c.applied.empty() ? before : c.applied) << c.entry;
        EXPECT_EQ(f.Value(f.lit, layers ? "shininess" : "layers")->floats[0], layers ? 2.0f : 5.0f)
            << c.entry << ": the rest of the material loads";
        const std::string log = capture.Text();
        if (c.logged) {
            EXPECT_NE(log.find("m.mat: material [m]: " + std::string(c.logged)), std::string::npos)
                << c.entry << ": " << log;
            // Told once: the material's name appears on a single line of the log.
            EXPECT_EQ(qvtest::Occurrences(log, "material [m]"), 1u) << c.entry << ": " << log;
        } else {
            // A valid int in range logs nothing at all.
            EXPECT_EQ(log, "") << c.entry;
        }
    }
}

}  // namespace
