// Lights in a small world: a bobbing light hidden while its group is inactive, a pulse that
// starts dark and stays dark until started, a light that fades in as the player comes near and,
// on a gathering of fireflies, shines only while it spawns, its bulb showing its own colour when
// out; their data read from blueprints and written back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "WorldTestSupport.h"
#include "engine/PlayStateQuery.h"
#include "game/components/LightLogic.h"

namespace {

using namespace worldtest;

// A group with version 0, its Play, Pause and DevPause attributes set to 1, and its name "Lamps".
// Only the "Bob" blueprint carries it, so only the bobbing light has the Group that the first test
// fetches.
std::string GroupXml() {
    return "<Group version=\"0\" Play=\"1\" Pause=\"1\" DevPause=\"1\">" + StringXml("Group Name", "Lamps") +
           "</Group>";
}

class LightLogicTest : public WorldFixture {
protected:
    // The three light logics are registered before Blueprints reads the blueprints that name them
    // in their headers. Bob has extents 4 and speed 1. Pulse has pulsing speed 2, maximum
    // intensity 2 and starts pulsing. Fade starts at distance 10 and fades over 1. Player has only
    // a transform and is what Fade measures its distance from.
    LightLogicTest() {
        factory.RegisterComponentCreator("FloatingLightLogic", SD::kFloatingLightLogicID,
                                         new SD::ComponentCreator<QV::FloatingLightLogic>);
        factory.RegisterComponentCreator("PulsingLightLogic", SD::CID_PulsingLightLogic,
                                         new SD::ComponentCreator<QV::PulsingLightLogic>);
        factory.RegisterComponentCreator("FadeInLightLogic", SD::kFadeInLightLogicID,
                                         new SD::ComponentCreator<QV::FadeInLightLogic>);
        Blueprints(Blueprint("Bob", TransformXml({}) + Header("FloatingLightLogic", 0) + FloatXml("Extents", 4.0f) +
                                        FloatXml("Speed", 1.0f) + "</FloatingLightLogic>" + GroupXml()) +
                   Blueprint("Pulse", TransformXml({}) + Header("PulsingLightLogic", 0) +
                                          FloatXml("Pulsing Speed", 2.0f) + FloatXml("Max Light Intensity", 2.0f) +
                                          BoolXml("Pulse Start", true) + "</PulsingLightLogic>") +
                   Blueprint("Fade", TransformXml({}) + Header("FadeInLightLogic", 0) +
                                         FloatXml("Distance To Start Fading In", 10.0f) +
                                         FloatXml("Fading In Time", 1.0f) + "</FadeInLightLogic>") +
                   Blueprint("Player", TransformXml({})));
    }
    // An object whose light and bulb colours the hooks keep.
    SD::GameObject* Lamp(const char* blueprint, SD::Vec3 at = {}) {
        // The light (1, 0.5, 0.25, 1) and a zero bulb colour are given before Initialize(false),
        // so the logic starts with both of them present on the object. The tests below compare
        // against these channels.
        SD::GameObject* object = factory.CreateObject(blueprint, nullptr);
        object->GetTransform().SetPos(at);
        GiveLight(object, SD::Vec4(1.0f, 0.5f, 0.25f, 1.0f));
        GiveGeometry(object, SD::Vec4());
        object->Initialize(false);
        return object;
    }
};

TEST_F(LightLogicTest, ABobbingLightHidesWhileItsGroupIsInactiveAndComesBackToItsPath) {
    SD::GameObject* bob = Lamp("Bob", {1, 2, 3});
    auto* group = Get<SD::Group>(bob, SD::CID_Group);
    ASSERT_NE(group, nullptr);
    group->SetActive(true);
    Frame(0.5f);
    // With extents 4 and speed 1, y = 2 + (sin(0.5)·0.5 + 0.5)·4 ≈ 2 + 0.740·4 ≈ 4.96.
    EXPECT_NEAR(bob->GetTransform().GetLocalPos().y, 2.0f + (std::sin(0.5f) * 0.5f + 0.5f) * 4.0f, 1e-4f);
    EXPECT_FLOAT_EQ(GeometryColour(bob).y, 0.5f);  // the bulb follows the light
    group->SetActive(false);
    Frame(0.5f);
    // While the group is inactive the light is moved to x = float max instead of along its path.
    EXPECT_EQ(bob->GetTransform().GetLocalPos().x, std::numeric_limits<float>::max());
    group->SetActive(true);
    Frame(0.5f);
    // The time it spends inactive is not counted, so the phase goes on from 0.5 to sin(1.0): y ≈ 2
    // + 0.921·4 ≈ 5.68.
    EXPECT_NEAR(bob->GetTransform().GetLocalPos().y, 2.0f + (std::sin(1.0f) * 0.5f + 0.5f) * 4.0f, 1e-4f);
    EXPECT_FLOAT_EQ(bob->GetTransform().GetLocalPos().x, 1.0f);
}

TEST_F(LightLogicTest, APulseStartsDarkRisesToItsPeakAndIsDarkWhenStopped) {
    SD::GameObject* lamp = Lamp("Pulse");
    auto* pulse = Get<QV::PulsingLightLogic>(lamp, SD::CID_PulsingLightLogic);
    Frame(0.0f);
    EXPECT_NEAR(LightColour(lamp).x, 0.0f, 1e-5f);
    // A quarter turn of sin(2 t) later the pulse is at its middle, another quarter at its peak.
    Frame(3.14159265f / 4.0f);
    EXPECT_NEAR(LightColour(lamp).x, 1.0f, 1e-4f);
    Frame(3.14159265f / 4.0f);
    // At the peak the intensity is the maximum, 2. The bulb's z is then the light's 0.25 times 2,
    // which is 0.5.
    EXPECT_NEAR(LightColour(lamp).x, 2.0f, 1e-4f);
    EXPECT_NEAR(GeometryColour(lamp).z, 0.5f, 1e-4f);
    pulse->SetPulseStart(false);
    Frame(0.1f);
    EXPECT_EQ(LightColour(lamp).x, 0.0f);
    EXPECT_EQ(GeometryColour(lamp).w, 0.0f);
    // Restoring the start state puts the light back at the red of 1 that Lamp gave it.
    pulse->VRestoreStartState();
    EXPECT_EQ(LightColour(lamp).x, 1.0f);
}

TEST_F(LightLogicTest, ALightFadesInOnlyOnceThePlayerIsNearAndStaysLit) {
    SD::GameObject* lamp = Lamp("Fade");
    SD::GameObject* player = Spawn("Player", "Player", {50, 0, 0});
    // The player is at 50, beyond the distance of 10, so the light stays dark.
    Frame(0.1f);
    EXPECT_EQ(LightColour(lamp).x, 0.0f);
    player->GetTransform().SetPos({5, 0, 0});
    Frame(0.1f);  // the first frame in range counts twice
    // The first frame in range adds 2 × 0.1 / 1 s = 0.2. Seven more frames of 0.1 then reach 0.9.
    EXPECT_NEAR(LightColour(lamp).x, 0.2f, 1e-5f);
    for (int i = 0; i < 7; ++i) Frame(0.1f);
    EXPECT_NEAR(LightColour(lamp).x, 0.9f, 1e-4f);
    Frame(0.5f);  // a long last frame passes the fade's time: the light stops at its own colour
    EXPECT_NEAR(LightColour(lamp).x, 1.0f, 1e-4f);
    player->GetTransform().SetPos({500, 0, 0});
    Frame(0.1f);
    // Once the light is lit, the player leaving the distance does not dim it.
    EXPECT_NEAR(LightColour(lamp).x, 1.0f, 1e-4f);
}

TEST_F(LightLogicTest, TheLightsDataIsReadFromBlueprintsAndWrittenInOrder) {
    auto* bob = Get<QV::FloatingLightLogic>(Lamp("Bob"), SD::kFloatingLightLogicID);
    auto* pulse = Get<QV::PulsingLightLogic>(Lamp("Pulse"), SD::CID_PulsingLightLogic);
    auto* fade = Get<QV::FadeInLightLogic>(Lamp("Fade"), SD::kFadeInLightLogicID);
    EXPECT_EQ(bob->GetExtents(), 4.0f);
    EXPECT_EQ(pulse->GetLightPulseIntensity(), 2.0f);
    EXPECT_TRUE(pulse->GetPulseStart());
    EXPECT_EQ(fade->GetFadeLightDistanceCheck(), 10.0f);
    // Each ValueWriter records "name=value" in the order written. Numbers are written without
    // trailing zeros and a bool is written as "true".
    ValueWriter a, b, c;
    bob->VSerialize(a, 0);
    pulse->VSerialize(b, 0);
    fade->VSerialize(c, 0);
    EXPECT_EQ(a.values, (std::vector<std::string>{"Extents=4", "Speed=1"}));
    EXPECT_EQ(b.values, (std::vector<std::string>{"Pulsing Speed=2", "Max Light Intensity=2", "Pulse Start=true"}));
    EXPECT_EQ(c.values, (std::vector<std::string>{"Distance To Start Fading In=10", "Fading In Time=1"}));
}

TEST_F(LightLogicTest, AGatheringsLightShinesOnlyWhileItSpawnsAndItsBulbKeepsItsOwnColourWhenOut) {
    // The bulb glows above the light it casts.
    const SD::Vec4 own(0.35f, 0.6f, 1.0f, 1.0f), orange(1.0f, 0.6f, 0.2f, 1.0f);
    // The full bulb is the light's colour times kBulbGlow, with alpha held at 1.
    SD::Vec4 glow = orange * QV::FadeInLightLogic::kBulbGlow;
    glow.w = 1.0f;
    SD::GameObject* gathering = factory.CreateObject("Fade", nullptr);
    GiveLight(gathering, orange);
    GiveGeometry(gathering, own);
    // The Spawner is added before Initialize, on an object built from the Fade blueprint. The
    // player at 5 is within its distance of 10 throughout.
    auto* spawner = static_cast<QV::Spawner*>(gathering->AddComponent(SD::CID_Spawner));
    ASSERT_NE(spawner, nullptr);
    gathering->Initialize(false);
    Spawn("Player", "Player", {5, 0, 0});
    // Compares all four channels of the light and the bulb, reading each Vec4 as floats indexed
    // from x.
    const auto expectColours = [&](const SD::Vec4& light, const SD::Vec4& bulb) {
        const SD::Vec4 lit = LightColour(gathering), cube = GeometryColour(gathering);
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR((&lit.x)[c], (&light.x)[c], 1e-4f) << "light channel " << c;
            EXPECT_NEAR((&cube.x)[c], (&bulb.x)[c], 1e-4f) << "bulb channel " << c;
        }
    };
    {
        SCOPED_TRACE("still to come: not spawning");
        for (int i = 0; i < 12; ++i) Frame(0.1f);
        expectColours(SD::Vec4(), own);
    }
    {
        SCOPED_TRACE("called: spawning, faded in");
        spawner->SetSpawn_state(true);
        Frame(0.1f);  // the first frame in range counts twice
        // The fade is 0.2 after its first frame in range, so the light is orange × 0.2 and the
        // bulb is 0.2 of the way from its own colour to the glow.
        expectColours(orange * 0.2f, own + (glow - own) * 0.2f);
        for (int i = 0; i < 12; ++i) Frame(0.1f);
        // After 12 more frames the fade reaches 0.2 + 1.2, held at 1: the light is full orange and
        // the bulb is the full glow.
        expectColours(orange, glow);
    }
    {
        SCOPED_TRACE("gathered: its spawner stopped");
        spawner->SetSpawn_state(false);
        Frame(0.1f);
        // Stopping the spawner darkens the light and returns the bulb to its own colour within one
        // frame, with no fade out.
        expectColours(SD::Vec4(), own);
    }
}

}  // namespace
