#include "game/cameras/VernholmCameraLogic.h"

#include <algorithm>
#include <cmath>

#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "engine/Transform.h"
#include "game/cameras/CameraMath.h"
#include "game/cameras/FollowTarget.h"
#include "game/world/PlayWorld.h"
#include "graphics/components/Camera.h"
#include "physics/Body.h"
#include "physics/PhysicsSystem.h"
#include "runtime/Input.h"

namespace QV {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kKeepOld = 0.9;
constexpr double kTakeNew = 0.1;
constexpr double kDegenerate = 0.0001;
// The follow view's steepest slope, about 8.5 degrees: within half the narrowest field of view
// (25 degrees), so the horizon stays in the picture whatever the vehicle's pitch.
constexpr double kMaxViewSlope = 0.15;
// A visit frames the visited object and the vehicle together: the orbit's radius is at least this
// many times the distance between them, so both stand within the middle half of the narrowest
// view (tan 12.5 degrees x 4.5 x 0.5 covers half that distance either side of the middle).
constexpr double kFrameBoth = 4.5;
// Nearer than this a visited gathering's cube (5.2 units corner to corner) would span over a
// third of the narrowest view's height: the camera does not move in closer than it stands.
constexpr double kNearestVisit = 40.0;
// After a visit the camera's line of sight to the vehicle passes this far from the object it
// visited, which the vehicle has just flown through, seen from above, as far as a swing of
// kMostSwing allows: the camera stays out of it and it stays out from between the camera and the
// vehicle.
constexpr double kClearOfVisited = 10.0;
// A visited object whose middle stands this far above or below the line of sight, where it passes
// nearest, stands clear of it whatever its bearing: a gathering's cube reaches 2.5 up and down from
// its middle at the world's scale of 5, so a vehicle flying on under or over it stays in sight.
constexpr double kClearAboveOrBelow = 4.0;
// The farthest the camera swings round the vehicle to keep that clearance, in radians (60 degrees).
constexpr double kMostSwing = 1.0471975511965976;
// While the glide back still holds the controls, a vehicle the camera has to swing round to see
// past the gathering it just left is set off towards the next at this speed at least (about the
// throttle's cruise, units a second): left at rest just past the gathered cube, it would be seen
// side on with the next gathering out of the picture until the player flew on.
constexpr double kSetOffSpeed = 15.0;
// From the glide back on, the camera comes round the vehicle (seen from above) at this many
// radians a second at most (60 degrees): at 8 frames a second a frame moves it 7.5 degrees at
// most, and a change of side or a turn of the vehicle is a swing, never a jump.
constexpr double kMostBearingRate = 1.0471975511965976;
// A circle ends once the camera stands within this many radians (30 degrees) of behind the
// vehicle: the glide back has little way round it left.
constexpr double kBehindSlack = 0.5235987755982988;
// The glide's camera trails a vehicle that moves during it (its rings hold a second of the way):
// the follow takes over from where the glide left the camera and closes the gap with this time
// constant (seconds), where the camera jumped some 10 units nearer in one step.
constexpr double kHandover = 0.25;
// The follow view tilts up until the gathering still to fly through, ahead and above, stands this
// far (radians, some 3 degrees) within the picture's top edge, as long as the vehicle stands as far
// within its bottom edge: a vehicle flown level towards a cube high over it lost the cube out of
// the top of the picture before it reached it.
constexpr double kWayOnWithin = 0.05;
// A vehicle that moves farther than this in one step was put somewhere else: the camera cuts to it.
constexpr double kCut = 50.0;
// While a visit holds the controls, the vehicle turns (seen from above) until the way on lies
// within kWayOnAside of its heading (10 degrees, where it shows in the picture beside the
// vehicle, not behind it), at kWayOnTurnRate at most (90 degrees a second: any turn is done within
// the visit's approach and circle).
constexpr double kWayOnAside = 0.17453292519943295;
constexpr double kWayOnTurnRate = 1.5707963267948966;
// The follow camera stands this share of its distance above the vehicle and looks as far over
// it: the vehicle is drawn below the picture's middle (some 6 degrees), and what lies straight
// ahead of it at its height, the next gathering on the way, shows above it instead of behind it.
constexpr double kRise = 0.1;
const SD::Vec3d kWorldUp(0.0, 1.0, 0.0);

double Analog(const char* name) {
    SD::Input_* input = SD::Input_::GetInstance();
    return input ? input->GetAnalog(name) : 0.0;
}

template <size_t N>
SD::Vec3d Mean(const SD::Vec3d (&ring)[N]) {
    SD::Vec3d sum;
    for (const SD::Vec3d& v : ring) sum = Add(sum, v);
    return sum * (1.0 / N);
}

template <size_t N>
double Mean(const double (&ring)[N]) {
    double sum = 0.0;
    for (double v : ring) sum += v;
    return sum / N;
}

// The world's up leaned to the side the vehicle banks to by its roll and no more: the vehicle's
// own up, tilted by its pitch too, leans a picture looked at from a shallow slope by far more
// than the roll when the nose is steep (49 degrees at a roll of 30 and a pitch of 60). Its part
// across the flat heading is the sine of the roll at any pitch. Without a heading, the vehicle's
// up.
SD::Vec3d BankedUp(const SD::Vec3d& facing, const SD::Vec3d& up) {
    const double flat = std::sqrt(facing.x * facing.x + facing.z * facing.z);
    if (!(flat > 1e-9)) return up;
    const SD::Vec3d across(facing.z / flat, 0.0, -facing.x / flat);
    const double lean = std::clamp(up.Dot(across), -1.0, 1.0);
    return Add(SD::Vec3d(0.0, std::sqrt(1.0 - lean * lean), 0.0), across * lean);
}

FollowTarget* PlayerOf(SD::GameObject* object) {
    return object ? dynamic_cast<FollowTarget*>(object->GetComponent(SD::CID_Player)) : nullptr;
}

double Distance(const SD::Vec3d& a, const SD::Vec3d& b) { return Sub(a, b).Length(); }

// `wanted` turned round `vehicle` (seen from above) to within `most` radians of `bearing` (from
// +z towards +x), its distance and height kept.
SD::Vec3d BearingAtMost(const SD::Vec3d& wanted, double bearing, const SD::Vec3d& vehicle, double most) {
    const double wx = wanted.x - vehicle.x, wz = wanted.z - vehicle.z;
    const double reach = std::hypot(wx, wz);
    if (reach < 1e-6) return wanted;
    const double turn = std::remainder(std::atan2(wx, wz) - bearing, kTwoPi);
    if (std::fabs(turn) <= most) return wanted;
    const double held = bearing + std::copysign(most, turn);
    return SD::Vec3d(vehicle.x + reach * std::sin(held), wanted.y, vehicle.z + reach * std::cos(held));
}

}  // namespace

void VernholmCameraLogic::VSerialize(SD::IStream& stream, int) {
    stream.Serialize(targetName_, "Target Name", "String");
    SD::SerializeWithin(stream, minRadius_, "Min Radius", "Float", SD::NumberRange::Size());
    SD::SerializeWithin(stream, maxRadius_, "Max Radius", "Float", SD::NumberRange::Size());
    SD::SerializeWithin(stream, keepDirection_, "Prev Direction Interpolation Percent", "Float",
                        SD::NumberRange::Fraction());
    SD::SerializeWithin(stream, keepUp_, "Prev Up Interpolation Percent", "Float", SD::NumberRange::Fraction());
    SD::SerializeWithin(stream, flowerHeight_, "Flower Rotation Look At Height", "Float",
                        SD::NumberRange::Between(-SD::kLargestSize, SD::kLargestSize));
    SD::SerializeWithin(stream, flowerDistance_, "Flower Rotation Distance", "Float", SD::NumberRange::Size());
    SD::SerializeWithin(stream, flowerSpeed_, "Flower Rotation Speed", "Float", SD::NumberRange::Speed());
    SD::SerializeWithin(stream, minSpeed_, "Min Firefly Speed Value", "Float", SD::NumberRange::Speed());
}

void VernholmCameraLogic::VInitialize(bool) {
    filedMaxRadius_ = maxRadius_;
    takeDirection_ = 1.0 - keepDirection_;
    takeUp_ = 1.0 - keepUp_;
    SD::Factory_* factory = SD::Factory_::GetInstance();
    if (SD::GameObject* found = factory ? factory->GetGameObject(targetName_) : nullptr) target_ = found->GetHandle();
    SD::Vec3d position;
    direction_ = SD::Vec3d(0.0, 0.0, 1.0);
    up_ = SD::Vec3d(0.0, 1.0, 0.0);
    if (SD::GameObject* target = target_.get()) {
        SD::Transform& transform = target->GetTransform();
        position = SD::Vec3d(transform.GetLocalPos());
        direction_ = SD::Vec3d(transform.GetDir());
        up_ = SD::Vec3d(transform.GetUp());
    }
    for (SD::Vec3d& entry : lookAhead_) entry = position;
    PlaceCamera(Sub(position, direction_ * maxRadius_), position);
    previousCamera_ = CameraPosition();
    previousTarget_ = position;
    state_ = kFollow;
    clearOfVisited_ = false;
    swingSide_ = 0.0;
    holdsControls_ = turnsToWayOn_ = false;
    lookAheadIndex_ = inputIndex_ = 0;
    NoteBearing();
}

void VernholmCameraLogic::SetTarget(SD::GameObject* object) {
    if (!object) return;
    state_ = object->GetName() == "Player" ? kReturn : kLeave;
    target_ = object->GetHandle();
}

void VernholmCameraLogic::GrowMaxRadius(double factor) {
    maxRadius_ = std::min(maxRadius_ * factor, std::max(maxRadius_, filedMaxRadius_ * kMostRadiusGrowth));
}

void VernholmCameraLogic::SetTargetName(const std::string& name) {
    SD::Factory_* factory = SD::Factory_::GetInstance();
    if (SD::GameObject* found = factory ? factory->GetGameObject(name) : nullptr) target_ = found->GetHandle();
}

SD::Vec3d VernholmCameraLogic::CameraPosition() const {
    return GetOwner() ? SD::Vec3d(GetOwner()->GetTransform().GetLocalPos()) : SD::Vec3d();
}

SD::Vec3d VernholmCameraLogic::PlaceCamera(const SD::Vec3d& wanted, const SD::Vec3d& target) {
    if (!GetOwner() || !IsFinite(wanted)) return CameraPosition();
    SD::Vec3 place = ToFloat(wanted);
    if (Gedankenexperiment::Physics_System* physics = Gedankenexperiment::Physics_System::Peek())
        place = physics->ClearView(ToFloat(target), place, kGroundClearance);
    GetOwner()->GetTransform().SetPos(place);
    return SD::Vec3d(place);
}

void VernholmCameraLogic::WriteOrientation(const SD::Mtx33d& orientation) {
    orientation_ = orientation;
    if (GetOwner()) GetOwner()->GetTransform().SetOrient(ToFloat(orientation));
}

void VernholmCameraLogic::BlendDirection(const Frame& f) {
    direction_ = NormalizedOr(Add(direction_ * keepDirection_, f.facing * takeDirection_), direction_);
}

void VernholmCameraLogic::BlendUp(const SD::Vec3d& up, double keep) {
    up_ = NormalizedOr(Add(up_ * keep, up * (1.0 - keep)), up_);
}

double VernholmCameraLogic::Lead(const Frame& f) const { return std::max(f.velocity.Dot(direction_), minSpeed_); }

void VernholmCameraLogic::Prime() {
    const SD::Vec3d camera = CameraPosition();
    for (SD::Vec3d& entry : cameraRing_) entry = camera;
    for (SD::Vec3d& entry : targetRing_) entry = previousTarget_;
    frameCounter_ = 0;
}

SD::Vec3d VernholmCameraLogic::ClearOfVisited(const SD::Vec3d& wanted, const SD::Vec3d& vehicle) {
    if (!clearOfVisited_) return wanted;
    // Seen from above: the visited object's bearing from the vehicle, and the camera's.
    const double ax = visitedAt_.x - vehicle.x, az = visitedAt_.z - vehicle.z;
    const double ux = wanted.x - vehicle.x, uz = wanted.z - vehicle.z;
    const double toObject = std::hypot(ax, az), toCamera = std::hypot(ux, uz);
    // Right over or under the object there is no side to swing to; without a distance behind, no
    // line of sight to clear.
    if (toObject < 1.0 || toCamera < 1e-6) return wanted;
    // The line of sight's height where it passes nearest the object, seen from above.
    const double along = std::clamp(-(ax * ux + az * uz) / (toCamera * toCamera) + 1.0, 0.0, 1.0);
    if (std::fabs(visitedAt_.y - (wanted.y + along * (vehicle.y - wanted.y))) >= kClearAboveOrBelow) {
        swingSide_ = 0.0;
        return wanted;
    }
    // The least angle between the two bearings that keeps the object kClearOfVisited from the line
    // of sight, which ends at the camera (an object farther behind than that is behind the camera),
    // held to kMostSwing so the vehicle is never seen side on; within that distance of the object,
    // less in step with the distance, so the camera does not jump as the vehicle comes out through
    // the object.
    double least = kMostSwing * toObject / kClearOfVisited;
    if (toObject >= toCamera + kClearOfVisited) {
        least = 0.0;
    } else if (toObject >= kClearOfVisited) {
        // Where the line of sight's nearest point to the object is the camera, the angle at which
        // the camera stands the clearance off; elsewhere the one at which the line passes it.
        const bool pastTheCamera = toObject * toObject - kClearOfVisited * kClearOfVisited > toCamera * toCamera;
        least =
            pastTheCamera
                ? std::acos(std::clamp((toObject * toObject + toCamera * toCamera - kClearOfVisited * kClearOfVisited) /
                                           (2.0 * toObject * toCamera),
                                       -1.0, 1.0))
                : std::asin(kClearOfVisited / toObject);
        least = std::min(kMostSwing, least);
    }
    const double cross = ax * uz - az * ux, dot = ax * ux + az * uz;
    const double apart = std::atan2(cross, dot);
    if (std::fabs(apart) >= least) {
        swingSide_ = 0.0;
        return wanted;
    }
    // Swung round the vehicle to that angle on the side it first swung to, so that the camera does
    // not come round through the object while the vehicle is near it; never nearer the vehicle than
    // the object's clearance, or the glide's way round would close in on it. Once the way behind is
    // clear the camera comes back round at the bounded rate of every follow step (Eased), by which
    // time the vehicle has left the object behind the camera.
    if (swingSide_ == 0.0) swingSide_ = apart >= 0.0 ? 1.0 : -1.0;
    const double turn = swingSide_ * least - apart;
    const double c = std::cos(turn), s = std::sin(turn);
    const double stretch = std::max(1.0, kClearOfVisited / toCamera);
    return SD::Vec3d(vehicle.x + (ux * c - uz * s) * stretch, wanted.y, vehicle.z + (ux * s + uz * c) * stretch);
}

void VernholmCameraLogic::GlidePlacement(const SD::Vec3d& target, double dt) {
    const SD::Vec3d wanted = ClearOfVisited(Add(previousCamera_ * kKeepOld, Mean(cameraRing_) * kTakeNew), target);
    const SD::Vec3d camera = PlaceCamera(Eased(wanted, target, dt), target);
    WriteOrientation(LookAtOr(Sub(Mean(targetRing_), camera), up_, orientation_, false));
}

bool VernholmCameraLogic::VehicleCut() const {
    SD::GameObject* vehicle = SD::Factory_::GetGameObjectByName("Player");
    return vehicle && Distance(SD::Vec3d(vehicle->GetTransform().GetLocalPos()), lastVehicle_) > kCut;
}

SD::Vec3d VernholmCameraLogic::Eased(const SD::Vec3d& wanted, const SD::Vec3d& vehicle, double dt) const {
    if (!bearingKnown_ || VehicleCut()) return wanted;
    return BearingAtMost(wanted, lastBearing_, vehicle, kMostBearingRate * dt);
}

void VernholmCameraLogic::NoteBearing() {
    SD::GameObject* vehicle = SD::Factory_::GetGameObjectByName("Player");
    bearingKnown_ = false;
    if (!vehicle) return;
    lastVehicle_ = SD::Vec3d(vehicle->GetTransform().GetLocalPos());
    const SD::Vec3d camera = CameraPosition();
    const double x = camera.x - lastVehicle_.x, z = camera.z - lastVehicle_.z;
    bearingKnown_ = std::hypot(x, z) > 1e-6;
    if (bearingKnown_) lastBearing_ = std::atan2(x, z);
}

bool VernholmCameraLogic::LooksAlongVehicle(const SD::Vec3d& across) const {
    SD::GameObject* vehicle = SD::Factory_::GetGameObjectByName("Player");
    if (!vehicle) return true;
    const SD::Vec3 facing = vehicle->GetTransform().GetDir();
    const SD::Vec3d flat = NormalizedOr(SD::Vec3d(facing.x, 0.0, facing.z), SD::Vec3d());
    return across.Dot(flat) >= std::cos(kBehindSlack);
}

void VernholmCameraLogic::TurnTowardsWayOn(double dt) {
    SD::GameObject* vehicle = SD::Factory_::GetGameObjectByName("Player");
    FollowTarget* player = PlayerOf(vehicle);
    PlayWorld* world = PlayWorld::Current();
    SD::Vec3 wayOn;
    turnsToWayOn_ = player && world && world->WayOn(vehicle->GetTransform().GetLocalPos(), &wayOn);
    if (!turnsToWayOn_) return;
    player->TurnTowards(wayOn, static_cast<float>(kWayOnAside), static_cast<float>(kWayOnTurnRate * dt));
}

VernholmCameraLogic::VisitView VernholmCameraLogic::FrameVisit(const SD::Vec3d& visited) const {
    VisitView view{visited, flowerDistance_};
    SD::GameObject* vehicle = SD::Factory_::GetGameObjectByName("Player");
    if (!vehicle || vehicle == target_.get()) return view;
    const SD::Vec3d at(vehicle->GetTransform().GetLocalPos());
    if (!IsFinite(at)) return view;
    view.look = Add(visited, at) * 0.5;
    view.radius = std::max(view.radius, kFrameBoth * Distance(at, visited));
    return view;
}

SD::Vec3d VernholmCameraLogic::OrbitPlace(const VisitView& view, const SD::Vec3d& across) const {
    // The filed look-at height puts the camera that far below the look point, on a slope the
    // horizon survives.
    const double rise = std::clamp(-flowerHeight_, -kMaxViewSlope * view.radius, kMaxViewSlope * view.radius);
    return SD::Vec3d(view.look.x - view.radius * across.x, view.look.y + rise, view.look.z - view.radius * across.z);
}

SD::Vec3d VernholmCameraLogic::PlaceVisiting(const SD::Vec3d& wanted, const VisitView& view, const SD::Vec3d& visited) {
    const SD::Vec3d before = CameraPosition();
    const SD::Vec3d place = PlaceCamera(wanted, view.look);
    // Something solid between the look point and the orbit draws the camera in; rather than up
    // against the visited object, it waits where it stood until the way is clear again.
    const double near = Distance(place, visited);
    if (near >= kNearestVisit || near >= Distance(before, visited) || !GetOwner()) return place;
    GetOwner()->GetTransform().SetPos(ToFloat(before));
    return before;
}

void VernholmCameraLogic::SetPlayerControls(bool enabled) {
    if (FollowTarget* player = PlayerOf(SD::Factory_::GetGameObjectByName("Player")))
        player->SetControlsEnabled(enabled);
}

void VernholmCameraLogic::StepFollow(const Frame& f, double dt, double pitch, double yaw) {
    BlendDirection(f);
    const double lead = Lead(f);
    const double radius = std::min(minRadius_ + (maxRadius_ - minRadius_) * lead * dt, maxRadius_);
    SD::Vec3d lean;
    if (const FollowTarget* player = PlayerOf(target_.get())) lean = f.rightRaw * (player->RollShare() * kLean);
    // Behind the vehicle, but never so far above or below it that the view loses the horizon: a
    // steep dive or climb is watched from a shallow slope.
    const SD::Vec3d behind = NormalizedOr(WithSlopeAtMost(direction_, kMaxViewSlope), direction_);
    const SD::Vec3d over = kWorldUp * (radius * kRise);
    const SD::Vec3d wanted = ClearOfVisited(Add(Add(Sub(f.position, behind * radius), lean), over), f.position);
    if (handingOver_) handover_ = Sub(previousCamera_, wanted);
    handingOver_ = false;
    handover_ = VehicleCut() ? SD::Vec3d() : handover_ * std::exp(-dt / kHandover);
    const SD::Vec3d camera = PlaceCamera(Eased(Add(wanted, handover_), f.position, dt), f.position);
    BlendUp(BankedUp(f.facing, f.up), keepUp_);
    pitchRing_[inputIndex_] = -pitch;
    yawRing_[inputIndex_] = yaw;
    SD::Vec3d look = Add(Add(Add(Mean(lookAhead_), over), f.right * Mean(yawRing_)), f.up * Mean(pitchRing_));
    if (std::fabs(look.x) < kDegenerate && std::fabs(look.y) < kDegenerate && std::fabs(look.z) < kDegenerate)
        look = Add(camera, SD::Vec3d(0.0, 0.0, 1.0));
    lookPoint_ = Add(f.position, direction_ * lead);
    const SD::Vec3d view =
        UpTowardsWayOn(groundLift_.Apply(Sub(look, camera), f.position, kMaxViewSlope), camera, f.position);
    WriteOrientation(LookAtOr(view, up_, orientation_, true));
}

SD::Vec3d VernholmCameraLogic::UpTowardsWayOn(const SD::Vec3d& view, const SD::Vec3d& camera,
                                              const SD::Vec3d& vehicle) const {
    PlayWorld* world = PlayWorld::Current();
    auto* lens = static_cast<const Aperture::Camera*>(GetOwner()->GetComponent(SD::CID_Camera));
    const double flat = std::hypot(view.x, view.z);
    SD::Vec3 wayOn;
    if (!world || !lens || !(flat > 1e-9) || !world->WayOn(ToFloat(vehicle), &wayOn)) return view;
    // Heights over the distance along the view's heading, seen from the camera.
    const auto slopeTo = [&](const SD::Vec3d& point, double* slope) {
        const SD::Vec3d to = Sub(point, camera);
        const double ahead = (to.x * view.x + to.z * view.z) / flat;
        if (ahead > 1e-6) *slope = to.y / ahead;
        return ahead > 1e-6;
    };
    const double within = lens->GetFov() * (kTwoPi / 720.0) - kWayOnWithin;
    double wayOnSlope = 0.0, vehicleSlope = 0.0;
    if (!(within > 0.0) || !slopeTo(SD::Vec3d(wayOn), &wayOnSlope) || !slopeTo(vehicle, &vehicleSlope)) return view;
    const double slope = view.y / flat;
    const double lifted =
        std::min(std::tan(std::atan(wayOnSlope) - within), std::tan(std::atan(vehicleSlope) + within));
    if (!(lifted > slope)) return view;
    return SD::Vec3d(view.x, lifted * flat, view.z);
}

void VernholmCameraLogic::VFixedUpdate(float step) {
    SD::GameObject* target = target_.get();
    if (!target || !GetOwner()) return;
    const double dt = step;
    // While a visit holds the controls the vehicle turns.
    if (holdsControls_) TurnTowardsWayOn(dt);
    SD::Transform& transform = target->GetTransform();
    Frame f;
    f.position = SD::Vec3d(transform.GetLocalPos());
    f.facingRaw = SD::Vec3d(transform.GetDir());
    f.facing = NormalizedOr(f.facingRaw, direction_);
    f.up = NormalizedOr(SD::Vec3d(transform.GetUp()), up_);
    f.rightRaw = SD::Vec3d(transform.GetRight());
    f.right = NormalizedOr(f.rightRaw, SD::Vec3d());
    auto* body = static_cast<Gedankenexperiment::Body*>(target->GetComponent(SD::CID_Body));
    f.velocity = SD::Vec3d(body ? body->GetVelocity() : transform.GetFakeVel());

    const double pitch = Analog("CamUpDown_RightAxis") * dt * kPitchScale;
    const double yaw = Analog("CamLeftRight_RightAxis") * dt * kYawScale;
    lookAheadIndex_ %= kLookAheadCount;
    inputIndex_ %= kInputCount;

    // A frame that starts by priming (states 0 and 3) leads with the zero vector.
    const bool priming = state_ == kReturn || state_ == kLeave;
    SD::Vec3d lookAhead;
    switch (state_) {
        case kReturn:
            Prime();
            state_ = kGlide;
            [[fallthrough]];
        case kGlide: {
            BlendDirection(f);
            BlendUp(BankedUp(f.facing, f.up), keepUp_);
            const double radius = minRadius_ + (maxRadius_ - minRadius_) * dt * Lead(f);
            const unsigned i = frameCounter_ % kRingCount;
            // Behind the vehicle at the follow view's slope at most, so the glide back ends where
            // following begins and shows the horizon on the way.
            const SD::Vec3d behind = NormalizedOr(WithSlopeAtMost(f.facing, kMaxViewSlope), f.facing);
            const SD::Vec3d over = kWorldUp * (radius * kRise);
            cameraRing_[i] = Add(Sub(f.position, behind * radius), over);
            targetRing_[i] = Add(f.position, over);
            GlidePlacement(f.position, dt);
            if (holdsControls_ && turnsToWayOn_ && swingSide_ != 0.0)
                if (FollowTarget* player = PlayerOf(target)) player->SpeedAtLeast(static_cast<float>(kSetOffSpeed));
            if (++frameCounter_ >= kGlideFrames) {
                state_ = kFollow;
                handingOver_ = true;
                holdsControls_ = false;
                SetPlayerControls(true);
            }
            lookAhead = f.position;
            break;
        }
        case kFollow:
            StepFollow(f, dt, pitch, yaw);
            lookAhead = lookPoint_;
            break;
        case kLeave:
            SetPlayerControls(false);
            holdsControls_ = true;
            turnsToWayOn_ = false;
            if (auto* camera = static_cast<Aperture::Camera*>(GetOwner()->GetComponent(SD::CID_Camera)))
                camera->SetTargetFov(kFollowRestFov);
            // The view turns from where the vehicle stands, even one put there since the last step.
            if (SD::GameObject* vehicle = SD::Factory_::GetGameObjectByName("Player"); vehicle && VehicleCut())
                previousTarget_ = SD::Vec3d(vehicle->GetTransform().GetLocalPos());
            Prime();
            state_ = kApproach;
            [[fallthrough]];
        case kApproach: {
            orbitAngle_ = 0.0;
            SD::Vec3d offset = Sub(f.position, CameraPosition());
            offset.y = 0.0;
            orbitOffset_ = NormalizedOr(offset, orbitOffset_);
            BlendUp(kWorldUp, kKeepOld);
            const VisitView view = FrameVisit(f.position);
            const unsigned i = std::min(frameCounter_, static_cast<unsigned>(kRingCount - 1));
            cameraRing_[i] = OrbitPlace(view, orbitOffset_);
            targetRing_[i] = view.look;
            const SD::Vec3d camera =
                PlaceVisiting(Add(previousCamera_ * kKeepOld, Mean(cameraRing_) * kTakeNew), view, f.position);
            WriteOrientation(LookAtOr(Sub(Mean(targetRing_), camera), up_, orientation_, false));
            if (++frameCounter_ >= kApproachFrames) state_ = kOrbit;
            lookAhead = f.position;
            break;
        }
        case kOrbit: {
            orbitAngle_ += dt * flowerSpeed_;
            // About the world's up, so the circle stays level and the horizon with it.
            const SD::Vec3d turned = SD::Mtx33d::AxisAngle(orbitAngle_, kWorldUp) * orbitOffset_;
            BlendUp(kWorldUp, kKeepOld);
            const VisitView view = FrameVisit(f.position);
            const SD::Vec3d candidate = OrbitPlace(view, turned);
            const SD::Vec3d camera =
                PlaceVisiting(Add(previousCamera_ * kKeepOld, candidate * kTakeNew), view, f.position);
            WriteOrientation(LookAtOr(Sub(view.look, camera), up_, orientation_, false));
            lookAhead = f.position;
            // Once round, and, where the vehicle has turned towards a way on meanwhile, on until
            // the camera stands behind it: the glide back then shows the way on ahead of it.
            if (orbitAngle_ > kTwoPi && (!turnsToWayOn_ || LooksAlongVehicle(turned) || orbitAngle_ > 2.0 * kTwoPi)) {
                visitedAt_ = f.position;
                clearOfVisited_ = true;
                swingSide_ = 0.0;
                SetTarget(SD::Factory_::GetGameObjectByName("Player"));
                state_ = kReturn;
            }
            break;
        }
        default:
            break;
    }
    lookAhead_[lookAheadIndex_] = priming ? SD::Vec3d() : lookAhead;
    ++lookAheadIndex_;
    ++inputIndex_;
    previousCamera_ = CameraPosition();
    previousTarget_ = f.position;
    NoteBearing();
}

}  // namespace QV
