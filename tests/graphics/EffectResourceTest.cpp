/*
 * Tests effect resources made through the ResourceManager from files that a ResourceFixture writes
 * into a temporary tree. A file that fails to parse is logged with its full path and the reason.
 * It leaves only that effect unloaded and stays in the manager's list. A failed effect is read
 * again when the device is lost and reset. Reload keeps the old compiled effect when the new text
 * fails. Effects share a parameter pool that lives as long as any effect does.
 */
#include <gtest/gtest.h>

#include "ResourceTestSupport.h"
#include "graphics/resources/Effect.h"
#include "graphics/resources/ResourceManager.h"
#include "platform/os/Dialogs.h"
#include "tests/graphics/GraphicsProbes.h"

namespace {

using Aperture::Resource::Effect;
using gfxtest::kGoodEffect;
using gfxtest::ResourceFixture;

TEST(EffectResource, MalformedFilesAreLoggedAndLeaveOnlyThatEffectUnloaded) {
    struct Case {
        const char* name;
        const char* text;
        const char* logged;
    };
    // Each logged text must appear in the log: a line number with the reason, or the clash between
    // a shared parameter and the type it already has.
    const Case cases[] = {
        {"empty", "", "line 0: no technique"},
        {"unknown_keyword", "technique T\npass p\nvertexshader s\n", "line 3: unknown keyword 'vertexshader'"},
        {"bad_type", "param float5 x\ntechnique T\npass p\n", "line 1: unknown parameter type 'float5'"},
        {"shared_clash", "param shared float4 time\ntechnique T\npass p\n", "shared parameter 'time' is float[1]"},
        {"binary", "\x89PNG\r\n\x1a\n\x01\x02", "line 1: unknown keyword"},
    };
    ResourceFixture f;
    // The good effect is created first. The loop then checks that bad files created after it leave
    // it working.
    Effect* good = f.manager->CreateEffect(f.File("Graphics/shaders/good.fx", kGoodEffect));
    ASSERT_TRUE(good->IsCreated());
    for (const Case& c : cases) {
        std::string relative = std::string("Graphics/shaders/") + c.name + ".fx";
        Effect* bad = f.manager->CreateEffect(f.File(relative, c.text));
        EXPECT_FALSE(bad->IsLoaded()) << c.name;
        EXPECT_FALSE(bad->IsCreated()) << c.name;
        EXPECT_EQ(bad->GetEffect(), nullptr) << c.name;
        std::string log = f.logger.Buffer();
        // The log must name the file by its full path in the fixture's tree, not only the relative
        // name.
        EXPECT_NE(log.find(f.tree.Path(relative)), std::string::npos) << log;
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << ": " << log;
    }
    // With five bad cases and one good effect, the manager must list six effects.
    EXPECT_EQ(gfxtest::ResourceManagerProbe::GetEffects(*f.manager).size(), 1 + std::size(cases))
        << "failed effects stay listed";
    EXPECT_TRUE(good->IsCreated());
    // Setting "time" after the failures must still reach the good effect's compiled value.
    good->SetFloat("time", 3.0f);
    EXPECT_FLOAT_EQ(good->GetEffect()->GetValue("time")->floats[0], 3.0f);
}

TEST(EffectResource, AFailedEffectIsReadAgainAtTheNextReset) {
    ResourceFixture f;
    // Text with only a technique line does not create an effect. The effect's name is taken from
    // the file name without its folder or extension.
    SD::FilePath path = f.File("Graphics/shaders/blur.fx", "technique T\n");
    Effect* effect = f.manager->CreateEffect(path);
    EXPECT_EQ(effect->GetName(), "blur");
    EXPECT_FALSE(effect->IsCreated());
    // Rewriting the same path before LoseAndReset is what lets the reset compile the good text.
    f.File("Graphics/shaders/blur.fx", kGoodEffect);
    ASSERT_TRUE(f.LoseAndReset());
    EXPECT_TRUE(effect->IsCreated());
    EXPECT_EQ(effect->Begin(), 1u);
    effect->End();
}

TEST(EffectResource, ReloadKeepsThePreviousEffectWhenTheFileNoLongerReads) {
    ResourceFixture f;
    SD::FilePath path = f.File("Graphics/shaders/e.fx", kGoodEffect);
    Effect* effect = f.manager->CreateEffect(path);
    platform::gfx::Effect* before = effect->GetEffect();
    f.File("Graphics/shaders/e.fx", "broken\n");
    // "broken" does not parse, so Reload must keep the same effect pointer rather than clear it.
    effect->Reload();
    EXPECT_EQ(effect->GetEffect(), before);
    // This valid text declares an extra parameter. Its presence after Reload shows the effect was
    // compiled again from the new file.
    f.File("Graphics/shaders/e.fx", "param float extra\ntechnique T\npass p\npass q\n");
    effect->Reload();
    EXPECT_NE(effect->GetEffect(), nullptr);
    EXPECT_TRUE(effect->GetEffect()->HasParameter("extra"));
    EXPECT_TRUE(effect->IsLoaded());
}

// Every effect holds the pool for its whole life, so one that fails now and compiles at a
// later reset still finds it.
TEST(EffectResource, ThePoolLivesUntilTheLastEffectIsGone) {
    ResourceFixture f;
    // No pool exists until the first effect is created.
    EXPECT_EQ(Effect::GetPool(), nullptr);
    Effect* good = f.manager->CreateEffect(f.File("Graphics/shaders/a.fx", kGoodEffect));
    platform::gfx::EffectPool* pool = Effect::GetPool();
    ASSERT_NE(pool, nullptr);
    // This effect fails to compile but still holds the pool. Removing the good effect therefore
    // leaves the same pool in place.
    Effect* late = f.manager->CreateEffect(f.File("Graphics/shaders/b.fx", "not yet"));
    f.manager->RemoveEffect(good);
    EXPECT_EQ(Effect::GetPool(), pool);
    f.File("Graphics/shaders/b.fx", kGoodEffect);
    ASSERT_TRUE(f.LoseAndReset());
    ASSERT_TRUE(late->IsCreated());
    late->SetFloat("time", 2.0f);
    // A value set through one effect is read back from the pool itself, so it is shared.
    EXPECT_FLOAT_EQ(pool->Find("time")->floats[0], 2.0f);
    f.manager->RemoveEffect(late);
    // Removing the last effect releases the pool.
    EXPECT_EQ(Effect::GetPool(), nullptr);
}

TEST(EffectResource, RemovingAnEffectNotListedChangesNothing) {
    ResourceFixture f;
    Effect* e = f.manager->CreateEffect(f.File("Graphics/shaders/a.fx", kGoodEffect));
    // A second fixture owns the foreign effect. Removing it, or nullptr, from the first manager
    // must change neither list.
    ResourceFixture other;
    Effect* foreign = other.manager->CreateEffect(other.File("Graphics/shaders/a.fx", kGoodEffect));
    f.manager->RemoveEffect(foreign);
    f.manager->RemoveEffect(nullptr);
    EXPECT_EQ(gfxtest::ResourceManagerProbe::GetEffects(*f.manager).size(), 1u);
    EXPECT_TRUE(e->IsCreated());
    EXPECT_TRUE(foreign->IsLoaded());
}

TEST(EffectResource, MissingLightInfoIsReported) {
    ResourceFixture f;
    Effect* e = f.manager->CreateEffect(f.File("Graphics/shaders/nolights.fx", kGoodEffect));
    SD::Mtx44 lights[2];
    // Message boxes recorded earlier are cleared first, so exactly one box must come from
    // SetLightInfo. Its text names the effect by its file name, "nolights".
    platform::ClearRecordedMessageBoxes();
    e->SetLightInfo(lights, 2);
    std::vector<platform::RecordedMessageBox> boxes = platform::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Error!");
    EXPECT_NE(boxes[0].text.find("Failed finding a matrix array light_info in effect nolights"), std::string::npos)
        << boxes[0].text;
}

}  // namespace
