// The safe zone: a firefly touching it gathers in a group of its own at the zone, blinks and
// settles within 30; anything else touching it is left alone, and a zone without a collider
// says so.
#include <gtest/gtest.h>

#include "FireflyManagerProbe.h"
#include "FireflyProbe.h"
#include "WorldLogicTestSupport.h"
#include "game/components/SafeZone.h"
#include "game/fireflies/Firefly.h"
#include "game/fireflies/FireflyGroup.h"
#include "game/fireflies/FireflyManager.h"
#include "support/CapturedLog.h"

namespace {

using namespace worldtest;

// Fixture that registers the safe zone's creator before declaring the blueprints, so the Zone and
// BareZone blueprints can build it.
class SafeZoneTest : public WorldLogicFixture {
protected:
    SafeZoneTest() {
        Register<QV::SafeZone>("SafeZone", SD::kSafeZoneID);
        // Zone has a sphere collider of radius 30 and BareZone has none; Rock has a collider but
        // no Firefly, so it tests the "others are left alone" path.
        Blueprints(Blueprint("Zone", TransformXml({}) + SphereXml(30, 0) + Component("SafeZone", 0, "")) +
                   Blueprint("BareZone", TransformXml({}) + Component("SafeZone", 0, "")) +
                   Blueprint("Fly", TransformXml({}) + SphereXml(1, 0) +
                                        Component("Firefly", 1,
                                                  FloatXml("Fly Speed", 300) + FloatXml("Twitch Power", 1) +
                                                      StringXml("Default Fly Action", "Fly") +
                                                      StringXml("Default Idle Action", "Twitch"))) +
                   Blueprint("Rock", TransformXml({}) + SphereXml(1, 0)));
    }
    // Clears the firefly manager after each test, so a group gathered in one test does not carry
    // over into the next.
    ~SafeZoneTest() override { qvtest::FireflyManagerProbe::Reset(); }
};

TEST_F(SafeZoneTest, AFireflyThatTouchesTheZoneGathersThereAndOthersAreLeftAlone) {
    // The fly is 2 from the zone's centre and the rock is 1 from it, so both are well inside its
    // radius of 30.
    SD::GameObject* zone = Spawn("Zone", "Zone", {10, 5, -3});
    SD::GameObject* fly = Spawn("Fly", "Fly", {12, 5, -3});
    SD::GameObject* rock = Spawn("Rock", "Rock", {9, 5, -3});
    auto* safe = Get<QV::SafeZone>(zone, SD::kSafeZoneID);
    auto* firefly = Get<QV::Firefly>(fly, SD::CID_Firefly);
    ASSERT_EQ(qvtest::FireflyProbe::Group(*firefly), nullptr);

    // Neither a non-firefly collider nor null may change the firefly: its arrival radius stays at
    // the 10 it had before.
    safe->OnContact(Get<Gedankenexperiment::Collider>(rock, SD::CID_Collider));
    safe->OnContact(nullptr);
    EXPECT_EQ(qvtest::FireflyProbe::ArrivalRadius(*firefly), 10.0f);

    // Through the collider's contact callback, as the physics step reports it.
    Get<Gedankenexperiment::Collider>(zone, SD::CID_Collider)
        ->NotifyContact(Get<Gedankenexperiment::Collider>(fly, SD::CID_Collider));
    // The contact gives the firefly the zone's arrival radius and a group of its own, centred on
    // the zone at (10,5,-3).
    EXPECT_EQ(qvtest::FireflyProbe::ArrivalRadius(*firefly), QV::SafeZone::kArrivalRadius);
    ASSERT_NE(qvtest::FireflyProbe::Group(*firefly), nullptr);
    EXPECT_EQ(qvtest::FireflyProbe::Group(*firefly)->centre, SD::Vec3(10, 5, -3));
    const SD::SharedString* blink = qvtest::FireflyProbe::BehaviourOn(*firefly, QV::Firefly::kLaneBlink);
    ASSERT_NE(blink, nullptr);
    EXPECT_STREQ(blink->c_str(), "Blink");

    // The log is captured before the bare zone spawns, because the missing-collider message is
    // written while the zone is being built.
    qvtest::CapturedLog captured;
    Spawn("BareZone", "Bare", {});
    EXPECT_NE(captured.Text().find("Safe zone of object Bare has no collider"), std::string::npos);
}

}  // namespace
