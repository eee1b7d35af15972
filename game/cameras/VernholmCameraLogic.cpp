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
#include "game/world/WorldLogic.h"
#include "graphics/Graphics.h"
#include "graphics/components/Camera.h"
#include "graphics/components/Geometry.h"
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
// The nearest the camera moves in to a visited object from farther out: from 40 units a gathering's
// cube, 5 units a side at the world's scale, spans some 28 % of the narrowest view's height.
constexpr double kNearestVisit = 40.0;
// From the glide back on, the camera comes round the vehicle (seen from above) at this many
// radians a second at most (60 degrees): each of the simulation's steps (a sixtieth of a second)
// moves it a degree at most, a frame at 8 frames a second (7 or 8 steps) 8 degrees at most, and a
// change of side or a turn of the vehicle is a swing, never a jump.
constexpr double kMostBearingRate = 1.0471975511965976;
// The follow's line of sight turns no faster than the camera comes round the vehicle: after R the
// look-ahead ring still led where the vehicle had flown, and the view swung some 50 degrees in a
// sixth of a second; a gathering coming into the picture's width tilts the view up at that rate too.
constexpr double kMostViewRate = kMostBearingRate;
// A circle ends once the camera stands within this many radians (30 degrees) of behind the
// vehicle: the glide back has little way round it left.
constexpr double kBehindSlack = 0.5235987755982988;
// The glide's camera trails a vehicle that moves during it (its rings hold a second of the way):
// the follow takes over from where the glide left the camera and closes the gap with this time
// constant (seconds), where the camera jumped some 10 units nearer in one step.
constexpr double kHandover = 0.25;
// The follow view tilts up until the next gathering, ahead within the picture's width and above,
// stands this far (radians, some 3 degrees) within the picture's top edge, as long as the vehicle
// stands as far within its bottom edge: a vehicle flown level towards a cube high over it lost the
// cube out of the top of the picture before it reached it.
constexpr double kNextWithin = 0.05;
// A vehicle put somewhere else (its body's put count moved: R, a script) carries the camera with it
// from the glide back on, its place round it and its view, so the line of sight turns no faster than
// the camera comes round; put farther than kCut beyond what its velocity carried it, the camera
// cuts to its place straight behind it, its view with it.
constexpr double kCut = 50.0;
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

// How far the object's drawn box reaches above or below its position, the farther of the two;
// none for an object that draws nothing.
double ReachUpOrDown(SD::GameObject* object) {
    auto* geometry = object ? static_cast<Aperture::Geometry*>(object->GetComponent(SD::CID_Geometry)) : nullptr;
    if (!geometry) return 0.0;
    Aperture::AABB box;
    geometry->ComputeBounds(box);
    const double y = object->GetTransform().GetPos().y;
    if (!(box.max.y >= box.min.y)) return 0.0;
    return std::max(box.max.y - y, y - box.min.y);
}

// `wanted` moved out from `vehicle`, seen from above, to `least` at the least, on its bearing (on
// `bearing` when it stands right over the vehicle), its height kept.
SD::Vec3d AtLeastFrom(const SD::Vec3d& wanted, const SD::Vec3d& vehicle, double least, double bearing) {
    const double wx = wanted.x - vehicle.x, wz = wanted.z - vehicle.z;
    const double reach = std::hypot(wx, wz);
    if (reach >= least) return wanted;
    const double at = reach > 1e-6 ? std::atan2(wx, wz) : bearing;
    return SD::Vec3d(vehicle.x + least * std::sin(at), wanted.y, vehicle.z + least * std::cos(at));
}

// `wanted` (any length) turned from `last` (unit length) by `most` radians at most, towards it;
// `wanted` itself with no last direction to turn from.
SD::Vec3d TurnedAtMost(const SD::Vec3d& last, const SD::Vec3d& wanted, double most) {
    const SD::Vec3d to = NormalizedOr(wanted, SD::Vec3d());
    if (!(last.Length() > 0.5) || !(to.Length() > 0.5)) return wanted;
    const double cosine = std::clamp(last.Dot(to), -1.0, 1.0);
    if (std::acos(cosine) <= most) return wanted;
    const SD::Vec3d across = NormalizedOr(Sub(to, last * cosine), SD::Vec3d());
    if (!(across.Length() > 0.5)) return wanted;
    return Add(last * std::cos(most), across * std::sin(most));
}

// The tangent of half the picture's width: its half height's widened by the screen's shape.
double HalfWidthTangent(const Aperture::Camera& lens) {
    const Aperture::Graphics_* graphics = Aperture::Graphics_::Peek();
    return std::tan(lens.GetFov() * (kTwoPi / 720.0)) * (graphics ? graphics->GetTargetAspect() : 1.0);
}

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
    visit_.Reset();
    lookAheadIndex_ = inputIndex_ = 0;
    NoteBearing();
}

VernholmCameraLogic* VernholmCameraLogic::Find() {
    SD::GameObject* camera = FindPlayerCam();
    return camera ? static_cast<VernholmCameraLogic*>(camera->GetComponent(SD::CID_VernholmCameraLogic)) : nullptr;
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
    const Visit::Swing swing = visit_.ClearOf(wanted, vehicle);
    visit_.KeepSide(swing.side);
    return swing.place;
}

void VernholmCameraLogic::GlidePlacement(const SD::Vec3d& target, double dt, double least) {
    const SD::Vec3d blended = Add(previousCamera_ * kKeepOld, Mean(cameraRing_) * kTakeNew);
    // Never nearer the vehicle than where the glide ends: a glide from the far side of the vehicle
    // passed a few units from it, and the line of sight swung round it in a frame or two.
    const SD::Vec3d wanted = AtLeastFrom(ClearOfVisited(blended, target), target, least, lastBearing_);
    const SD::Vec3d camera = PlaceCamera(Eased(wanted, target, dt), target);
    WriteOrientation(LookAtOr(Sub(Mean(targetRing_), camera), up_, orientation_, false));
}

SD::Vec3d VernholmCameraLogic::Eased(const SD::Vec3d& wanted, const SD::Vec3d& vehicle, double dt) const {
    if (!bearingKnown_ || cut_) return wanted;
    return BearingAtMost(wanted, lastBearing_, vehicle, kMostBearingRate * dt);
}

void VernholmCameraLogic::NotePut(double dt) {
    cut_ = false;
    SD::GameObject* vehicle = FindPlayer();
    const auto* body = vehicle ? static_cast<Gedankenexperiment::Body*>(vehicle->GetComponent(SD::CID_Body)) : nullptr;
    if (!body || body->GetPutCount() == seenPuts_) return;
    seenPuts_ = body->GetPutCount();
    const SD::Vec3d at(vehicle->GetTransform().GetLocalPos());
    const SD::Vec3d put = Sub(Sub(at, lastVehicle_), SD::Vec3d(body->GetVelocity()) * dt);
    cut_ = put.Length() > kCut;
    if (state_ != kGlide && state_ != kFollow) return;
    CarryOver(put);
    if (!cut_) return;
    // Straight behind the vehicle where it now stands, looking along its heading: no turn from the
    // bearing and the look-ahead it had where it was.
    direction_ = NormalizedOr(SD::Vec3d(vehicle->GetTransform().GetDir()), direction_);
    for (SD::Vec3d& entry : lookAhead_) entry = at;
    bearingKnown_ = false;
    handingOver_ = false;
    handover_ = SD::Vec3d();
}

void VernholmCameraLogic::CarryOver(const SD::Vec3d& put) {
    for (SD::Vec3d& entry : cameraRing_) entry = Add(entry, put);
    for (SD::Vec3d& entry : targetRing_) entry = Add(entry, put);
    for (SD::Vec3d& entry : lookAhead_) entry = Add(entry, put);
    previousCamera_ = Add(previousCamera_, put);
    previousTarget_ = Add(previousTarget_, put);
    lastVehicle_ = Add(lastVehicle_, put);
    GetOwner()->GetTransform().SetPos(ToFloat(Add(CameraPosition(), put)));
}

void VernholmCameraLogic::NoteBearing() {
    SD::GameObject* vehicle = FindPlayer();
    bearingKnown_ = false;
    if (!vehicle) return;
    lastVehicle_ = SD::Vec3d(vehicle->GetTransform().GetLocalPos());
    if (const auto* body = static_cast<Gedankenexperiment::Body*>(vehicle->GetComponent(SD::CID_Body)))
        seenPuts_ = body->GetPutCount();
    const SD::Vec3d camera = CameraPosition();
    const double x = camera.x - lastVehicle_.x, z = camera.z - lastVehicle_.z;
    bearingKnown_ = std::hypot(x, z) > 1e-6;
    if (bearingKnown_) lastBearing_ = std::atan2(x, z);
}

bool VernholmCameraLogic::LooksAlongVehicle(const SD::Vec3d& across) const {
    SD::GameObject* vehicle = FindPlayer();
    if (!vehicle) return true;
    const SD::Vec3 facing = vehicle->GetTransform().GetDir();
    const SD::Vec3d flat = NormalizedOr(SD::Vec3d(facing.x, 0.0, facing.z), SD::Vec3d());
    return across.Dot(flat) >= std::cos(kBehindSlack);
}

VernholmCameraLogic::VisitView VernholmCameraLogic::FrameVisit(const SD::Vec3d& visited) const {
    VisitView view{visited, flowerDistance_};
    SD::GameObject* vehicle = FindPlayer();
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

void VernholmCameraLogic::WidenView(double dt) {
    const FollowTarget* player = PlayerOf(FindPlayer());
    const float widening = player ? player->ViewWidening() : -1.0f;
    auto* lens = static_cast<Aperture::Camera*>(GetOwner()->GetComponent(SD::CID_Camera));
    const bool asked = widening >= 0.0f;
    viewReturning_ = viewReturning_ || (asked && !widening_);
    widening_ = asked;
    if (!lens || !asked) return;
    float fov = kRestFov + kFovWidening * widening;
    // Coming back from a visit's rest view, the view widens at a bounded rate until it meets the
    // one the speed sets: set at once, it widened by up to 18 degrees in one frame.
    if (viewReturning_) {
        const float now = lens->GetFov(), most = kViewReturnRate * static_cast<float>(std::max(dt, 0.0));
        if (std::fabs(fov - now) > most)
            fov = now + std::copysign(most, fov - now);
        else
            viewReturning_ = false;
    }
    // Its target too: the lens eases its view towards the target by the frame's time, which in
    // flight would pull the view the speed sets towards the rest view by more the slower the
    // frames. Once the vehicle stops asking (a visit sets the rest view as the target), it eases.
    lens->SetFov(fov);
    lens->SetTargetFov(fov);
}

void VernholmCameraLogic::SetPlayerControls(bool enabled) {
    if (FollowTarget* player = PlayerOf(FindPlayer())) player->SetControlsEnabled(enabled);
}

SD::GameObject* VernholmCameraLogic::EndVisit() {
    visit_.Abandon();
    SetTarget(FindPlayer());
    return target_.get();
}

VernholmCameraLogic::Frame VernholmCameraLogic::ReadFrame(SD::GameObject& target) const {
    SD::Transform& transform = target.GetTransform();
    Frame f;
    f.position = SD::Vec3d(transform.GetLocalPos());
    f.facingRaw = SD::Vec3d(transform.GetDir());
    f.facing = NormalizedOr(f.facingRaw, direction_);
    f.up = NormalizedOr(SD::Vec3d(transform.GetUp()), up_);
    f.rightRaw = SD::Vec3d(transform.GetRight());
    f.right = NormalizedOr(f.rightRaw, SD::Vec3d());
    auto* body = static_cast<Gedankenexperiment::Body*>(target.GetComponent(SD::CID_Body));
    f.velocity = SD::Vec3d(body ? body->GetVelocity() : transform.GetFakeVel());
    return f;
}

SD::Vec3d VernholmCameraLogic::ChasePlace(const Frame& f, double radius) const {
    SD::Vec3d lean;
    if (const FollowTarget* player = PlayerOf(target_.get())) lean = f.rightRaw * (player->RollShare() * kLean);
    // Behind the vehicle, but never so far above or below it that the view loses the horizon: a
    // steep dive or climb is watched from a shallow slope.
    const SD::Vec3d behind = NormalizedOr(WithSlopeAtMost(direction_, kMaxViewSlope), direction_);
    return Add(Add(Sub(f.position, behind * radius), lean), kWorldUp * (radius * kRise));
}

SD::Vec3d VernholmCameraLogic::HandOver(const SD::Vec3d& wanted, double dt) {
    if (handingOver_) handover_ = Sub(previousCamera_, wanted);
    handingOver_ = false;
    handover_ = cut_ ? SD::Vec3d() : handover_ * std::exp(-dt / kHandover);
    return handover_;
}

SD::Vec3d VernholmCameraLogic::PlaceFollowing(const Frame& f, double radius, double dt) {
    const SD::Vec3d wanted = ClearOfVisited(ChasePlace(f, radius), f.position);
    return PlaceCamera(Eased(Add(wanted, HandOver(wanted, dt)), f.position, dt), f.position);
}

SD::Vec3d VernholmCameraLogic::FollowView(const Frame& f, const SD::Vec3d& camera, double rise, double pitch,
                                          double yaw) {
    pitchRing_[inputIndex_] = -pitch;
    yawRing_[inputIndex_] = yaw;
    const SD::Vec3d over = kWorldUp * rise;
    SD::Vec3d look = Add(Add(Add(Mean(lookAhead_), over), f.right * Mean(yawRing_)), f.up * Mean(pitchRing_));
    if (std::fabs(look.x) < kDegenerate && std::fabs(look.y) < kDegenerate && std::fabs(look.z) < kDegenerate)
        look = Add(camera, SD::Vec3d(0.0, 0.0, 1.0));
    return UpTowardsNext(groundLift_.Apply(Sub(look, camera), f.position, kMaxViewSlope), camera, f.position);
}

void VernholmCameraLogic::StepFollow(const Frame& f, double dt, double pitch, double yaw) {
    BlendDirection(f);
    const double lead = Lead(f);
    const double radius = std::min(minRadius_ + (maxRadius_ - minRadius_) * lead * dt, maxRadius_);
    const SD::Vec3d camera = PlaceFollowing(f, radius, dt);
    BlendUp(BankedUp(f.facing, f.up), keepUp_);
    SD::Vec3d view = FollowView(f, camera, radius * kRise, pitch, yaw);
    if (!cut_) view = TurnedAtMost(orientation_.GetColumn(2), view, kMostViewRate * dt);
    lookPoint_ = Add(f.position, direction_ * lead);
    WriteOrientation(LookAtOr(view, up_, orientation_, true));
}

SD::Vec3d VernholmCameraLogic::UpTowardsNext(const SD::Vec3d& view, const SD::Vec3d& camera,
                                             const SD::Vec3d& vehicle) const {
    SD::GameObject* next = PlayWorld::CurrentNextGathering();
    auto* lens = static_cast<const Aperture::Camera*>(GetOwner()->GetComponent(SD::CID_Camera));
    const double flat = std::hypot(view.x, view.z);
    if (!next || !lens || !(flat > 1e-9)) return view;
    const SD::Vec3d at(next->GetTransform().GetPos());
    // Ahead along the view's heading and across it, seen from the camera from above.
    const auto ahead = [&](const SD::Vec3d& point) {
        const SD::Vec3d to = Sub(point, camera);
        return (to.x * view.x + to.z * view.z) / flat;
    };
    const double across = ((at.x - camera.x) * view.z - (at.z - camera.z) * view.x) / flat;
    // A gathering aside, out of the picture's width, is not brought in by a tilt: the tilt only
    // pushed the vehicle down to the picture's bottom edge.
    if (!(ahead(at) > 1e-6) || std::fabs(across) > ahead(at) * HalfWidthTangent(*lens)) return view;
    // Heights over the distance along the view's heading.
    const auto slopeTo = [&](const SD::Vec3d& point, double* slope) {
        const double along = ahead(point);
        if (along > 1e-6) *slope = (point.y - camera.y) / along;
        return along > 1e-6;
    };
    const double within = lens->GetFov() * (kTwoPi / 720.0) - kNextWithin;
    double nextSlope = 0.0, vehicleSlope = 0.0;
    if (!(within > 0.0) || !slopeTo(at, &nextSlope) || !slopeTo(vehicle, &vehicleSlope)) return view;
    const double slope = view.y / flat;
    const double lifted = std::min(std::tan(std::atan(nextSlope) - within), std::tan(std::atan(vehicleSlope) + within));
    if (!(lifted > slope)) return view;
    return SD::Vec3d(view.x, lifted * flat, view.z);
}

void VernholmCameraLogic::StepGlide(const Frame& f, double dt) {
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
    GlidePlacement(f.position, dt, std::hypot(behind.x, behind.z) * radius);
    if (++frameCounter_ < kGlideFrames) return;
    state_ = kFollow;
    handingOver_ = true;
    visit_.GiveBack();
    SetPlayerControls(true);
}

void VernholmCameraLogic::LeaveVehicle() {
    SetPlayerControls(false);
    visit_.Begin();
    if (auto* camera = static_cast<Aperture::Camera*>(GetOwner()->GetComponent(SD::CID_Camera)))
        camera->SetTargetFov(kRestFov);
    // The view turns from where the vehicle stands, even one put there since the last step.
    if (SD::GameObject* vehicle = FindPlayer(); vehicle && cut_)
        previousTarget_ = SD::Vec3d(vehicle->GetTransform().GetLocalPos());
    Prime();
}

void VernholmCameraLogic::StepApproach(const Frame& f) {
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
}

void VernholmCameraLogic::StepOrbit(const Frame& f, double dt) {
    orbitAngle_ += dt * flowerSpeed_;
    // About the world's up, so the circle stays level and the horizon with it.
    const SD::Vec3d turned = SD::Mtx33d::AxisAngle(orbitAngle_, kWorldUp) * orbitOffset_;
    BlendUp(kWorldUp, kKeepOld);
    const VisitView view = FrameVisit(f.position);
    const SD::Vec3d candidate = OrbitPlace(view, turned);
    const SD::Vec3d camera = PlaceVisiting(Add(previousCamera_ * kKeepOld, candidate * kTakeNew), view, f.position);
    WriteOrientation(LookAtOr(Sub(view.look, camera), up_, orientation_, false));
    // Once round, and, where the story names a next gathering the vehicle has turned towards
    // meanwhile, on until the camera stands behind the vehicle, two turns at most: the glide back
    // then shows the next gathering ahead of it.
    if (!(orbitAngle_ > kTwoPi) ||
        (PlayWorld::CurrentNextGathering() && !LooksAlongVehicle(turned) && !(orbitAngle_ > 2.0 * kTwoPi)))
        return;
    SD::GameObject* vehicle = FindPlayer();
    visit_.CircleEnded(f.position, ReachUpOrDown(target_.get()) + ReachUpOrDown(vehicle));
    SetTarget(vehicle);
    state_ = kReturn;
}

void VernholmCameraLogic::VFixedUpdate(float step) {
    SD::GameObject* target = target_.get();
    // A visit whose object went (destroyed, or made anew by the level editor's reload) ends: the
    // camera glides back to the vehicle and gives it its controls back.
    if (!target && (state_ == kLeave || state_ == kApproach || state_ == kOrbit)) target = EndVisit();
    if (!target || !GetOwner()) return;
    const double dt = step;
    const Frame f = ReadFrame(*target);
    NotePut(dt);

    const double pitch = Analog("CamUpDown_RightAxis") * dt * kPitchScale;
    const double yaw = Analog("CamLeftRight_RightAxis") * dt * kYawScale;
    lookAheadIndex_ %= kLookAheadCount;
    inputIndex_ %= kInputCount;

    // A frame that starts by priming (states 0 and 3) leads with the zero vector.
    const bool priming = state_ == kReturn || state_ == kLeave;
    SD::Vec3d lookAhead = f.position;
    switch (state_) {
        case kReturn:
            Prime();
            state_ = kGlide;
            [[fallthrough]];
        case kGlide:
            StepGlide(f, dt);
            break;
        case kFollow:
            StepFollow(f, dt, pitch, yaw);
            lookAhead = lookPoint_;
            break;
        case kLeave:
            LeaveVehicle();
            state_ = kApproach;
            [[fallthrough]];
        case kApproach:
            StepApproach(f);
            break;
        case kOrbit:
            StepOrbit(f, dt);
            break;
        default:
            break;
    }
    lookAhead_[lookAheadIndex_] = priming ? SD::Vec3d() : lookAhead;
    ++lookAheadIndex_;
    ++inputIndex_;
    previousCamera_ = CameraPosition();
    previousTarget_ = f.position;
    NoteBearing();
    WidenView(dt);
}

}  // namespace QV
