// The follow camera's visits to the gatherings in the real game: the vehicle is set down in each
// gathering in turn as its fireflies come out, flying on through it, and from the collection until
// the camera follows again (its glide away, its circle and its glide back) every frame shows the
// vehicle and the horizon, and the gathering's cube spans more than a third of the picture's height
// for a moment at most, as the camera draws back from the vehicle that flew through it, and the
// vehicle keeps its size in the picture as the controls come back (one flight at each frame rate,
// read by both checks: ThroughEachGathering). After each
// visit, flying on towards the next gathering as a person does, the player sees the vehicle clear
// of the gathered cube and the next gathering neither behind the vehicle nor behind that cube; and
// a gathering flown through at the ramped speed is seen as the camera circles it, the next one not
// reached before it can be seen. A player who flew into each gathering from another side (back
// towards the start among them) finds the next one in the picture within a second of getting the
// controls back, and the camera never jumps round the vehicle, however he turns after it; one who
// came in at the ramped speed, or stopped by the cube, and lets go of the keys sees the vehicle and
// the next gathering within that second too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/Factory.h"
#include "engine/Transform.h"
#include "game/cameras/VernholmCameraLogic.h"
#include "game/components/SowlarSystem.h"
#include "game/player/PlayerLogic.h"
#include "graphics/Graphics.h"
#include "graphics/components/Camera.h"
#include "physics/Body.h"
#include "runtime/InputCodes.h"
#include "support/PlaceObject.h"
#include "tests/app/HeldFlight.h"
#include "tests/app/Newcomer.h"
#include "tests/game/PlayerLogicProbe.h"
#include "tests/graphics/GraphicsProbes.h"

namespace {

// The speed the vehicle flies on through a gathering, about the throttle's cruise.
constexpr float kThroughSpeed = 60.0f;
// The gathering's cube: the unit cube at the gatherings' scale of 3.
constexpr float kCubeHalf = 1.5f;

// Whether the picture holds the horizon: the eye above the sea, and the point far ahead at the
// eye's height within the picture's top and bottom.
bool HorizonShown(const Aperture::Camera& camera) {
    const SD::Vec3 eye = camera.GetEye();
    const SD::Vec3 flat(gfxtest::CameraProbe::GetViewDir(camera).x, 0.0f, gfxtest::CameraProbe::GetViewDir(camera).z);
    if (eye.y < 0.0f || flat.LengthSq() < 1e-6f) return false;
    const qvtest::OnScreen horizon = qvtest::ProjectOnScreen(camera, eye + flat.GetNormalized() * 10000.0f);
    return horizon.inFront && std::fabs(horizon.y) <= 1.0f;
}

// The part of the picture's height the cube about `centre` spans: none when it lies wholly
// behind the eye, all of it when it reaches across the eye's plane.
float HeightShare(const Aperture::Camera& camera, const SD::Vec3& centre) {
    float low = 1.0f, high = -1.0f;
    int behind = 0;
    for (int corner = 0; corner < 8; ++corner) {
        const SD::Vec3 at = centre + SD::Vec3(corner & 1 ? kCubeHalf : -kCubeHalf, corner & 2 ? kCubeHalf : -kCubeHalf,
                                              corner & 4 ? kCubeHalf : -kCubeHalf);
        const qvtest::OnScreen shown = qvtest::ProjectOnScreen(camera, at);
        if (!shown.inFront) {
            ++behind;
            continue;
        }
        low = std::min(low, std::clamp(shown.y, -1.0f, 1.0f));
        high = std::max(high, std::clamp(shown.y, -1.0f, 1.0f));
    }
    if (behind == 8) return 0.0f;
    if (behind > 0) return 1.0f;
    return high > low ? (high - low) / 2.0f : 0.0f;
}

struct Visits {
    int collected = 0;              // gatherings the vehicle was set down in
    int visitFrames = 0;            // frames from a collection until the camera follows again
    int vehicleHidden = 0;          // of those, frames without the vehicle in the picture
    int noHorizon = 0;              // frames without the horizon
    double longestLargeCube = 0.0;  // seconds the cube spanned over a third of the height at a stretch
    float largestCubeAfterASecond = 0.0f;
    std::string firstFault;
};

// The vehicle's width in the picture: what one unit across the view at the vehicle spans.
double VehicleSize(const Aperture::Camera& camera, SD::GameObject& cameraObject, const SD::Vec3& vehicle) {
    const SD::Vec3 across = cameraObject.GetTransform().GetRight().GetNormalized();
    const qvtest::OnScreen at = qvtest::ProjectOnScreen(camera, vehicle);
    const qvtest::OnScreen beside = qvtest::ProjectOnScreen(camera, vehicle + across);
    return at.inFront && beside.inFront ? std::fabs(beside.x - at.x) : 0.0;
}

// Seconds watched after the controls come back from a visit, before the next.
constexpr double kAfterReturn = 1.5;

struct SizeSteps {
    int returns = 0;           // of the first eight visits, those whose controls came back
    int frames = 0;            // frames watched
    double largestStep = 1.0;  // the largest ratio of one frame's vehicle size to the last's
    std::string where;
};

struct ThroughEach {
    double frame = 0.0;
    bool clean = false;
    Visits visits;
    SizeSteps sizes;
};

// The vehicle set down in the middle of each gathering in turn, once its fireflies are out and
// kAfterReturn after the controls came back from the last visit, flying on through it at
// kThroughSpeed. Watched frame by frame: each visit from the collection until the camera follows
// again, and the vehicle's size in the picture from each glide's end until kAfterReturn after the
// controls' return.
ThroughEach FlyThroughTheGatherings(double frame) {
    ThroughEach flight;
    flight.frame = frame;
    Visits& visits = flight.visits;
    SizeSteps& steps = flight.sizes;
    int visiting = -1;  // the gathering whose visit the camera is on; -1 while following
    bool visitStarted = false;
    double visitFrom = 0.0, largeCubeFrom = -1.0;
    int sized = -1;  // the gathering whose return is watched
    double backAt = -1.0, lastSize = 0.0, lastSeconds = 0.0;
    const auto pilot = [](double, SD::GameObject&, std::set<uint32_t>& keys) { keys = {SD::key_SPACE}; };
    // The visit, as it shows: the vehicle and the horizon in the picture, the cube not filling it.
    const auto watchVisit = [&](double seconds, SD::GameObject& vehicle, bool following,
                                const Aperture::Camera& camera) {
        // The collection comes in the frame after the vehicle is set down; the visit ends when
        // the camera follows again.
        if (visiting >= 0 && following && visitStarted) visiting = -1;
        if (visiting >= 0 && !following && !visitStarted) {
            visitStarted = true;
            visitFrom = seconds;
            largeCubeFrom = -1.0;
        }
        if (visiting < 0 || !visitStarted) return;
        SD::GameObject* gathering =
            SD::Factory_::GetGameObjectByName(("Gathering_" + std::to_string(visiting)).c_str());
        const std::string when = "gathering " + std::to_string(visiting) + " at " + std::to_string(seconds) + " s: ";
        ++visits.visitFrames;
        qvtest::CountOutOfPicture(camera, vehicle.GetTransform().GetPos(), when + "no vehicle", &visits.vehicleHidden,
                                  &visits.firstFault);
        if (!HorizonShown(camera)) {
            ++visits.noHorizon;
            if (visits.firstFault.empty()) visits.firstFault = when + "no horizon";
        }
        const float cube = gathering ? HeightShare(camera, gathering->GetTransform().GetPos()) : 0.0f;
        if (cube > 1.0f / 3.0f) {
            if (largeCubeFrom < 0.0) largeCubeFrom = seconds - frame;
            visits.longestLargeCube = std::max(visits.longestLargeCube, seconds - largeCubeFrom);
        } else {
            largeCubeFrom = -1.0;
        }
        if (seconds - visitFrom > 1.0) visits.largestCubeAfterASecond = std::max(visits.largestCubeAfterASecond, cube);
    };
    // The vehicle's size from frame to frame as the controls come back.
    const auto watchSize = [&](double seconds, SD::GameObject& vehicle, unsigned state, const Aperture::Camera& camera,
                               SD::GameObject& cameraObject) {
        const bool following = state == QV::VernholmCameraLogic::kFollow;
        if (sized >= 0 && following && backAt < 0.0) {
            backAt = seconds;
            ++steps.returns;
        }
        // From the glide's last frame until kAfterReturn after the controls' return.
        const bool watched = sized >= 0 && following && seconds - backAt <= kAfterReturn;
        const double size = watched || state == QV::VernholmCameraLogic::kGlide
                                ? VehicleSize(camera, cameraObject, vehicle.GetTransform().GetPos())
                                : 0.0;
        if (watched && lastSize > 0.0 && size > 0.0) {
            ++steps.frames;
            const double step = std::max(size / lastSize, lastSize / size);
            if (step > steps.largestStep) {
                steps.largestStep = step;
                steps.where = "gathering " + std::to_string(sized) + " at " + std::to_string(seconds) + " s";
            }
        }
        lastSize = size;
    };
    const auto everyFrame = [&](double seconds, SD::GameObject& vehicle) {
        QV::VernholmCameraLogic* follow = qvtest::FollowCamera();
        const Aperture::Camera* camera = Aperture::Graphics_::GetInstance()->GetActiveCamera();
        if (!follow || !camera) return;
        const unsigned state = follow->GetState();
        const bool following = state == QV::VernholmCameraLogic::kFollow;
        lastSeconds = seconds;
        watchVisit(seconds, vehicle, following, *camera);
        watchSize(seconds, vehicle, state, *camera, *follow->GetOwner());
        // Following on, kAfterReturn after the last return: the gathering the story names next, once
        // its fireflies are out, is flown through. One story: after the ninth the ending leads to
        // the menu and a new one.
        const int stage = QV::SowlarSystem_::GetInstance().GetStoryCounter();
        if (!following || visiting >= 0 || (sized >= 0 && seconds - backAt <= kAfterReturn)) return;
        if (stage > 8 || visits.collected == 9) return;
        SD::GameObject* gathering = SD::Factory_::GetGameObjectByName(("Gathering_" + std::to_string(stage)).c_str());
        if (!gathering || !qvtest::FirefliesOut(*gathering)) return;
        const SD::Vec3 on = vehicle.GetTransform().GetDir().GetNormalized() * kThroughSpeed;
        qvtest::PlaceAt(&vehicle, gathering->GetTransform().GetPos());
        if (auto* body = static_cast<Gedankenexperiment::Body*>(vehicle.GetComponent(SD::CID_Body)))
            body->SetVelocity(on);
        visiting = stage;
        visitStarted = false;
        ++visits.collected;
        // The last gathering starts the ending: the sizes are watched as the first eight end.
        sized = stage < 8 ? stage : -1;
        backAt = -1.0;
    };
    // On until the last visit has ended (the camera follows again) and the eighth return has been
    // watched.
    const auto done = [&] {
        return visits.collected == 9 && visiting < 0 && steps.returns == 8 && lastSeconds - backAt > kAfterReturn;
    };
    flight.clean = qvtest::FlyHeld(frame, 8 * 8.0, pilot, everyFrame, nullptr, nullptr, done);
    return flight;
}

void FlyThroughEachAtEveryRate(std::vector<ThroughEach>& flights) {
    for (double frame : qvtest::kFlightFrames) flights.push_back(FlyThroughTheGatherings(frame));
}

// One flight through the gatherings at each frame rate, read by each check.
class ThroughEachGathering : public qvtest::OnePlaySuite<std::vector<ThroughEach>, FlyThroughEachAtEveryRate> {};

TEST_F(ThroughEachGathering, EveryVisitKeepsTheVehicleAndTheHorizonInThePictureAndTheCubeSmall) {
    for (const ThroughEach& flight : Played()) {
        const Visits& visits = flight.visits;
        const std::string at = std::to_string(flight.frame) + " s frames";
        EXPECT_TRUE(flight.clean) << at;
        EXPECT_EQ(visits.collected, 9) << at;
        EXPECT_GT(visits.visitFrames, visits.collected * 3.0 / flight.frame) << at << ": each visit lasts seconds";
        EXPECT_EQ(visits.vehicleHidden, 0) << at << ", first fault " << visits.firstFault;
        EXPECT_EQ(visits.noHorizon, 0) << at << ", first fault " << visits.firstFault;
        EXPECT_LE(visits.longestLargeCube, 1.0) << at << ": the cube filled the picture";
        std::printf(
            "[ measured ] %s: %d visits, %d frames, the cube over a third of the height for %.2f s at most, "
            "at most %.2f of it after a visit's first second\n",
            at.c_str(), visits.collected, visits.visitFrames, visits.longestLargeCube, visits.largestCubeAfterASecond);
    }
}

// Frame by frame, from the glide's end until a while after the controls' return, the vehicle's
// size in the picture changes smoothly: where the glide handed over to the follow, the view
// snapped from the visit's rest view to the wide one the speed sets and the camera jumped some 10
// units nearer, so the vehicle shrank and grew by a third or more within a frame or two.
TEST_F(ThroughEachGathering, TheVehicleKeepsItsSizeInThePictureFromFrameToFrameAsTheControlsComeBack) {
    for (const ThroughEach& flight : Played()) {
        const SizeSteps& steps = flight.sizes;
        const std::string at = std::to_string(flight.frame) + " s frames";
        EXPECT_EQ(steps.returns, 8) << at;
        EXPECT_GT(steps.frames, 8 * kAfterReturn / flight.frame) << at;
        // Following, the vehicle's size changes by a few per cent a frame as the speed changes and
        // the camera closes in from where the glide left it.
        EXPECT_LE(steps.largestStep, 1.1 + flight.frame) << at << ", at " << steps.where;
        std::printf("[ measured ] %s: the vehicle's size changed by at most %.1f %% a frame in %d frames (%s)\n",
                    at.c_str(), 100.0 * (steps.largestStep - 1.0), steps.frames, steps.where.c_str());
    }
}

// Whether the segment from `from` to `to` passes through the cube of half-size `half` about
// `centre` (its faces along the world's axes, as the gatherings stand).
bool ThroughCube(const SD::Vec3& from, const SD::Vec3& to, const SD::Vec3& centre, float half) {
    float enter = 0.0f, leave = 1.0f;
    const float a[3] = {from.x - centre.x, from.y - centre.y, from.z - centre.z};
    const float d[3] = {to.x - from.x, to.y - from.y, to.z - from.z};
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(d[axis]) < 1e-9f) {
            if (std::fabs(a[axis]) > half) return false;
            continue;
        }
        float t0 = (-half - a[axis]) / d[axis], t1 = (half - a[axis]) / d[axis];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    return true;
}

// The share of the picture the cube of half-size `half` about `centre` covers: rays from the eye
// through a grid of the picture's points, the camera's right and up as `placed` holds them.
float PictureShare(const Aperture::Camera& camera, SD::Transform& placed, const SD::Vec3& centre, float half) {
    constexpr int kGrid = 16;
    const SD::Vec3 eye = camera.GetEye(), view = gfxtest::CameraProbe::GetViewDir(camera).GetNormalized();
    const SD::Vec3 right = placed.GetRight().GetNormalized(), up = placed.GetUp().GetNormalized();
    // Where a unit to the right and up, a unit ahead, stand on the screen: the picture's scale.
    const float sx = qvtest::ProjectOnScreen(camera, eye + view + right).x;
    const float sy = qvtest::ProjectOnScreen(camera, eye + view + up).y;
    if (std::fabs(sx) < 1e-6f || std::fabs(sy) < 1e-6f) return 0.0f;
    int covered = 0;
    for (int i = 0; i < kGrid; ++i)
        for (int j = 0; j < kGrid; ++j) {
            const float x = -1.0f + (2.0f * i + 1.0f) / kGrid, y = -1.0f + (2.0f * j + 1.0f) / kGrid;
            const SD::Vec3 ray = view + right * (x / sx) + up * (y / sy);
            if (ThroughCube(eye, eye + ray * 1000.0f, centre, half)) ++covered;
        }
    return static_cast<float>(covered) / (kGrid * kGrid);
}

// The vehicle as the follow camera sees it from behind: its wings' reach either side and their
// flap's reach up and down.
constexpr float kVehicleAcross = 1.6f;
constexpr float kVehicleUp = 0.8f;
// The next gathering is looked for from this far: nearer, its cube is larger than the vehicle.
constexpr float kFarGathering = 50.0f;

// Whether the vehicle stands in front of the point seen from the camera: the point's line of sight
// passes within the vehicle's outline where it crosses the vehicle's depth.
bool BehindTheVehicle(SD::Transform& camera, const SD::Vec3& vehicle, const SD::Vec3& point) {
    const SD::Vec3 eye = camera.GetPos(), view = camera.GetDir().GetNormalized();
    const float vehicleDepth = (vehicle - eye).Dot(view), pointDepth = (point - eye).Dot(view);
    if (vehicleDepth <= 0.0f || pointDepth <= vehicleDepth) return false;
    const SD::Vec3 crossing = eye + (point - eye) * (vehicleDepth / pointDepth);
    const SD::Vec3 off = crossing - vehicle;
    const float across = off.Dot(camera.GetRight().GetNormalized()) / kVehicleAcross;
    const float up = off.Dot(camera.GetUp().GetNormalized()) / kVehicleUp;
    return across * across + up * up < 1.0f;
}

// A speed the throttle's ramp passes through: from the edge of a gathering's reach the vehicle
// coasts on some 30 units, past the cube's middle, once the visit takes its controls.
constexpr float kRampingSpeed = 75.0f;
// Just within a gathering's reach (24 units from its middle).
constexpr float kReachEdge = 23.0f;

// The vehicle set down where it enters the gathering's reach, heading for its middle at `speed`.
void SetDownAtTheEdge(SD::GameObject& vehicle, SD::GameObject& gathering, float speed) {
    const SD::Vec3 heading = vehicle.GetTransform().GetDir().GetNormalized();
    qvtest::PlaceAt(&vehicle, gathering.GetTransform().GetPos() - heading * kReachEdge);
    if (auto* body = static_cast<Gedankenexperiment::Body*>(vehicle.GetComponent(SD::CID_Body)))
        body->SetVelocity(heading * speed);
}

struct FlownOn {
    int visits = 0;
    int followFrames = 0;     // frames flown after a visit, the camera following
    int cubeLarge = 0;        // of those, frames the gathered cube covers over a fifth of the picture
    int vehicleHidden = 0;    // frames without the vehicle in the picture or with the cube before it
    int nextShownFrames = 0;  // frames the next gathering, far off, stands in the picture
    int nextHidden = 0;       // of those, frames the vehicle or the gathered cube stands before it
    std::string firstFault;
};

// After each visit the pilot flies on towards the next gathering for `flyOn` seconds, as a person
// does (a turn towards it held from one look to the next, a climb or a dive towards its height),
// and is then set down where it enters the gathering's reach, heading in at kRampingSpeed.
FlownOn FlyOnAfterEachVisit(double frame, double flyOn) {
    FlownOn way;
    int visiting = -1;
    double followingFrom = -1.0, lastSeconds = 0.0;
    bool setDown = false;  // until the camera leaves to visit the gathering the vehicle was set in
    const auto next = [] {
        const int stage = QV::SowlarSystem_::GetInstance().GetStoryCounter();
        return stage <= 8 ? SD::Factory_::GetGameObjectByName(("Gathering_" + std::to_string(stage)).c_str()) : nullptr;
    };
    const auto pilot = [&](double, SD::GameObject& vehicle, std::set<uint32_t>& keys) {
        keys = {SD::key_SPACE};
        SD::GameObject* gathering = next();
        QV::VernholmCameraLogic* follow = qvtest::FollowCamera();
        if (!gathering || !follow || follow->GetState() != QV::VernholmCameraLogic::kFollow) return;
        const SD::Vec3 at = gathering->GetTransform().GetPos();
        qvtest::TurnToward(vehicle.GetTransform(), at, keys);
        const SD::Vec3 to = at - vehicle.GetTransform().GetPos();
        const float slope = to.y / std::max(std::hypot(to.x, to.z), 1.0f);
        const float pitch = vehicle.GetTransform().GetDir().GetNormalized().y;
        if (pitch < slope - 0.05f) keys.insert(SD::key_S);
        if (pitch > slope + 0.05f) keys.insert(SD::key_W);
    };
    const auto everyFrame = [&](double seconds, SD::GameObject& vehicle) {
        QV::VernholmCameraLogic* follow = qvtest::FollowCamera();
        SD::GameObject* cameraObject = SD::Factory_::GetGameObjectByName("PlayerCam");
        const Aperture::Camera* camera = Aperture::Graphics_::GetInstance()->GetActiveCamera();
        if (!follow || !camera || !cameraObject) return;
        const bool following = follow->GetState() == QV::VernholmCameraLogic::kFollow;
        lastSeconds = seconds;
        if (!following) {
            followingFrom = -1.0;
            setDown = false;
            return;
        }
        if (followingFrom < 0.0) followingFrom = seconds;
        SD::GameObject* gathering = next();
        if (setDown || !gathering || !qvtest::FirefliesOut(*gathering)) return;
        // The last gathering starts the ending: the flight towards it is the last one watched.
        if (seconds - followingFrom >= flyOn && way.visits < 8) {
            setDown = true;
            SetDownAtTheEdge(vehicle, *gathering, kRampingSpeed);
            visiting = QV::SowlarSystem_::GetInstance().GetStoryCounter();
            ++way.visits;
            return;
        }
        if (visiting < 0) return;  // the flight to the first gathering is no visit's aftermath
        SD::GameObject* gathered = SD::Factory_::GetGameObjectByName(("Gathering_" + std::to_string(visiting)).c_str());
        if (!gathered) return;
        SD::Transform& eye = cameraObject->GetTransform();
        const SD::Vec3 cube = gathered->GetTransform().GetPos(), self = vehicle.GetTransform().GetPos();
        const float half = 0.5f * gathered->GetTransform().GetScaleX();
        const std::string when =
            "after gathering " + std::to_string(visiting) + " at " + std::to_string(seconds) + " s: ";
        ++way.followFrames;
        if (PictureShare(*camera, eye, cube, half) > 0.2f) {
            ++way.cubeLarge;
            if (way.firstFault.empty()) way.firstFault = when + "the gathered cube fills the picture";
        }
        if (!qvtest::ProjectOnScreen(*camera, self).Shown() || ThroughCube(eye.GetPos(), self, cube, half)) {
            ++way.vehicleHidden;
            if (way.firstFault.empty()) way.firstFault = when + "no vehicle";
        }
        const SD::Vec3 ahead = gathering->GetTransform().GetPos();
        if ((ahead - self).Length() < kFarGathering || !qvtest::ProjectOnScreen(*camera, ahead).Shown()) return;
        ++way.nextShownFrames;
        if (BehindTheVehicle(eye, self, ahead) || ThroughCube(eye.GetPos(), ahead, cube, half)) {
            ++way.nextHidden;
            if (way.firstFault.empty()) way.firstFault = when + "the next gathering hidden";
        }
    };
    // On until the flight after the last visit has been watched as long as those after the others.
    const auto done = [&] {
        return way.visits == 8 && !setDown && followingFrom >= 0.0 && lastSeconds - followingFrom >= flyOn;
    };
    EXPECT_TRUE(qvtest::FlyHeld(frame, 8 * (flyOn + 6.0) + flyOn, pilot, everyFrame, nullptr, nullptr, done)) << frame;
    return way;
}

TEST(GatheringVisitView, AfterEachVisitThePlayerSeesTheVehicleAndTheNextGatheringClearOfTheGatheredCube) {
    for (double frame : {1.0 / 20.0, 1.0 / 8.0}) {
        const FlownOn way = FlyOnAfterEachVisit(frame, 4.0);
        const std::string at = std::to_string(frame) + " s frames, first fault " + way.firstFault;
        EXPECT_EQ(way.visits, 8) << at;
        EXPECT_GT(way.nextShownFrames, way.followFrames / 2) << at << ": the next gathering was seldom in sight";
        EXPECT_EQ(way.cubeLarge, 0) << at;
        EXPECT_EQ(way.vehicleHidden, 0) << at;
        EXPECT_EQ(way.nextHidden, 0) << at;
        std::printf(
            "[ measured ] %s: %d frames flown on after %d visits, the next gathering in sight in %d, hidden in %d\n",
            at.c_str(), way.followFrames, way.visits, way.nextShownFrames, way.nextHidden);
    }
}

// The headings a vehicle flies into each gathering on, in degrees from the way (+z): a player who
// came round to it from any side, back towards the start among them.
constexpr float kComingIn[] = {180.0f, 90.0f, -135.0f, 0.0f, -90.0f, 135.0f, 45.0f, -45.0f};
// How long a player who has just got the controls back looks for the next gathering before he
// steers, and how long he then turns one way and the other.
constexpr double kLooksFor = 1.0;
constexpr double kTurnsFor = 1.5;

// The vehicle set down where it enters the gathering's reach on that heading, flying in.
void SetDownComingIn(SD::GameObject& vehicle, SD::GameObject& gathering, float degrees) {
    auto* logic = static_cast<QV::PlayerLogic*>(vehicle.GetComponent(SD::CID_Player));
    if (!logic) return;
    qvtest::PlayerLogicProbe::TurnTo(*logic, SD::Vec3(0.0f, degrees, 0.0f));
    const SD::Vec3 heading = vehicle.GetTransform().GetDir().GetNormalized();
    qvtest::PlaceAt(&vehicle, gathering.GetTransform().GetPos() - heading * kReachEdge);
    if (auto* body = static_cast<Gedankenexperiment::Body*>(vehicle.GetComponent(SD::CID_Body)))
        body->SetVelocity(heading * kThroughSpeed);
}

// The camera's bearing round the vehicle seen from above, in degrees; none right over it.
std::optional<double> BearingRound(const SD::Vec3& camera, const SD::Vec3& vehicle) {
    const double x = camera.x - vehicle.x, z = camera.z - vehicle.z;
    if (std::hypot(x, z) < 1.0) return std::nullopt;
    return std::atan2(x, z) * 180.0 / 3.14159265358979;
}

// The player looks for the next gathering once the controls are back (`since` seconds ago): it
// counts as seen once it projects into the picture within kLooksFor, else the way's fault.
template <class Way>
void LookForTheNext(Way& way, double since, SD::GameObject* next, const Aperture::Camera& camera,
                    const std::string& when, bool* judged) {
    if (*judged) return;
    if (since > kLooksFor) {
        *judged = true;
        if (way.firstFault.empty()) way.firstFault = when + "the next gathering was not in the picture";
    } else if (next && qvtest::ProjectOnScreen(camera, next->GetTransform().GetPos()).Shown()) {
        *judged = true;
        ++way.nextSeen;
    }
}

// What a frame of a visit's aftermath shows: the follow camera, its object, the picture's camera,
// the vehicle's logic and whether it has its controls; none until the world has them all.
struct Seen {
    QV::VernholmCameraLogic* follow;
    SD::GameObject* cameraObject;
    const Aperture::Camera* camera;
    QV::PlayerLogic* logic;
    bool controls;
};
std::optional<Seen> See(SD::GameObject& vehicle) {
    QV::VernholmCameraLogic* follow = qvtest::FollowCamera();
    SD::GameObject* cameraObject = SD::Factory_::GetGameObjectByName("PlayerCam");
    const Aperture::Camera* camera = Aperture::Graphics_::GetInstance()->GetActiveCamera();
    auto* logic = static_cast<QV::PlayerLogic*>(vehicle.GetComponent(SD::CID_Player));
    if (!follow || !camera || !cameraObject || !logic) return std::nullopt;
    return Seen{follow, cameraObject, camera, logic, qvtest::PlayerLogicProbe::ControlsEnabled(*logic)};
}

struct WayBack {
    int visits = 0;
    int nextSeen = 0;                 // visits after which the next gathering was in the picture in time
    double largestBearingStep = 0.0;  // degrees the camera came round the vehicle in one frame
    std::string firstFault;
};

// Each gathering flown into from a side of its own; once the controls are back the player looks
// for the next for kLooksFor seconds, then turns one way and the other, and is set down at it.
WayBack ComeBackFromEachVisit(double frame) {
    WayBack way;
    enum { kVisiting, kBack } phase = kBack;
    double backAt = -1.0;
    bool judged = false, left = false;
    double lastSeconds = 0.0;
    std::optional<double> lastBearing;
    const auto next = [] {
        const int stage = QV::SowlarSystem_::GetInstance().GetStoryCounter();
        return stage <= 8 ? SD::Factory_::GetGameObjectByName(("Gathering_" + std::to_string(stage)).c_str()) : nullptr;
    };
    const auto pilot = [&](double seconds, SD::GameObject&, std::set<uint32_t>& keys) {
        keys.clear();
        if (phase != kBack || backAt < 0.0 || seconds - backAt < kLooksFor) return;
        keys.insert(seconds - backAt < kLooksFor + kTurnsFor ? SD::key_A : SD::key_D);
    };
    const auto everyFrame = [&](double seconds, SD::GameObject& vehicle) {
        const std::optional<Seen> seen = See(vehicle);
        if (!seen) return;
        lastSeconds = seconds;
        const unsigned state = seen->follow->GetState();
        const bool controls = seen->controls;
        SD::GameObject* cameraObject = seen->cameraObject;
        const Aperture::Camera* camera = seen->camera;
        const std::string when = "visit " + std::to_string(way.visits) + " at " + std::to_string(seconds) + " s: ";
        // From the glide back on, the camera's way round the vehicle.
        if (state == QV::VernholmCameraLogic::kGlide || state == QV::VernholmCameraLogic::kFollow) {
            const std::optional<double> bearing =
                BearingRound(cameraObject->GetTransform().GetPos(), vehicle.GetTransform().GetPos());
            if (bearing && lastBearing) {
                const double step = std::fabs(std::remainder(*bearing - *lastBearing, 360.0));
                if (step > way.largestBearingStep) way.largestBearingStep = step;
                if (step > 10.0 && way.firstFault.empty())
                    way.firstFault = when + "the camera jumped " + std::to_string(step) + " degrees round the vehicle";
            }
            lastBearing = bearing;
        } else {
            lastBearing.reset();
        }
        if (phase == kVisiting) {
            // The visit takes the controls in the frame the vehicle reaches the gathering.
            left = left || !controls;
            if (!left || !controls || state != QV::VernholmCameraLogic::kFollow) return;
            phase = kBack;
            backAt = seconds;
            judged = false;
        }
        SD::GameObject* gathering = next();
        if (backAt >= 0.0) LookForTheNext(way, seconds - backAt, gathering, *camera, when, &judged);
        // Set down at the next once the turns are flown (the first: as soon as its fireflies are out).
        const bool ready = backAt < 0.0 ? controls : seconds - backAt >= kLooksFor + 2.0 * kTurnsFor;
        if (!ready || !gathering || !qvtest::FirefliesOut(*gathering) || way.visits == 8) return;
        SetDownComingIn(vehicle, *gathering, kComingIn[way.visits++]);
        lastBearing.reset();
        phase = kVisiting;
        left = false;
        backAt = -1.0;
    };
    // On until the turns after the last visit are flown.
    const auto done = [&] {
        return way.visits == 8 && phase == kBack && backAt >= 0.0 &&
               lastSeconds - backAt >= kLooksFor + 2.0 * kTurnsFor;
    };
    EXPECT_TRUE(qvtest::FlyHeld(frame, 8 * (kLooksFor + 2.0 * kTurnsFor + 7.0) + 10.0, pilot, everyFrame, nullptr,
                                nullptr, done))
        << frame;
    return way;
}

TEST(GatheringVisitView, AfterEachVisitTheCameraComesRoundTheVehicleWithoutAJumpAndTheNextGatheringIsInSight) {
    for (double frame : {1.0 / 20.0, 1.0 / 8.0}) {
        const WayBack way = ComeBackFromEachVisit(frame);
        const std::string at = std::to_string(frame) + " s frames, first fault " + way.firstFault;
        EXPECT_EQ(way.visits, 8) << at;
        EXPECT_EQ(way.nextSeen, 8) << at << ": the next gathering out of the picture a second after a visit";
        EXPECT_LE(way.largestBearingStep, 10.0) << at;
        std::printf(
            "[ measured ] %s: the next gathering in sight after %d of %d visits, the camera round the vehicle "
            "%.1f degrees a frame at most\n",
            at.c_str(), way.nextSeen, way.visits, way.largestBearingStep);
    }
}

// How a player arrives at a gathering: where he is set down, along the way from the last
// gathering to it (negative: short of its middle), and at what speed he flies on.
struct Arrival {
    const char* name;
    float along;
    float speed;
};
// At the ramped speed from the edge of its reach, and at rest just short of or just past its
// middle, where the visit's slowing leaves a vehicle that came in fast.
constexpr Arrival kArrivals[] = {
    {"at the ramped speed", -kReachEdge, 230.0f},
    {"at rest past its middle", 7.0f, 0.0f},
    {"at rest short of its middle", -7.0f, 0.0f},
};

struct LeftAtRest {
    int visits = 0;
    int nextSeen = 0;       // visits after which the next gathering was in the picture within kLooksFor
    int vehicleHidden = 0;  // frames of that second without the vehicle or with the gathered cube before it
    std::string firstFault;
};

// Each gathering is arrived at as `arrival` says, and the keys are let go: from the controls'
// return the player looks for the next gathering for kLooksFor seconds without touching a key.
LeftAtRest ArriveAndLetGo(const Arrival& arrival, double frame) {
    LeftAtRest way;
    enum { kVisiting, kBack } phase = kBack;
    double backAt = -1.0;
    bool judged = false, left = false;
    double lastSeconds = 0.0;
    int visiting = -1;
    const auto gatheringNamed = [](int index) {
        return SD::Factory_::GetGameObjectByName(("Gathering_" + std::to_string(index)).c_str());
    };
    const auto pilot = [&](double, SD::GameObject&, std::set<uint32_t>& keys) {
        // The throttle to the first gathering; no key after.
        keys.clear();
        if (visiting < 0) keys.insert(SD::key_SPACE);
    };
    const auto everyFrame = [&](double seconds, SD::GameObject& vehicle) {
        const std::optional<Seen> seen = See(vehicle);
        if (!seen) return;
        QV::VernholmCameraLogic* follow = seen->follow;
        SD::GameObject* cameraObject = seen->cameraObject;
        const Aperture::Camera* camera = seen->camera;
        const bool controls = seen->controls;
        lastSeconds = seconds;
        const std::string when = "visit " + std::to_string(visiting) + " at " + std::to_string(seconds) + " s: ";
        if (phase == kVisiting) {
            left = left || !controls;
            if (!left || !controls || follow->GetState() != QV::VernholmCameraLogic::kFollow) return;
            phase = kBack;
            backAt = seconds;
            judged = false;
        }
        const int stage = QV::SowlarSystem_::GetInstance().GetStoryCounter();
        SD::GameObject* next = stage <= 8 ? gatheringNamed(stage) : nullptr;
        if (backAt >= 0.0 && seconds - backAt <= kLooksFor) {
            SD::GameObject* gathered = gatheringNamed(visiting);
            const SD::Vec3 self = vehicle.GetTransform().GetPos();
            const float half = gathered ? 0.5f * gathered->GetTransform().GetScaleX() : 0.0f;
            if (!qvtest::ProjectOnScreen(*camera, self).Shown() ||
                (gathered &&
                 ThroughCube(cameraObject->GetTransform().GetPos(), self, gathered->GetTransform().GetPos(), half))) {
                ++way.vehicleHidden;
                if (way.firstFault.empty()) way.firstFault = when + "no vehicle";
            }
        }
        if (backAt >= 0.0) LookForTheNext(way, seconds - backAt, next, *camera, when, &judged);
        // Set down at the next once that second is over (the first: once the story lights it).
        const bool ready = backAt < 0.0 ? controls && stage == 0 : seconds - backAt > kLooksFor;
        if (!ready || !next || !qvtest::FirefliesOut(*next) || way.visits == 8) return;
        // Along the way from the gathering before it (the start for the first).
        SD::GameObject* before = stage > 0 ? gatheringNamed(stage - 1) : nullptr;
        const SD::Vec3 at = next->GetTransform().GetPos();
        SD::Vec3 from = before ? before->GetTransform().GetPos() : SD::Vec3(0.0f, at.y, 0.0f);
        from.y = at.y;
        const SD::Vec3 onward = (at - from).GetNormalized();
        qvtest::PlayerLogicProbe::TurnTo(*seen->logic,
                                         SD::Vec3(0.0f, std::atan2(onward.x, onward.z) * 57.29578f, 0.0f));
        qvtest::PlaceAt(&vehicle, at + onward * arrival.along);
        if (auto* body = static_cast<Gedankenexperiment::Body*>(vehicle.GetComponent(SD::CID_Body)))
            body->SetVelocity(onward * arrival.speed);
        visiting = stage;
        ++way.visits;
        phase = kVisiting;
        left = false;
        backAt = -1.0;
    };
    // On until the second after the last visit is over.
    const auto done = [&] {
        return way.visits == 8 && phase == kBack && backAt >= 0.0 && lastSeconds - backAt > kLooksFor;
    };
    EXPECT_TRUE(qvtest::FlyHeld(frame, 8 * (kLooksFor + 8.0) + 10.0, pilot, everyFrame, nullptr, nullptr, done))
        << frame;
    return way;
}

TEST(GatheringVisitView, LeftAtRestNextToTheGatheredCubeThePlayerSeesTheVehicleAndTheNextGathering) {
    for (const Arrival& arrival : kArrivals)
        for (double frame : {1.0 / 20.0, 1.0 / 8.0}) {
            const LeftAtRest way = ArriveAndLetGo(arrival, frame);
            const std::string at =
                std::string(arrival.name) + ", " + std::to_string(frame) + " s frames, first fault " + way.firstFault;
            EXPECT_EQ(way.visits, 8) << at;
            EXPECT_EQ(way.nextSeen, way.visits) << at;
            EXPECT_EQ(way.vehicleHidden, 0) << at;
            std::printf("[ measured ] %s: the next gathering in sight after %d of %d visits\n", at.c_str(),
                        way.nextSeen, way.visits);
        }
}

struct RampedVisit {
    bool visited = false;
    int orbitFrames = 0;
    float smallestCube = 1.0f;   // the least share of the picture's height the cube spans in the circle
    int vehicleHidden = 0;       // frames of the visit without the vehicle in the picture
    float coveredAfter = -1.0f;  // units flown in the first kNextSeconds after the controls come back
};

// Seconds after a visit in which the player, holding the throttle alone, looks for the next
// gathering.
constexpr double kNextSeconds = 3.0;

// The throttle held alone: through the first gathering, then on until the ramp has sped the vehicle
// up, when it is set down where it enters the second gathering's reach at that speed; then on
// again.
RampedVisit FlyInAtTheRampedSpeed(double frame) {
    RampedVisit visit;
    enum { kBefore, kVisiting, kAfter, kDone } phase = kBefore;
    double backAt = 0.0;
    SD::Vec3 backFrom;
    const auto pilot = [](double, SD::GameObject&, std::set<uint32_t>& keys) { keys = {SD::key_SPACE}; };
    const auto everyFrame = [&](double seconds, SD::GameObject& vehicle) {
        QV::VernholmCameraLogic* follow = qvtest::FollowCamera();
        const Aperture::Camera* camera = Aperture::Graphics_::GetInstance()->GetActiveCamera();
        SD::GameObject* second = SD::Factory_::GetGameObjectByName("Gathering_1");
        auto* body = static_cast<Gedankenexperiment::Body*>(vehicle.GetComponent(SD::CID_Body));
        if (!follow || !camera || !second || !body) return;
        const bool following = follow->GetState() == QV::VernholmCameraLogic::kFollow;
        const SD::Vec3 at = vehicle.GetTransform().GetPos();
        switch (phase) {
            case kBefore:
                if (following && qvtest::FirefliesOut(*second) && body->GetVelocity().Length() > 150.0f) {
                    SetDownAtTheEdge(vehicle, *second, body->GetVelocity().Length());
                    phase = kVisiting;
                }
                break;
            case kVisiting:
                if (following && visit.orbitFrames > 0) {
                    phase = kAfter;
                    backAt = seconds;
                    backFrom = at;
                    break;
                }
                if (follow->GetState() != QV::VernholmCameraLogic::kOrbit) break;
                visit.visited = true;
                ++visit.orbitFrames;
                visit.smallestCube =
                    std::min(visit.smallestCube, HeightShare(*camera, second->GetTransform().GetPos()));
                if (!qvtest::ProjectOnScreen(*camera, at).Shown()) ++visit.vehicleHidden;
                break;
            case kAfter:
                if (seconds - backAt < kNextSeconds) break;
                visit.coveredAfter = (at - backFrom).Length();
                phase = kDone;
                break;
            case kDone:
                break;
        }
    };
    EXPECT_TRUE(qvtest::FlyHeld(frame, 40.0, pilot, everyFrame, nullptr, nullptr, [&] { return phase == kDone; }))
        << frame;
    return visit;
}

TEST(GatheringVisitView, AGatheringFlownThroughAtTheRampedSpeedIsSeenAndTheNextIsNotUponThePlayerAtOnce) {
    for (double frame : {1.0 / 20.0, 1.0 / 8.0}) {
        const RampedVisit visit = FlyInAtTheRampedSpeed(frame);
        const std::string at = std::to_string(frame) + " s frames";
        ASSERT_TRUE(visit.visited) << at;
        EXPECT_EQ(visit.vehicleHidden, 0) << at;
        // At the camera's filed 50 units the cube spans some fifth of the height.
        EXPECT_GE(visit.smallestCube, 1.0f / 12.0f) << at << ": the gathering was a speck as the camera circled it";
        // The gatherings stand 160 units apart: the next one must not be reached before it is seen.
        EXPECT_GE(visit.coveredAfter, 0.0f) << at;
        EXPECT_LT(visit.coveredAfter, 160.0f) << at << ": the vehicle flew on at its ramped speed";
        std::printf(
            "[ measured ] %s: the cube at least %.3f of the height in %d frames of the circle, %.0f units "
            "flown in the %.0f s after\n",
            at.c_str(), visit.smallestCube, visit.orbitFrames, visit.coveredAfter, kNextSeconds);
    }
}

}  // namespace
