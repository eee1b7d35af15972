// A quarter-second tap of each flight key at 8 and 20 frames a second of the game's clock, high
// over the sea with the throttle held: how far the nose turns while the key is down, how far it
// runs on once the key is let go, and how far the follow camera's view runs on after it. A person
// correcting with short taps must see the turn stop when the key comes up, not a swing that goes
// on for a second after it. Each tap prints a row: frames a second, key, then degrees turned while
// the key was down and after it came up by the nose, by the camera's view and by the line of
// sight past the vehicle, and the seconds after the release the line of sight took to settle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

#include "core/MathUtil.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "runtime/InputCodes.h"
#include "tests/app/HeldFlight.h"

namespace {

// A direction's heading (right positive) and pitch (up positive), in degrees.
struct Angles {
    double heading = 0.0, pitch = 0.0;
};

Angles AnglesOf(const SD::Vec3& direction) {
    const SD::Vec3 d = direction.GetNormalized();
    return {std::atan2(d.x, d.z) / SD::kDegrees, std::asin(std::clamp(d.y, -1.0f, 1.0f)) / SD::kDegrees};
}

// The nose's direction, the camera's, and the line of sight from the camera to the vehicle: a far
// gathering lies where the line through the vehicle points, so how that line turns is how far a
// person sees the gathering move against the vehicle.
struct Look {
    double seconds = 0.0;
    Angles nose, view, sight;
};

struct Tap {
    const char* what;
    uint32_t key;
    bool pitch;  // the key moves the nose up or down, else to a side
    int sign;    // up or right positive
};

const Tap kTaps[] = {
    {"turn left (A)", SD::key_A, false, -1},
    {"turn right (D)", SD::key_D, false, +1},
    {"climb (S)", SD::key_S, true, +1},
    {"dive (W)", SD::key_W, true, -1},
};
constexpr double kLead = 3.0;  // seconds of level flight before the first tap
constexpr double kSlot = 4.0;  // seconds from one tap to the next
constexpr double kTapSeconds = 0.25;
constexpr double kSettle = 2.0;  // by then the nose and the view are where they stay

double TapStart(size_t i) { return kLead + kSlot * static_cast<double>(i); }

double AngleOf(const Angles& a, bool pitch) { return pitch ? a.pitch : a.heading; }

const Look& At(const std::vector<Look>& looks, double seconds) {
    for (const Look& look : looks)
        if (look.seconds >= seconds - 1e-6) return look;
    return looks.back();
}

std::vector<Look> FlyTaps(double frame) {
    std::vector<Look> looks;
    const auto pilot = [](double flown, SD::GameObject&, std::set<uint32_t>& keys) {
        keys = {SD::key_SPACE};
        for (size_t i = 0; i < std::size(kTaps); ++i)
            if (flown >= TapStart(i) - 1e-6 && flown < TapStart(i) + kTapSeconds - 1e-6) keys.insert(kTaps[i].key);
    };
    const auto everyFrame = [&](double flown, SD::GameObject& vehicle) {
        SD::GameObject* camera = SD::Factory_::GetGameObjectByName("PlayerCam");
        if (!camera) return;
        const SD::Vec3 sight = vehicle.GetTransform().GetLocalPos() - camera->GetTransform().GetLocalPos();
        looks.push_back({flown, AnglesOf(vehicle.GetTransform().GetDir()), AnglesOf(camera->GetTransform().GetDir()),
                         AnglesOf(sight)});
    };
    const bool clean = qvtest::FlyHeld(frame, TapStart(std::size(kTaps)), pilot, everyFrame, nullptr,
                                       [](const qvtest::TempTree& tree) {
                                           // High over the sea off the start, facing the way on.
                                           tree.Write("Assets/Levels/World_v6/LevelData.ld", "2\n0 400 -10\n0 0 0\n");
                                       });
    EXPECT_TRUE(clean);
    return looks;
}

TEST(TapRunOn, AQuarterSecondTapStopsTurningTheNoseAndTheViewSoonAfterTheKeyIsLetGo) {
    for (const double frame : {1.0 / 8.0, 1.0 / 20.0}) {
        const int rate = static_cast<int>(std::lround(1.0 / frame));
        SCOPED_TRACE(std::to_string(rate) + " frames a second");
        const std::vector<Look> looks = FlyTaps(frame);
        ASSERT_FALSE(looks.empty());
        for (size_t i = 0; i < std::size(kTaps); ++i) {
            const Tap& tap = kTaps[i];
            SCOPED_TRACE(tap.what);
            const double start = TapStart(i), release = start + kTapSeconds;
            const auto turned = [&](double from, double to, Angles Look::*which) {
                const double delta =
                    AngleOf(At(looks, to).*which, tap.pitch) - AngleOf(At(looks, from).*which, tap.pitch);
                return std::remainder(delta, 360.0) * tap.sign;
            };
            const double noseHeld = turned(start, release, &Look::nose);
            const double noseOn = turned(release, release + kSettle, &Look::nose);
            const double viewHeld = turned(start, release, &Look::view);
            const double viewOn = turned(release, release + kSettle, &Look::view);
            const double sightHeld = turned(start, release, &Look::sight);
            const double sightOn = turned(release, release + kSettle, &Look::sight);
            // The seconds after the release from which the line of sight stays within half a
            // degree of where it comes to rest.
            const double rest = AngleOf(At(looks, release + kSettle).sight, tap.pitch);
            double settled = 0.0;
            for (const Look& look : looks)
                if (look.seconds > release && look.seconds <= release + kSettle &&
                    std::fabs(std::remainder(AngleOf(look.sight, tap.pitch) - rest, 360.0)) > 0.5)
                    settled = look.seconds + frame - release;
            std::printf("| %d | %s | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %.2f |\n", rate, tap.what, noseHeld,
                        noseOn, viewHeld, viewOn, sightHeld, sightOn, settled);
            EXPECT_GE(noseHeld, 2.0) << "the tap hardly turned the nose";
            // What is left of the turn when the key comes up is a small part of the tap's.
            EXPECT_LE(std::fabs(noseOn), 0.35 * noseHeld) << "the nose ran on after the key was let go";
            // The view catches up with the nose: together they turn as far as the nose did.
            EXPECT_NEAR(viewHeld + viewOn, noseHeld + noseOn, 0.5 * (noseHeld + noseOn)) << "the view did not follow";
            // The world seen past the vehicle stops moving soon after the key comes up, and most of
            // its swing is seen while the key is down.
            EXPECT_LE(settled, 0.3) << "the world swung on against the vehicle after the key was let go";
            EXPECT_LE(std::fabs(sightOn), 0.5 * (noseHeld + noseOn))
                << "the world swung on against the vehicle after the key was let go";
        }
    }
}

}  // namespace
