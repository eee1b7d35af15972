// The main tombstone in a small world: activated, it raises the short stones of its group over
// 7.2 s, their glow coming in at the very end, and fades the waterfalls out; the short stones
// stop shaking once risen.
#include <gtest/gtest.h>

#include "TombstonesProbe.h"
#include "WorldTestSupport.h"
#include "game/components/Tombstones.h"
#include "sound/system/Phantom.h"

namespace {

using namespace worldtest;

// Builds a version-0 Group component with Play, Pause and DevPause set. The short stones join
// "Stones", the group the main tombstone's "Tombstone Group Name" names. The waterfall joins
// "Waterfall_Group", whose members the activation fades.
std::string GroupXml(const char* name) {
    return "<Group version=\"0\" Play=\"1\" Pause=\"1\" DevPause=\"1\">" + StringXml("Group Name", name) + "</Group>";
}

class TombstonesTest : public WorldFixture {
protected:
    // The creators are registered before Blueprints so the factory can build these components from
    // the XML. The short stone's transform has scale {1, 10, 1}, and the rise heights checked
    // below depend on that y scale.
    TombstonesTest() {
        factory.RegisterComponentCreator("ShortTombstone", SD::CID_ShortTombstone,
                                         new SD::ComponentCreator<QV::ShortTombstone>);
        factory.RegisterComponentCreator("MainTombstone", SD::CID_MainTombstone,
                                         new SD::ComponentCreator<QV::MainTombstone>);
        factory.RegisterComponentCreator("Phantom", SD::CID_Phantom, new SD::ComponentCreator<SD::Phantom>);
        Blueprints(Blueprint("Main", TransformXml({}) + Header("MainTombstone", 0) +
                                         StringXml("Tombstone Group Name", "Stones") + "</MainTombstone>" +
                                         Header("Phantom", 2) + StringXml("Event Name", "Play_Hatch") +
                                         BoolXml("Is 3D?", true) + BoolXml("Begin Playing?", false) + "</Phantom>") +
                   Blueprint("Short", TransformXml({}, {1, 10, 1}) + Header("ShortTombstone", 0) + "</ShortTombstone>" +
                                          GroupXml("Stones")) +
                   Blueprint("Waterfall", TransformXml({}) + GroupXml("Waterfall_Group")));
    }
    // The position and the geometry are set before Initialize(false), so components that
    // initialise read the final place and a geometry colour to change. The short stones are
    // expected to start dark (alpha 0).
    SD::GameObject* Make(const char* blueprint, SD::Vec3 at) {
        SD::GameObject* object = factory.CreateObject(blueprint, nullptr);
        object->GetTransform().SetPos(at);
        GiveGeometry(object, SD::Vec4(0.5f, 0.5f, 0.5f, 1.0f));
        object->Initialize(false);
        return object;
    }

    WorldSound sound;
};

TEST_F(TombstonesTest, ActivationRaisesTheStonesGlowsThemAtTheEndAndFadesTheWaterfalls) {
    SD::GameObject* main = Make("Main", {0, 0, 0});
    SD::GameObject* a = Make("Short", {10, 0, 0});
    SD::GameObject* b = Make("Short", {-10, 0, 0});
    SD::GameObject* fall = Make("Waterfall", {0, 0, 50});
    // The object is made from blueprint "Main", yet it is expected to be found under the name
    // "MainTombstone".
    EXPECT_EQ(SD::Factory_::GetGameObjectByName("MainTombstone"), main);
    EXPECT_EQ(GeometryColour(a).w, 0.0f);  // initialised dark
    auto* tomb = Get<QV::MainTombstone>(main, SD::CID_MainTombstone);
    Frame(1.0f);
    EXPECT_EQ(a->GetTransform().GetLocalPos().y, 0.0f);  // nothing before activation

    // The trigger action finds it by its name and activates it.
    EXPECT_FALSE(qvtest::MainTombstoneProbe::IsActivated(*tomb));
    // Posts from main's emitter are recorded under main's name, as the expected "Play_Hatch on
    // MainTombstone" shows.
    sound.Name(main);
    EXPECT_TRUE(sound.Posts().empty());
    QV::Trigger::FindAction("ActivateStonedGroup")(nullptr);
    EXPECT_TRUE(qvtest::MainTombstoneProbe::IsActivated(*tomb));
    EXPECT_TRUE(Get<SD::Phantom>(main, SD::CID_Phantom)->IsPlaying());
    EXPECT_EQ(sound.Posts(), std::vector<std::string>{"Play_Hatch on MainTombstone"})
        << "the waking sounds from the stone's own emitter";
    // This is 3.6 s into the 7.2 s rise, the halfway point. A stone of y scale 10 stands at 3.0,
    // half of its full 6.0. The waterfall alpha has gone from 1 to 0.5. Stone b's alpha is still 0
    // because the glow only comes in at the end.
    Frame(3.6f);
    EXPECT_NEAR(a->GetTransform().GetLocalPos().y, 3.0f, 0.05f);  // half of 0.6 x scale 10
    EXPECT_NEAR(GeometryColour(fall).w, 0.5f, 0.01f);
    EXPECT_EQ(GeometryColour(b).w, 0.0f);
    // Two frames of 3.6 s make the full 7.2 s. The extra 0.1 s frame lets the end-of-rise glow
    // reach 1 and the waterfall reach 0.
    Frame(3.6f);
    Frame(0.1f);
    EXPECT_NEAR(b->GetTransform().GetLocalPos().y, 6.0f, 1e-3f);
    EXPECT_NEAR(GeometryColour(a).w, 1.0f, 1e-3f);
    EXPECT_NEAR(GeometryColour(main).w, 1.0f, 1e-3f);
    EXPECT_NEAR(GeometryColour(fall).w, 0.0f, 1e-5f);

    // Risen, the stones are still.
    const SD::Mtx33 orientation = a->GetTransform().GetOrient();
    // One more second of frames. The orientation entries are compared exactly, so any shaking left
    // after the rise would fail the check.
    for (int i = 0; i < 10; ++i) Frame(0.1f);
    EXPECT_EQ(a->GetTransform().GetOrient().GetColumn(0).x, orientation.GetColumn(0).x);
    EXPECT_EQ(a->GetTransform().GetOrient().GetColumn(2).y, orientation.GetColumn(2).y);

    // Serializing at version 0 writes only the group name, under its label.
    ValueWriter writer;
    tomb->VSerialize(writer, 0);
    EXPECT_EQ(writer.values, std::vector<std::string>{"Tombstone Group Name=Stones"});
}

}  // namespace
