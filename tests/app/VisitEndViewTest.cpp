// The end of a visit whose object goes, as the player sees it: the controls come back and the
// throttle flies on. (The end of each visit of a flight through the gatherings is read by
// ThroughEachGathering, in GatheringVisitViewTest.cpp.)
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "engine/Factory.h"
#include "engine/Transform.h"
#include "game/cameras/VernholmCameraLogic.h"
#include "game/editor/LevelEditor.h"
#include "game/player/PlayerLogic.h"
#include "runtime/Input.h"
#include "runtime/InputCodes.h"
#include "tests/app/HeldFlight.h"
#include "tests/game/LevelEditorProbe.h"
#include "tests/game/PlayerLogicProbe.h"

namespace {

// The level editor's reload (F2, Ctrl+O, F2, a look between each) while the camera circles the
// first gathering makes the gathering anew: the visit ends with its object, the controls come back
// and the throttle flies the vehicle on. The camera went on waiting for the old gathering, the
// controls off for good.
TEST(VisitEndView, AReloadInTheEditorDuringAVisitEndsItAndTheThrottleFliesOn) {
    constexpr double kFlown = 12.0;
    double visitAt = -1.0;
    bool reloaded = false, controls = false;
    unsigned state = QV::VernholmCameraLogic::kReturn;
    SD::Vec3 before, after;
    const auto pilot = [&](double seconds, SD::GameObject&, std::set<uint32_t>& keys) {
        SD::Input_::GetInstance()->SetDevKeysEnabled(true);
        keys = {SD::key_SPACE};
        const double step = seconds - visitAt;
        if (visitAt < 0.0 || step > 1.0 + 1e-6) return;
        const int look = static_cast<int>(std::lround(step / qvtest::kPilotLook));
        keys.clear();
        if (look == 0 || look == 4) keys = {SD::key_F2};
        if (look == 2) keys = {SD::key_CONTROL, SD::key_O};
    };
    const auto everyFrame = [&](double seconds, SD::GameObject& vehicle) {
        QV::VernholmCameraLogic* follow = qvtest::FollowCamera();
        auto* logic = static_cast<QV::PlayerLogic*>(vehicle.GetComponent(SD::CID_Player));
        if (!follow || !logic) return;
        for (const QV::DebugText& line : qvtest::LevelEditorProbe::DebugText(*QV::LevelEditor::GetInstance()))
            reloaded = reloaded || line.text == "Loaded World_v6";
        // The first look in the circle starts the reload.
        if (visitAt < 0.0 && follow->GetState() == QV::VernholmCameraLogic::kOrbit)
            visitAt = std::ceil(seconds / qvtest::kPilotLook) * qvtest::kPilotLook;
        if (std::fabs(seconds - (kFlown - 2.0)) < 1e-6) before = vehicle.GetTransform().GetPos();
        if (std::fabs(seconds - kFlown) >= 1e-6) return;
        after = vehicle.GetTransform().GetPos();
        controls = qvtest::PlayerLogicProbe::ControlsEnabled(*logic);
        state = follow->GetState();
    };
    ASSERT_TRUE(qvtest::FlyHeld(1.0 / 20.0, kFlown, pilot, everyFrame));
    ASSERT_GE(visitAt, 0.0) << "the first gathering was not visited";
    ASSERT_TRUE(reloaded) << "Ctrl+O did not reload the level";
    EXPECT_TRUE(controls);
    EXPECT_EQ(state, QV::VernholmCameraLogic::kFollow);
    // The throttle's cruise is some 13 units a second.
    EXPECT_GT((after - before).Length(), 10.0f) << "the vehicle did not fly on";
}

}  // namespace
