#include "game/player/PlayerLogic.h"

#include <algorithm>
#include <cmath>

#include "core/Delegate.h"
#include "core/Logger.h"
#include "core/MathUtil.h"
#include "core/Matrix.h"
#include "core/MessageIds.h"
#include "core/MessageSystem.h"
#include "engine/DataFileScope.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "engine/MathSerialize.h"
#include "engine/PlayStateQuery.h"
#include "engine/Transform.h"
#include "game/world/CollisionCategories.h"
#include "game/cameras/VernholmCameraLogic.h"
#include "game/world/Wind.h"
#include "game/world/AudioLogic.h"
#include "game/world/ObjectLooks.h"
#include "game/world/PlayWorld.h"
#include "game/world/WorldCentre.h"
#include "game/world/WorldLogic.h"
#include "graphics/Graphics.h"
#include "graphics/components/Camera.h"
#include "physics/Body.h"
#include "physics/Collider.h"
#include "runtime/Input.h"
#include "runtime/InputCodes.h"
#include "runtime/Kinect.h"
#include "sound/system/GhostEngine.h"

namespace QV {
namespace {

constexpr float kActive = 0.0001f;
constexpr float kPlayableRadius = 16000.0f;
constexpr float kReturnedRadius = 15800.0f;
// While a visit holds the controls, the vehicle turns (seen from above) until the next gathering
// lies within kNextAside degrees of its heading, where it shows in the picture beside the
// vehicle, not behind it, at kNextTurnRate degrees a second at most: any turn is done within the
// visit's approach and circle.
constexpr float kNextAside = 10.0f;
constexpr float kNextTurnRate = 90.0f;

float Analog(const char* name) {
    SD::Input_* input = SD::Input_::GetInstance();
    return input ? input->GetAnalog(name) : 0.0f;
}

bool Triggered(const char* name) {
    SD::Input_* input = SD::Input_::GetInstance();
    return input && input->GetDigitalTriggered(name);
}

void SetWing(const char* name, const SD::Mtx33& orientation) {
    if (SD::GameObject* wing = SD::Factory_::GetGameObjectByName(name)) wing->GetTransform().SetOrient(orientation);
}

}  // namespace

InputActivity& GetInputActivity() {
    static InputActivity activity;
    return activity;
}

PlayerLogic::~PlayerLogic() {
    if (listening_) {
        SD::Message_System* messages = SD::Message_System::GetInstance();
        messages->RemoveObjectHandlerOf(SD::MessageIds::WindMessage, listenIndex_, this);
        messages->RemoveHandlerOf(SD::MessageIds::WindMessage, this);
    }
    if (AudioLogic_* audio = AudioLogic_::Existing()) audio->UnqueueEvents(GetOwner());
}

void PlayerLogic::VSerialize(SD::IStream& stream, int version) {
    if (version != 3 && version != 4) return;
    if (version == 4) {
        SD::SerializeVec3(stream, "Reset Position", resetPosition_, SD::NumberRange::Position());
        SD::SerializeVec3(stream, "Reset Angles", resetAngles_, SD::NumberRange::Angle());
    }
    SD::SerializeVec3(stream, "Turn Acceleration", flight_.acceleration, SD::NumberRange::Turn());
    // A damping base above 1 makes a turn grow every step, and a negative one has no power of a
    // fractional step: the number rule refuses either.
    const SD::NumberRange dampingBase = SD::NumberRange::Between(0.0, 1.0, SD::OutOfRange::kRefuse);
    SD::SerializeFloats(stream, &flight_.damping.x, 3, "Turn Dampining", "Vector3", &dampingBase);
    SD::SerializeWithin(stream, constantSpeed_, "Constant Speed", "Float", SD::NumberRange::Speed());
    SD::SerializeWithin(stream, forwardSpeed_, "Forward Speed", "Float", SD::NumberRange::Speed());
    SD::SerializeWithin(stream, boostSpeed_, "Boost Speed", "Float", SD::NumberRange::Speed());
    // A negative levelling tips the roll over.
    SD::SerializeWithin(stream, flight_.stabilize, "Stabilize Speed For Z Component", "Float",
                        SD::NumberRange::Between(0.0, SD::kFastestSpeed));
}

void PlayerLogic::VInitialize(bool) {
    SD::GameObject* owner = GetOwner();
    if (!owner) return;
    transform_ = &owner->GetTransform();
    MakeVehicleCollider(*owner);
    flight_.maxRoll = kMaxRoll;
    if (!listening_) {
        listenIndex_ = owner->GetHandle().GetIndex();
        SD::Message_System::GetInstance()->RegisterObjectHandler(SD::MessageIds::WindMessage, listenIndex_, this,
                                                                 &PlayerLogic::OnWindMessage);
        listening_ = true;
    }
    kinect_.CreatePulseRings();
    // A hand's note sounds from the vehicle on the music's next beat.
    kinect_.playNote = [this] { AudioLogic_::GetInstance().QueueEventForBeat("Play_Piano", GetOwner()); };
    // The activity flags outlive the vehicle; a new one starts with none, so the throttle of an
    // earlier flight does not ramp its speed while its controls are still off.
    GetInputActivity() = InputActivity();
    modes_.clear();
    modeIndex_ = 0;
    modes_.push_back([this](float dt) { StepPadInput(dt); });
    // With a sensor present the game starts flown by the hands.
    if (SD::Kinect_* sensor = SD::Kinect_::GetInstance(); sensor && sensor->IsConnected()) {
        modeIndex_ = 1;
        modes_.push_back([this](float dt) { StepKinectInput(dt); });
    }
    flight_.angularVelocity = SD::Vec3();

    bindings_.UnbindAll();
    bindings_.BindAnalog("UpDown_LeftAxis", SD::xpad1_AXIS_LY_N, SD::xpad1_AXIS_LY_P);
    bindings_.BindAnalog("UpDown_LeftAxis", SD::key_S, SD::key_W);
    bindings_.BindAnalog("UpDown_LeftAxis", SD::key_DOWN, SD::key_UP);
    bindings_.BindAnalog("LeftRight_LeftAxis", SD::xpad1_AXIS_LX_N, SD::xpad1_AXIS_LX_P);
    bindings_.BindAnalog("LeftRight_LeftAxis", SD::key_A, SD::key_D);
    bindings_.BindAnalog("LeftRight_LeftAxis", SD::key_LEFT, SD::key_RIGHT);
    bindings_.BindAnalog("UpDown_RightAxis", SD::xpad1_AXIS_RY_N, SD::xpad1_AXIS_RY_P);
    bindings_.BindAnalog("LeftRight_RightAxis", SD::xpad1_AXIS_RX_N, SD::xpad1_AXIS_RX_P);
    bindings_.BindAnalog("LeftRight_RightAxis", SD::xpad1_AXIS_RX_N, SD::xpad1_AXIS_RX_P);
    // Single-code entries: code 0 is never down, so the key alone drives the positive side.
    for (uint32_t code :
         {static_cast<uint32_t>(SD::xpad1_TRIGGER_R), static_cast<uint32_t>(SD::key_SPACE),
          static_cast<uint32_t>(SD::xpad1_A), static_cast<uint32_t>(SD::xpad1_B), static_cast<uint32_t>(SD::xpad1_X),
          static_cast<uint32_t>(SD::xpad1_Y), static_cast<uint32_t>(SD::xpad1_TRIGGER_L)}) {
        const bool padAxis = code == SD::xpad1_TRIGGER_R || code == SD::xpad1_TRIGGER_L;
        bindings_.BindAnalog("Trigger_Right", padAxis ? code : 0u, padAxis ? 0u : code);
    }
    bindings_.BindDigital("Reset", SD::key_R);
    bindings_.BindDigital("Reset", SD::xpad1_START);
    bindings_.BindDigital("ToggleControlerMode", SD::key_C);

    if (auto* collider = static_cast<Gedankenexperiment::Collider*>(owner->GetComponent(SD::CID_Collider))) {
        collider->SetCallback(new MFCore::Delegate_1Parameters<void, PlayerLogic, Gedankenexperiment::Collider*>(
            this, &PlayerLogic::OnCollision));
    }
    baseForwardSpeed_ = forwardSpeed_;
    ResetToStart();
    speedRampExtra_ = kRampExtra;
    looks::GeometryColor(owner, &modelColour_);
    looks::LightColor(owner, &lightColour_);
}

void PlayerLogic::ApplyHudFadeColours() {
    SD::GameObject* owner = GetOwner();
    if (!owner) return;
    looks::SetGeometryColor(owner, modelColour_ * 0.9f);
    looks::SetLightColor(owner, lightColour_ * 0.05f);
    for (const char* wing : {"WingBackLeft", "WingFrontLeft", "WingFrontRight", "WingBackRight"}) {
        if (SD::GameObject* object = SD::Factory_::GetGameObjectByName(wing))
            looks::SetGeometryColor(object, SD::Vec4(0.4f, 0.4f, 0.4f, 0.4f));
    }
}

Gedankenexperiment::Body* PlayerLogic::GetBody() const {
    return GetOwner() ? static_cast<Gedankenexperiment::Body*>(GetOwner()->GetComponent(SD::CID_Body)) : nullptr;
}

void PlayerLogic::Reset() {
    ResetToStart();
    SD::GameObject* next = PlayWorld::CurrentNextGathering();
    if (!transform_ || !next) return;
    // Aimed straight at it from the start (where the body is put, the transform follows later):
    // the yaw turns the nose from +z towards +x, a positive pitch turns it down.
    const SD::Vec3 to = next->GetTransform().GetPos() - resetPosition_;
    const float flat = std::hypot(to.x, to.z);
    if (!(flat > 1e-3f)) return;
    SetAngles(SD::Vec3(-std::atan2(to.y, flat) / SD::kDegrees, std::atan2(to.x, to.z) / SD::kDegrees, 0.0f));
}

void PlayerLogic::SetAngles(const SD::Vec3& angles) {
    flight_.angles = angles;
    flight_.angularVelocity = SD::Vec3();
    ApplyAngles(flight_.angles, *transform_);
    facing_ = transform_->GetDir();
}

void PlayerLogic::FollowTheVisit(float dt) {
    const VernholmCameraLogic* camera = VernholmCameraLogic::Find();
    const Visit* visit = camera ? &camera->GetVisit() : nullptr;
    SD::GameObject* next = visit && visit->HoldsControls() ? PlayWorld::CurrentNextGathering() : nullptr;
    if (!next) return;
    TurnTowards(next->GetTransform().GetPos(), kNextAside, kNextTurnRate * dt);
    // Left at rest just past the gathered cube, the vehicle was seen side on with the next
    // gathering out of the picture until the player flew on.
    if (visit->GlidingBack() && visit->SwingsRound()) SpeedAtLeast(CruiseSpeed());
}

void PlayerLogic::TurnTowards(const SD::Vec3& place, float aside, float most) {
    const SD::Vec3 to = place - transform_->GetLocalPos();
    if (!(std::hypot(to.x, to.z) > 1e-3f)) return;
    const float off = std::remainder(std::atan2(to.x, to.z) / SD::kDegrees - flight_.angles.y, 360.0f);
    const float beyond = std::fabs(off) - aside;
    if (!(beyond > 0.0f)) return;
    SD::Vec3 angles = flight_.angles;
    angles.y += std::copysign(std::min(beyond, most), off);
    SetAngles(angles);
}

float PlayerLogic::CruiseSpeed() const {
    const Gedankenexperiment::Body* body = GetBody();
    return body ? baseForwardSpeed_ * body->GetInverseMass() / -std::log(Gedankenexperiment::Body::kDecayPerSecond)
                : 0.0f;
}

void PlayerLogic::SpeedAtLeast(float speed) {
    Gedankenexperiment::Body* body = GetBody();
    if (!transform_ || !body) return;
    const SD::Vec3 facing = transform_->GetDir();
    if (!(facing.LengthSq() > 1e-8f)) return;
    const SD::Vec3 heading = facing.GetNormalized();
    const SD::Vec3 velocity = body->GetVelocity();
    const float along = velocity.Dot(heading);
    if (along < speed) body->SetVelocity(velocity + heading * (speed - along));
}

void PlayerLogic::ResetToStart() {
    if (!transform_) return;
    if (Gedankenexperiment::Body* body = GetBody()) {
        body->SetVelocity(SD::Vec3());
        body->SetPosition(resetPosition_);
    } else {
        transform_->SetPos(resetPosition_);
    }
    // The vehicle comes back at rest: a turn still under way would carry it off its start angles,
    // and a speed-up still on would throw it off the start at its ramped speed.
    EndSpeedUp();
    SetAngles(resetAngles_);
}

SD::Vec3 PlayerLogic::Velocity() const {
    const Gedankenexperiment::Body* body = GetBody();
    return body ? body->GetVelocity() : transform_->GetFakeVel();
}

bool PlayerLogic::FlightHeld() const {
    // The level editor holds the game in its pause while it is on.
    return !transform_ || SD::GetCurrentPlayState() == SD::kPlayStateDevPause;
}

void PlayerLogic::VFixedUpdate(float step) {
    if (FlightHeld()) return;
    invertY_ = AudioLogic_::GetInstance().GetInvertY();
    if (!returning_ && (transform_->GetLocalPos() - kWorldCentre).LengthSq() > kPlayableRadius * kPlayableRadius) {
        returning_ = true;
        firstReturnFrame_ = true;
    }
    const bool holdMode = returning_ && ReturnToWorld(step);
    if (!holdMode && modeIndex_ < modes_.size()) modes_[modeIndex_](step);
    FollowTheVisit(step);
    RampSpeed(step);
    PushBackOnKey();
}

void PlayerLogic::VUpdate(float dt) {
    if (!transform_) return;
    FlapWings(dt);
    SlideLetterbox(dt);
    if (FlightHeld()) return;
    // A key pressed in a frame is seen once, however many steps the frame takes; the mode
    // changes only while no return runs.
    if (Triggered("ToggleControlerMode") && !returning_ && !modes_.empty())
        modeIndex_ = (modeIndex_ + 1) % modes_.size();
    kinect_.StepHud(dt, controlsEnabled_);
}

// The wings beat with the game's time, not the machine's, so a frame shows the same beat however
// loaded the machine is; the time is the frames' the vehicle was given, which stands still while
// the game is paused.
void PlayerLogic::FlapWings(float dt) {
    wingSeconds_ += dt;
    Gedankenexperiment::Body* body = GetBody();
    const float speed = body ? body->GetVelocity().Length() : 0.0f;
    const float a = 0.5235988f * std::sin((speed + 20.0f) * static_cast<float>(wingSeconds_));
    SD::Mtx33 up;
    up.PostRotateZ(a);
    up.PreRotateX(1.0471976f);
    SD::Mtx33 down;
    down.PostRotateZ(-a);
    down.PreRotateX(1.0471976f);
    SetWing("WingFrontRight", up);
    SetWing("WingBackLeft", up);
    SetWing("WingBackRight", down);
    SetWing("WingFrontLeft", down);
}

void PlayerLogic::SlideLetterbox(float dt) {
    if (!FindPlayerCam()) return;
    const VernholmCameraLogic* follow = VernholmCameraLogic::Find();
    const bool following = follow && follow->GetState() == VernholmCameraLogic::kFollow && !cinematic_;
    SD::GameObject* top = SD::Factory_::GetGameObjectByName("Wbar1");
    SD::GameObject* bottom = SD::Factory_::GetGameObjectByName("Wbar2");
    // Following, the bars leave the screen; any other camera work brings them in.
    if (top) {
        SD::Transform& bar = top->GetTransform();
        const float y = bar.GetPosY();
        if (following && y > -0.0611111f) bar.SetPosY(std::max(y - 0.1f * dt, -0.0592593f));
        if (!following && y < 0.0574074f) bar.SetPosY(std::min(y + 0.053f * dt, 0.0592593f));
    }
    if (bottom) {
        SD::Transform& bar = bottom->GetTransform();
        const float y = bar.GetPosY();
        if (following && y < 1.0611111f) bar.SetPosY(std::min(y + 0.1f * dt, 1.0592593f));
        if (!following && y > 0.9425926f) bar.SetPosY(std::max(y - 0.053f * dt, 0.9407408f));
    }
}

void PlayerLogic::PushBackOnKey() {
    SD::Input_* input = SD::Input_::GetInstance();
    Gedankenexperiment::Body* body = GetBody();
    if (input && body && input->GetKeyState(SD::key_B)) {
        const SD::Vec3 back = transform_->GetDir() * -500.0f;
        body->AddForce(back.x, back.y, back.z);
    }
}

void PlayerLogic::SetControlsEnabled(bool enabled) {
    if (controlsEnabled_ && !enabled) {
        EndSpeedUp();
        // The body keeps kDecayPerSecond of its speed a second: at speed v it coasts v / ln(1/k).
        const float fastest = kTakenCoast * -std::log(Gedankenexperiment::Body::kDecayPerSecond);
        Gedankenexperiment::Body* body = GetBody();
        const SD::Vec3 velocity = body ? body->GetVelocity() : SD::Vec3();
        if (body && velocity.Length() > fastest) body->SetVelocity(velocity.GetNormalized() * fastest);
    }
    controlsEnabled_ = enabled;
}

void PlayerLogic::EndSpeedUp() {
    forwardSpeed_ = baseForwardSpeed_;
    throttleOnlyTime_ = 0.0f;
    GetInputActivity() = InputActivity();
}

void PlayerLogic::StepPadInput(float dt) {
    if (!controlsEnabled_) {
        // No keys fly a vehicle whose controls are off: its speed ramp does not run on.
        GetInputActivity() = InputActivity();
        return;
    }
    float u = Analog("UpDown_LeftAxis");
    const float l = Analog("LeftRight_LeftAxis");
    const float throttle = std::fabs(Analog("Trigger_Right"));
    InputActivity& activity = GetInputActivity();
    activity.throttle = throttle > kActive;
    activity.lateral = std::fabs(l) > kActive;
    activity.vertical = std::fabs(u) > kActive;
    if (invertY_) u = -u;
    facing_ = StepFlight(flight_, *transform_, Velocity(), SignedSquare(u), SignedSquare(l), dt, FlightMode::kPad);
    ApplyThrust(throttle, dt);
}

void PlayerLogic::StepKinectInput(float dt) {
    const KinectGesture gesture = kinect_.StepInput(dt);
    InputActivity& activity = GetInputActivity();
    if (!controlsEnabled_) {
        // Hands do not fly a vehicle whose controls are off, as keys do not: the speed ramp does
        // not run on through a visit.
        activity = InputActivity();
        return;
    }
    activity.throttle = std::fabs(gesture.throttle) > kActive;
    activity.lateral = std::fabs(gesture.yaw) > kActive;
    activity.vertical = std::fabs(gesture.pitch) > kActive;
    facing_ = StepFlight(flight_, *transform_, Velocity(), gesture.pitch, gesture.yaw, dt, FlightMode::kKinect);
    ApplyKinectThrust(gesture.throttle, dt);
}

bool PlayerLogic::ReturnToWorld(float dt) {
    const SD::Vec3 position = transform_->GetLocalPos();
    const SD::Vec3 d = position - kWorldCentre;
    const float distance = d.Length();
    const SD::Vec3 h = facing_;
    InputActivity& activity = GetInputActivity();
    activity.throttle = activity.lateral = activity.vertical = true;
    kinect_.FadeHandCursors();

    SD::Factory_* factory = SD::Factory_::GetInstance();
    if (!freeCamera_.get() && factory) {
        if (SD::GameObject* made = factory->CreateObject("ObjectTemplates/FreeCamera", nullptr)) {
            made->Initialize(false);
            freeCamera_ = made->GetHandle();
        }
    }
    SD::GameObject* free = freeCamera_.get();
    auto* freeLens = free ? static_cast<Aperture::Camera*>(free->GetComponent(SD::CID_Camera)) : nullptr;
    Aperture::Graphics_* graphics = Aperture::Graphics_::Peek();
    if (firstReturnFrame_) {
        firstReturnFrame_ = false;
        blendStarted_ = false;
        oldCamera_ = graphics ? graphics->GetActiveCamera() : nullptr;
        oldCameraOwner_ =
            oldCamera_ && oldCamera_->GetOwner() ? oldCamera_->GetOwner()->GetHandle() : SD::GameObjectHandle();
        if (free && oldCamera_ && oldCamera_->GetOwner()) {
            const SD::Transform& old = oldCamera_->GetOwner()->GetTransform();
            free->GetTransform().SetOrient(old.GetOrient());
            free->GetTransform().SetPos(old.GetLocalPos());
        }
        returnStart_ = free ? free->GetTransform().GetLocalPos() : position;
        freeFacing_ = free ? free->GetTransform().GetDir() : h;
        bestDot_ = freeFacing_.Dot(d);
        cinematic_ = true;
        if (graphics && freeLens) {
            graphics->MoveCameraToFront(freeLens);
            if (oldCamera_) freeLens->SetFov(oldCamera_->GetFov());
        }
        AudioLogic_::PostEvent("Play_Wind_Gust", nullptr);
    }

    if (!oldCameraOwner_.get()) oldCamera_ = nullptr;
    // The free camera holds still while the vehicle still heads out, then glides back to the
    // old camera over the last 200 units of the way in.
    float blend = 0.0f;
    float g = 0.0f;
    const float k = freeFacing_.Dot(d);
    if (bestDot_ <= k) {
        bestDot_ = k;
    } else {
        if (!blendStarted_) {
            blendStarted_ = true;
            blendStart_ = kPlayableRadius - distance;
        }
        const float span = 200.0f - blendStart_;
        g = span != 0.0f ? (kPlayableRadius - distance - blendStart_) / span : 1.0f;
        blend = std::clamp(g, 0.0f, 1.0f);
    }
    if (free) {
        const SD::Vec3 target =
            oldCamera_ && oldCamera_->GetOwner() ? oldCamera_->GetOwner()->GetTransform().GetLocalPos() : returnStart_;
        const SD::Vec3 at = returnStart_ + (target - returnStart_) * blend;
        free->GetTransform().SetPos(at);
        const SD::Vec3 look = position - at;
        const SD::Vec3 up(0.0f, 1.0f, 0.0f);
        // Straight above or on the vehicle the camera keeps its last orientation.
        if (look.Cross(up).LengthSq() > 1e-12f) free->GetTransform().SetOrient(SD::Mtx33::LookAt(look, up));
        if (freeLens && oldCamera_) freeLens->SetFov(oldCamera_->GetFov());
    }

    // Turn towards the centre, by at most 1 and not at all within 0.1 radians.
    const SD::Vec3 n = distance > 0.0f ? d * (-1.0f / distance) : SD::Vec3();
    const SD::Vec3 flatFacing(h.x, 0.0f, h.z);
    const SD::Vec3 flatHome(n.x, 0.0f, n.z);
    float turn = 0.0f;
    if (flatFacing.LengthSq() > 0.0f && flatHome.LengthSq() > 0.0f) {
        const SD::Vec3 a = flatFacing.GetNormalized();
        const SD::Vec3 b = flatHome.GetNormalized();
        // Rounding may take the dot product past 1, where the arc cosine has no value.
        const float angle = std::acos(std::clamp(a.Dot(b), -1.0f, 1.0f));
        const float magnitude = angle < 0.1f ? 0.0f : (angle < 1.0f ? angle : 1.0f);
        const float side = a.Cross(b).y;
        turn = side > 0.0f ? magnitude : (side < 0.0f ? -magnitude : 0.0f);
    }
    float pitch = 0.0f;
    const SD::Vec3 levelled(n.x, h.y, n.z);
    if (levelled.LengthSq() > 0.0f) {
        const float vy = levelled.GetNormalized().y;
        const float gap = std::min(std::fabs(vy - n.y), 1.0f);
        pitch = n.y <= vy ? gap : -gap;
    }
    facing_ = StepFlight(flight_, *transform_, Velocity(), pitch, turn, dt, FlightMode::kReturn);

    if (distance < kReturnedRadius) {
        if (graphics && oldCamera_) graphics->MoveCameraToFront(oldCamera_);
        firstReturnFrame_ = true;
        cinematic_ = false;
        returning_ = false;
    }
    if (Gedankenexperiment::Body* body = GetBody()) {
        const SD::Vec3 push = h * forwardSpeed_;
        body->AddForce(push.x, push.y, push.z);
    }
    return g < 1.0f;
}

void PlayerLogic::ApplyThrust(float throttle, float dt) {
    Gedankenexperiment::Body* body = GetBody();
    const float thrust = forwardSpeed_ * throttle * (1.0f + NoseTerm(facing_.y, FlightMode::kPad));
    const SD::Vec3 force = facing_ * thrust;
    if (boostTime_ > 0.0f) {
        if (body) body->AddForce(force.x * 1.25f, force.y * 1.25f, force.z * 1.25f);
        boostTime_ -= dt;
    }
    if (body) body->AddForce(force.x, force.y, force.z);
}

void PlayerLogic::ApplyKinectThrust(float throttle, float dt) {
    // The nose term weighs with the throttle once more; a boost raises only the plain part.
    const float base = boostTime_ > 0.0f ? forwardSpeed_ + kBoostExtra : forwardSpeed_;
    if (boostTime_ > 0.0f) boostTime_ -= dt;
    const float thrust =
        base * throttle + forwardSpeed_ * throttle * NoseTerm(facing_.y, FlightMode::kKinect) * throttle;
    const SD::Vec3 force = facing_ * thrust;
    if (Gedankenexperiment::Body* body = GetBody()) body->AddForce(force.x, force.y, force.z);
}

void PlayerLogic::RampSpeed(float dt) {
    const InputActivity& activity = GetInputActivity();
    if (activity.throttle && !activity.lateral && !activity.vertical) {
        throttleOnlyTime_ += dt;
        if (throttleOnlyTime_ >= kRampDelay)
            forwardSpeed_ = baseForwardSpeed_ +
                            speedRampExtra_ * std::clamp((throttleOnlyTime_ - kRampDelay) / kRampSeconds, 0.0f, 1.0f);
    } else {
        forwardSpeed_ = baseForwardSpeed_;
        throttleOnlyTime_ = 0.0f;
    }
}

float PlayerLogic::ViewWidening() const {
    // A vehicle with no forward speed has no speed ratio.
    if (!controlsEnabled_ || SD::GetCurrentPlayState() != SD::kPlayStatePlay || forwardSpeed_ == 0.0f) return -1.0f;
    const Gedankenexperiment::Body* body = GetBody();
    const float x = 3.0f * (body ? body->GetVelocity().Length() : 0.0f) / forwardSpeed_;
    return std::clamp((x - 3.0f) * std::sin(x - 3.15f) / 1.7f, 0.0f, 1.0f);
}

void PlayerLogic::OnWindMessage(SD::IMessage* message) {
    auto* windMessage = static_cast<WindMessage*>(message);
    if (!GetOwner() || windMessage->GetTarget() != GetOwner()->GetHandle() || !windMessage->GetWind()) return;
    const Wind* wind = windMessage->GetWind();
    if (wind->GetStrength() <= kStrongWind) return;
    const SD::Vec3 push = wind->GetVector() * kWindPush;
    if (Gedankenexperiment::Body* body = GetBody()) body->AddForce(push.x, push.y, push.z);
}

void PlayerLogic::OnCollision(Gedankenexperiment::Collider* other) {
    SD::GameObject* touched = other ? other->GetOwner() : nullptr;
    if (touched && touched->GetComponent(SD::kRainLogicID)) rainContact_ = true;
}

}  // namespace QV
