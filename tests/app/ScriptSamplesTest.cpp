// The sample world's scripts acting in the running game: the super trail's script re-emits the
// motes whose fades have run while the vehicle is near; the script lamp lights when the vehicle
// flies into its trigger, dims a while later and is armed again; the script crate slides away
// from the vehicle; the start beacon stands over the level's start as the level editor read it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WorldRun.h"
#include "engine/Factory.h"
#include "game/components/Trigger.h"
#include "game/editor/LevelEditor.h"
#include "graphics/components/Light.h"
#include "graphics/photon/WindDustMotes.h"
#include "physics/Body.h"
#include "support/CapturedLog.h"
#include "support/PlaceObject.h"
#include "support/StepScript.h"
#include "tests/game/TriggerProbe.h"
#include "tests/graphics/GraphicsProbes.h"

namespace {

// Looks an object up by name; the helpers below treat a null result as the object not being there
// yet.
SD::GameObject* Named(const char* name) { return SD::Factory_::GetGameObjectByName(name); }

// The lamp's light colour, or a default Vec4 while the lamp or its light component is missing.
SD::Vec4 LampColour() {
    SD::GameObject* lamp = Named("ScriptLamp");
    auto* light = lamp ? static_cast<Aperture::Light*>(lamp->GetComponent(SD::CID_Light)) : nullptr;
    return light ? light->GetColor() : SD::Vec4();
}

// True only when the lamp exists, has a trigger component and the probe reports that trigger as
// fired; a missing lamp or trigger counts as not fired.
bool LampTriggerFired() {
    SD::GameObject* lamp = Named("ScriptLamp");
    auto* trigger = lamp ? static_cast<QV::Trigger*>(lamp->GetComponent(SD::CID_Trigger)) : nullptr;
    return trigger && qvtest::TriggerProbe::IsFired(*trigger);
}

// Particle positions in index order, so two reads can be compared mote by mote; empty while the
// trail object or its component is missing.
std::vector<SD::Vec3> MotePositions() {
    std::vector<SD::Vec3> positions;
    SD::GameObject* object = Named("PlayerSuperTrail");
    auto* trail = object
                      ? static_cast<Aperture::Photon::PlayerSuperTrail*>(object->GetComponent(SD::CID_PlayerSuperTrail))
                      : nullptr;
    if (!trail) return positions;
    for (uint32_t i = 0; i < trail->GetParticleCount(); ++i)
        positions.push_back(gfxtest::ParticleSystemProbe::GetParticle(*trail, i).position);
    return positions;
}

// The vehicle held at a place (offset from a named object) for some frames.
std::function<bool()> HoldVehicleAt(const char* place, SD::Vec3 offset, int frames) {
    // The counter is shared, so every copy of the returned step counts down the same frames. With
    // 30 frames, the step returns false 29 times and true on the 30th.
    auto left = std::make_shared<int>(frames);
    return [place, offset, left] {
        SD::GameObject* vehicle = Named("Player");
        SD::GameObject* at = Named(place);
        // A missing vehicle or place makes the step wait without counting a frame.
        if (!vehicle || !at) return false;
        qvtest::PlaceAt(vehicle, at->GetTransform().GetPos() + offset);
        return --*left <= 0;
    };
}

TEST(ScriptSamples, TheTrailLampCrateAndBeaconScriptsActInTheWorld) {
    qvtest::StepScript script;
    script.limit = 2000;
    std::vector<SD::Vec3> motesBefore, motesAway, motesAfter;
    SD::Vec3 beacon, start, crateBefore, crateAfter;
    SD::Vec4 lampBefore, lampLit, lampAfter;
    bool firedWhenLit = false, firedAfter = true;
    int frames = 0;
    // A step returns false to be tried again on a later frame and true to let the next step begin.
    // The values captured here feed the checks after the run.
    script.steps = {
        {"the trail's motes laid out",
         [&] {
             motesBefore = MotePositions();
             return motesBefore.size() == Aperture::Photon::WindDustMotes::kMotes;
         }},
        {"a while far from the trail",
         [&] {
             // 120 frames with the vehicle away from the trail; the check after the run expects
             // the motes not to have moved.
             if (++frames < 120) return false;
             motesAway = MotePositions();
             return true;
         }},
        {"beside the trail", HoldVehicleAt("PlayerSuperTrail", SD::Vec3(0.0f, 10.0f, 0.0f), 240)},
        {"the trail again",
         [&] {
             motesAfter = MotePositions();
             start = QV::LevelEditor::GetInstance()->GetPlayerSpawnPos();
             beacon = Named("StartBeacon")->GetTransform().GetPos();
             lampBefore = LampColour();
             crateBefore = Named("ScriptCrate")->GetTransform().GetPos();
             return true;
         }},
        {"beside the crate", HoldVehicleAt("ScriptCrate", SD::Vec3(8.0f, 0.0f, 0.0f), 30)},
        {"the crate pushed",
         [&] {
             crateAfter = Named("ScriptCrate")->GetTransform().GetPos();
             return true;
         }},
        {"into the lamp's trigger", HoldVehicleAt("ScriptLamp", SD::Vec3(0.0f, 2.0f, 0.0f), 10)},
        {"the lamp lit",
         [&] {
             lampLit = LampColour();
             firedWhenLit = LampTriggerFired();
             return true;
         }},
        {"away from the lamp", HoldVehicleAt("ScriptLamp", SD::Vec3(0.0f, 200.0f, 0.0f), 5)},
        {"the lamp dims and is armed again",
         [&] {
             // The vehicle is held 200 above the lamp on every try, so it stays out of the trigger
             // while the step waits.
             qvtest::PlaceAt(Named("Player"), Named("ScriptLamp")->GetTransform().GetPos() + SD::Vec3(0, 200, 0));
             lampAfter = LampColour();
             firedAfter = LampTriggerFired();
             // The step ends only once the trigger is no longer fired, which lets it wait out the
             // lamp's timer.
             return !firedAfter;
         }},
    };
    qvtest::CapturedLog log;
    // The run goes on while the script is unfinished and no step is stuck.
    const SD::RunSummary summary = qvtest::RunIntoTheWorld([&](int) {
        script.Advance();
        return !script.Finished() && script.stuck.empty();
    });
    EXPECT_TRUE(summary.clean) << summary.error;
    ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Where();
    // Any logged text mentioning Lua counts as a script failure.
    EXPECT_EQ(log.Text().find("Lua"), std::string::npos) << log.Text();

    EXPECT_EQ(motesAway, motesBefore) << "out of the vehicle's reach the trail's motes rest";
    size_t reemitted = 0;
    // Counts the motes whose position changed after the vehicle's visit. With 100 motes, the bound
    // below is 100 * 9 / 10 = 90, so at least 91 must have moved.
    for (size_t i = 0; i < motesBefore.size(); ++i) reemitted += motesAfter[i] == motesBefore[i] ? 0 : 1;
    EXPECT_GT(reemitted, motesBefore.size() * 9 / 10) << "the trail's script re-emits the motes whose fades ran";

    // Exact equality: the beacon must sit exactly 12 above the spawn point the editor reports.
    EXPECT_EQ(beacon, start + SD::Vec3(0.0f, 12.0f, 0.0f)) << "the beacon stands over the level's start";
    EXPECT_NE(start, SD::Vec3()) << "the editor read the level's start";

    // The vehicle was held 8 along +x from the crate, so the crate must end more than 1 further
    // toward -x.
    EXPECT_LT(crateAfter.x, crateBefore.x - 1.0f) << "the crate slides away from the vehicle on its +x side";

    EXPECT_LT(lampBefore.x, 0.1f) << "the lamp starts dim";
    EXPECT_TRUE(firedWhenLit);
    EXPECT_NEAR(lampLit.x, 1.0f, 1e-5f) << "the trigger's script lit the lamp";
    EXPECT_NEAR(lampLit.y, 0.8f, 1e-5f);
    EXPECT_LT(lampAfter.x, 0.1f) << "the lamp dims once its time is up";
}

}  // namespace
