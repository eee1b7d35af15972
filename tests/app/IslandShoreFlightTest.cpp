// The vehicle flown low over a grass island the way a person tries the controls: from the
// island's shore up its slope, the throttle held, the climb (S) for four seconds from the third,
// then the dive (W) for four, at 60, 20 and 8 frames a second. Each rate is flown once and every
// check of the suite reads that flight (CTest runs the suite in one process):
// - the vehicle stays out of the island: its centre inside the island's solid ground for more
//   than a couple of frames means it went through the mesh and the player sees grass and no
//   vehicle;
// - the follow camera's picture never shows only ground for a second. What the camera sees is
//   read from the picture itself: rays through a grid of points across it, from the eye to the
//   far plane, tested against the solid static colliders.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "engine/Transform.h"
#include "graphics/Graphics.h"
#include "graphics/components/Camera.h"
#include "physics/PhysicsSystem.h"
#include "runtime/InputCodes.h"
#include "tests/app/GameDriving.h"
#include "tests/app/HeldFlight.h"
#include "tests/physics/PhysicsSystemProbe.h"

namespace {

// The level data's start over the water off the eastern shore of the grass island round
// (-950, 0, 200), low, facing west up its slope (a yaw of -90 degrees turns the vehicle from +z
// to -x).
constexpr const char* kIslandShoreStart = "2\n-480 6 175\n0 -90 0\n";
// A contact may leave the centre just behind a face for a frame before it pushes it out.
constexpr int kFramesInsideAllowed = 2;
// The picture's grid of rays, this many a side, corners included.
constexpr int kRaysPerSide = 5;

// Whether every ray from the eye through the picture meets ground before the far plane.
bool PictureOnlyGround(const Aperture::Camera& camera, Gedankenexperiment::Physics_System& physics) {
    // The frustum's matrix is view times projection for row vectors: a point of the far plane
    // (depth 1) comes back to the world through its inverse.
    const SD::Mtx44 inverse = camera.GetFrustum().matrix.GetInverse();
    for (int i = 0; i < kRaysPerSide; ++i) {
        for (int j = 0; j < kRaysPerSide; ++j) {
            const float clip[4] = {-1.0f + 2.0f * i / (kRaysPerSide - 1), -1.0f + 2.0f * j / (kRaysPerSide - 1), 1.0f,
                                   1.0f};
            float world[4];
            for (int c = 0; c < 4; ++c)
                world[c] = clip[0] * inverse(0, c) + clip[1] * inverse(1, c) + clip[2] * inverse(2, c) + inverse(3, c);
            const SD::Vec3 far(world[0] / world[3], world[1] / world[3], world[2] / world[3]);
            if (physics.ClearWay(camera.GetEye(), far, 0.0f) >= 1.0f) return false;
        }
    }
    return true;
}

// What one flight showed, at one frame rate.
struct ShoreFlight {
    double frame = 0.0;
    bool clean = false;
    int longestInside = 0;  // frames in a row with the vehicle's centre inside solid ground
    int framesInside = 0;
    double longestGroundOnly = 0.0;  // seconds in a row of a picture of only ground
    bool lowOverTheIsland = false;   // within 10 units over the island's ground, not the sea's
};

ShoreFlight ClimbThenDiveFromTheShore(double frame) {
    ShoreFlight flight;
    flight.frame = frame;
    int inside = 0;
    double groundOnly = 0.0;
    const auto everyFrame = [&](double, SD::GameObject& vehicle) {
        Gedankenexperiment::Physics_System* physics = Gedankenexperiment::Physics_System::Peek();
        if (!physics) return;
        const SD::Vec3 at = vehicle.GetTransform().GetLocalPos();
        const bool now = physicstest::PhysicsProbe::InsideStatic(*physics, at, 0.0f);
        inside = now ? inside + 1 : 0;
        flight.framesInside += now ? 1 : 0;
        flight.longestInside = std::max(flight.longestInside, inside);
        // The sea's surface is at 0: ground 3 units up is the island's.
        flight.lowOverTheIsland =
            flight.lowOverTheIsland ||
            (physicstest::PhysicsProbe::InsideStatic(*physics, SD::Vec3(at.x, 3.0f, at.z), 0.0f) &&
             physicstest::PhysicsProbe::InsideStatic(*physics, at - SD::Vec3(0, 10, 0), 0.0f));
        const Aperture::Camera* camera = Aperture::Graphics_::GetInstance()->GetActiveCamera();
        if (!camera) return;
        groundOnly = PictureOnlyGround(*camera, *physics) ? groundOnly + frame : 0.0;
        flight.longestGroundOnly = std::max(flight.longestGroundOnly, groundOnly);
    };
    const auto pilot = [](double seconds, SD::GameObject&, std::set<uint32_t>& keys) {
        keys = {SD::key_SPACE};
        if (seconds >= 3.0 && seconds < 7.0) keys.insert(SD::key_S);
        if (seconds >= 7.0 && seconds < 11.0) keys.insert(SD::key_W);
    };
    flight.clean = qvtest::FlyHeld(frame, 14.0, pilot, everyFrame, nullptr, [](const qvtest::TempTree& tree) {
        tree.Write("Assets/Levels/World_v6/LevelData.ld", kIslandShoreStart);
    });
    return flight;
}

// The flights, one per rate.
void FlyFromTheShoreAtEachRate(std::vector<ShoreFlight>& flights) {
    for (double frame : qvtest::kFlightFrames) flights.push_back(ClimbThenDiveFromTheShore(frame));
}
using IslandShoreFlight = qvtest::OnePlaySuite<std::vector<ShoreFlight>, FlyFromTheShoreAtEachRate>;

TEST_F(IslandShoreFlight, HoldingTheDiveIntoTheSlopeNeverLeavesTheVehicleInsideTheIslandAtEveryFrameRate) {
    for (const ShoreFlight& flight : Played()) {
        ASSERT_TRUE(flight.clean) << flight.frame;
        EXPECT_LE(flight.longestInside, kFramesInsideAllowed)
            << "frames in a row inside the island at " << flight.frame << " (" << flight.framesInside << " in all)";
    }
}

TEST_F(IslandShoreFlight, TheFollowViewLowOverTheIslandNeverShowsOnlyGroundForASecondAtEveryFrameRate) {
    for (const ShoreFlight& flight : Played()) {
        ASSERT_TRUE(flight.clean) << flight.frame;
        EXPECT_TRUE(flight.lowOverTheIsland) << "the vehicle never flew low over the island at " << flight.frame;
        EXPECT_LT(flight.longestGroundOnly, 1.0) << "seconds of a picture of only ground at " << flight.frame;
    }
}

}  // namespace
