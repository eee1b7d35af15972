/*
 * Implements the firefly component. VInitialize caches the owner's transform and body, registers
 * the recruit and wind handlers once, and creates a sound object; the destructor undoes each of
 * these and destroys the wings. Behaviours are looked up by name in a static table and placed on
 * lanes of the action list. Step runs the list on the fixed clock and removes actions that end
 * themselves, while Update handles the per-frame visuals: wing beat, facing the flight direction,
 * and glow or growth with the player's distance.
 */
#include "game/fireflies/Firefly.h"

#include <algorithm>
#include <cmath>

#include "core/EngineCore.h"
#include "core/Logger.h"
#include "core/Matrix.h"
#include "core/MessageIds.h"
#include "core/MessageSystem.h"
#include "core/Random.h"
#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "engine/MathSerialize.h"
#include "engine/Transform.h"
#include "game/world/Wind.h"
#include "game/world/CollisionCategories.h"
#include "game/fireflies/FireflyGroup.h"
#include "game/fireflies/FireflyGroups.h"
#include "game/fireflies/FireflyManager.h"
#include "game/fireflies/FireflyMessages.h"
#include "game/world/ObjectLooks.h"
#include "game/world/WorldLogic.h"
#include "graphics/photon/LightSprites.h"
#include "physics/Body.h"
#include "runtime/Input.h"

namespace QV {
namespace {

// Beyond this squared distance from the player a firefly grows and pulses instead of glowing.
constexpr float kNearSquared = 15000.0f;
// Each wing is first tilted by this about X; kWingSwing is the amplitude of the beat about Z.
constexpr float kWingLift = 1.0471976f;   // 60 degrees
constexpr float kWingSwing = 0.5235988f;  // 30 degrees
// A firefly drifts only in a wind stronger than this.
constexpr float kWindFelt = 10.0f;

// The glow colour at full brightness, its hue kept: a quarter of the kind's colour drawn on an
// opaque body reads as olive, not as a light.
SD::Vec4 BodyGlow(const SD::Vec4& glow) {
    const float brightest = std::max({glow.x, glow.y, glow.z});
    // A black or negative colour, or NaN, is returned unchanged rather than divided by zero or by
    // a negative.
    if (!(brightest > 0.0f)) return glow;
    // Dividing by the brightest channel lifts it to 1 and keeps the ratios, leaving alpha alone;
    // for example, (0.25, 0.2, 0.05) becomes (1, 0.8, 0.2).
    return SD::Vec4(glow.x / brightest, glow.y / brightest, glow.z / brightest, glow.w);
}

// The widest a body's radius is drawn, over its distance from the camera: about 19 pixels across
// in a 1280-pixel view. An escort flying between the camera and the vehicle stays a small light
// instead of a flat disc over the vehicle.
constexpr float kWidestBodyAngle = 0.012f;

SD::Vec3 HeldToAngle(const SD::Vec3& scale, const SD::Vec3& at) {
    SD::Vec3 eye;
    // Without an eye position the scale is left as it is.
    if (!Aperture::Photon::EyePosition(&eye)) return scale;
    const float widest = kWidestBodyAngle * (at - eye).Length();
    const float largest = std::max({scale.x, scale.y, scale.z});
    // The scale shrinks uniformly, so its shape is kept. For example, at distance 1000 the widest
    // is 12, so a scale of (20, 20, 20) becomes (12, 12, 12), while (5, 5, 5) is left alone.
    return largest > widest ? scale * (widest / largest) : scale;
}

}  // namespace

Firefly::Firefly() { SetID(SD::CID_Firefly); }

Firefly::~Firefly() {
    // Handlers are removed only if VInitialize registered them.
    if (handlersRegistered_) {
        if (SD::Message_System* messages = SD::Message_System::GetInstance()) {
            messages->RemoveHandlerOf(SD::MessageIds::FireflyRecruit, this);
            // Winds keep blowing after a firefly has gone: none may reach it afterwards.
            messages->RemoveHandlersOf28(windIndex_, this);
        }
    }
    // The sound object is released only when a sound engine exists and this firefly holds a sound
    // object.
    if (SD::GhostEngine_* ghost = SD::GhostEngine_::Existing(); ghost && hasSoundObject_)
        ghost->DestroySoundObject(soundObject_);
    // Leaving the group takes this firefly off the group's member list.
    SetGroup(nullptr);
    // Wing objects go with the firefly; handles that no longer resolve are skipped.
    for (const SD::GameObjectHandle& handle : wingHandles_) {
        if (SD::GameObject* wing = handle.get()) wing->Destroy();
    }
    if (Firefly_Manager* manager = Firefly_Manager::Existing()) manager->UnregisterFirefly(this);
}

// Built once, on first use; PutOnLane searches it linearly, so these names are the only ones level
// scripts and defaultFly_/defaultIdle_ can name.
const std::vector<std::pair<SD::SharedString, Firefly::Behaviour>>& Firefly::Table() {
    static const std::vector<std::pair<SD::SharedString, Behaviour>> table = {
        {SD::SharedString("Fly"), &Firefly::Fly},
        {SD::SharedString("Blink"), &Firefly::Blink},
        {SD::SharedString("Twitch"), &Firefly::Twitch},
        {SD::SharedString("Twirl"), &Firefly::Twirl},
        {SD::SharedString("WatchForPlayer"), &Firefly::WatchForPlayer},
        {SD::SharedString("JoinSun"), &Firefly::JoinSun},
        {SD::SharedString("Still"), &Firefly::Still},
        {SD::SharedString("FlyToObj"), &Firefly::FlyToObj},
        {SD::SharedString("DetachFromPlayer"), &Firefly::DetachFromPlayer},
        {SD::SharedString("JoinPlayer"), &Firefly::JoinPlayer},
        {SD::SharedString("FollowPath"), &Firefly::FollowPath},
        {SD::SharedString("GoUp"), &Firefly::GoUp},
    };
    return table;
}

void Firefly::VInitialize(bool) {
    SD::GameObject* owner = GetOwner();
    if (!owner) return;
    transform_ = &owner->GetTransform();
    // The body may be missing; AddForce and the per-frame methods check body_ before using it.
    body_ = static_cast<Gedankenexperiment::Body*>(owner->GetComponent(SD::CID_Body));
    LetTheVehiclePass(*owner);
    // The flag makes a repeated VInitialize register nothing twice.
    if (!handlersRegistered_) {
        if (SD::Message_System* messages = SD::Message_System::GetInstance()) {
            messages->RegisterHandler(SD::MessageIds::FireflyRecruit, this, &Firefly::OnRecruit);
            // The owner's index is kept so that the destructor removes the same wind registration.
            windIndex_ = owner->GetHandle().GetIndex();
            messages->RegisterObjectHandler(SD::MessageIds::WindMessage, windIndex_, this, &Firefly::OnWind);
            handlersRegistered_ = true;
        }
    }
    if (SD::GhostEngine_* ghost = SD::GhostEngine_::Existing(); ghost && !hasSoundObject_) {
        // hasSoundObject_ becomes true only if the engine can find the handle it just created.
        soundObject_ = ghost->CreateSoundObject();
        hasSoundObject_ = ghost->FindSoundObject(soundObject_) != nullptr;
    }
    // Glow scales relative to the scale the transform has at initialization.
    baseScale_ = transform_->GetScale();
    // A phase per firefly, so neighbours do not pulse in step.
    pulsePhase_ = SD::Rand();
    detachRestart_ = true;
    flyToObjTime_ = 0.0f;
    // The first blink comes sooner than later ones: fmod keeps a non-negative draw below 2.5,
    // while CountDownToBlink later draws from 2.5 upward.
    blinkCountdown_ = std::fmod(SD::Rand(), 2.5f);
}

void Firefly::VSerialize(SD::IStream& stream, int version) {
    // Other versions read nothing and keep the defaults.
    if (version != 1 && version != 2) return;
    // Version 2 data has the blink colour and fade speed ahead of the version 1 fields; version 1
    // data leaves them at their defaults.
    if (version == 2) {
        SD::SerializeVec3(stream, "Blink Color", blinkColor_, SD::NumberRange::Colour());
        stream.Serialize(blinkFadeSpeed_, "Blink Fade Speed", "Float");
    }
    stream.Serialize(flySpeed_, "Fly Speed", "Float");
    stream.Serialize(twitchPower_, "Twitch Power", "Float");
    stream.Serialize(defaultFly_, "Default Fly Action", "String");
    stream.Serialize(defaultIdle_, "Default Idle Action", "String");
}

void Firefly::VRegister() { Firefly_Manager::GetInstance().RegisterFirefly(this); }
void Firefly::VUnregister() { Firefly_Manager::GetInstance().UnregisterFirefly(this); }

void Firefly::RegisterFunctions() {
    RTTI_GETTER(&Firefly::GetFlySpeed);
    RTTI_SETTER(&Firefly::SetFlySpeed);
    RTTI_GETTER(&Firefly::GetTwitchPower);
    RTTI_SETTER(&Firefly::SetTwitchPower);
    RTTI_GETTER(&Firefly::GetBlinkFadeSpeed);
    RTTI_SETTER(&Firefly::SetBlinkFadeSpeed);
}

// The firefly leaves its old group before joining the new one. Passing the current group removes
// it and adds it back; passing null just leaves.
void Firefly::SetGroup(FireflyGroup* group) {
    if (group_) group_->RemoveMember(this);
    group_ = group;
    if (group_) group_->AddMember(this);
}

void Firefly::SetWing(int slot, SD::GameObject* wing) {
    // An out-of-range slot or a null wing is ignored.
    if (slot < 0 || slot >= kWings || !wing) return;
    // Only a handle is stored, so a wing destroyed elsewhere later yields null from get(), and
    // BeatWings skips it.
    wingHandles_[slot] = wing->GetHandle();
}

bool Firefly::ThrottlePressed() {
    SD::Input_* input = SD::Input_::GetInstance();
    // Deflection of more than 0.0001 either way counts as pressed; without an input system,
    // nothing is pressed.
    return input && std::fabs(input->GetAnalog("Trigger_Right")) > 0.0001f;
}

// --- Action list ---

void Firefly::Place(int lane, Behaviour behaviour, const SD::SharedString& name) {
    // Every lane except the queued one holds at most one action, and a new one overwrites it in
    // place, keeping its position in the list. Queued actions always append and pile up.
    if (lane != kLaneQueued) {
        for (Action& action : actions_) {
            if (action.lane != lane) continue;
            // The fresh serial means a Step already under way skips both the replaced action and
            // its replacement, which first runs on the next step.
            action = Action{behaviour, name, lane, nextSerial_++};
            return;
        }
    }
    actions_.push_back(Action{behaviour, name, lane, nextSerial_++});
}

bool Firefly::PutOnLane(int lane, const SD::SharedString& name) {
    for (const auto& entry : Table()) {
        if (entry.first != name) continue;
        Place(lane, entry.second, name);
        return true;
    }
    // An unknown name is logged and changes nothing.
    SD_WARNING(Debug::kLogData, "firefly has no behaviour \"%s\"", name.c_str());
    return false;
}

void Firefly::DoAction(ActionMode mode, const SD::SharedString& name) {
    switch (mode) {
        case ActionMode::kOwnAndQueued:
            // The queued copy is tried only if the name was found, so an unknown name warns once.
            if (PutOnLane(kLaneOwn, name)) PutOnLane(kLaneQueued, name);
            break;
        case ActionMode::kBlink:
            PutOnLane(kLaneBlink, name);
            break;
        case ActionMode::kIdle:
            // An empty name falls back to the serialized default ("Twitch" unless the data says
            // otherwise).
            PutOnLane(kLaneIdle, name.Length() == 0 ? defaultIdle_ : name);
            break;
        case ActionMode::kFly:
            PutOnLane(kLaneFly, name.Length() == 0 ? defaultFly_ : name);
            break;
        case ActionMode::kQueued:
            PutOnLane(kLaneQueued, name);
            break;
    }
}

void Firefly::Step(float dt) {
    if (!transform_) return;
    // Behaviours set lane bits here through BlockIdle, and actions on a blocked lane are skipped
    // for the rest of this step. The block therefore reaches only actions after the blocking one
    // in the list: a Fly that pushes before a Twitch on the idle lane stops the Twitch for that
    // step.
    blocked_ = 0;
    // Only the actions present when the run starts take part; they may replace one another.
    std::vector<uint64_t> serials;
    serials.reserve(actions_.size());
    // Serials are snapshotted because behaviours can append or overwrite actions, which would move
    // or invalidate iterators into actions_.
    for (const Action& action : actions_) serials.push_back(action.serial);
    for (uint64_t serial : serials) {
        auto found =
            std::find_if(actions_.begin(), actions_.end(), [serial](const Action& a) { return a.serial == serial; });
        if (found == actions_.end() || (found->lane & blocked_)) continue;
        finished_ = false;
        (this->*(found->behaviour))(dt);
        if (!finished_) continue;
        finished_ = false;
        // The action is looked up again, since the behaviour may have changed the list. If it
        // overwrote its own lane, the old serial is gone and nothing is erased. For example,
        // FlyToObj on the fly lane ends itself and puts JoinPlayer there, and JoinPlayer stays.
        auto running =
            std::find_if(actions_.begin(), actions_.end(), [serial](const Action& a) { return a.serial == serial; });
        if (running != actions_.end()) actions_.erase(running);
    }
}

// --- Per frame ---

void Firefly::AddForce(const SD::Vec3& force) {
    // Without a body, forces are dropped.
    if (body_) body_->AddForce(force.x, force.y, force.z);
}

SD::Vec3 Firefly::Position() const { return transform_ ? transform_->GetLocalPos() : SD::Vec3(); }

void Firefly::Update() {
    // Nothing is updated before VInitialize has found a transform.
    if (!transform_) return;
    BeatWings();
    FaceVelocity();
    Glow();
}

void Firefly::BeatWings() {
    const float speed = body_ ? body_->GetVelocity().Length() : 0.0f;
    // The beat speeds up with flight speed: at rest the sine runs at 20 radians per second, and at
    // speed 30 it runs at 50.
    const float w = std::sin(static_cast<float>(SD::Core::GetWorldTime() - wingsFrom_) * (speed + 20.0f));
    const SD::Mtx33 lift = SD::Mtx33::RotationX(kWingLift);
    // p and q swing the same amount in opposite directions about the shared lift.
    const SD::Mtx33 p = lift * SD::Mtx33::RotationZ(w * kWingSwing);
    const SD::Mtx33 q = lift * SD::Mtx33::RotationZ(-w * kWingSwing);
    // Handles: back-left, front-left, back-right, front-right. Front-right and back-left swing
    // one way, the other two the other.
    const SD::Mtx33* swing[kWings] = {&p, &q, &q, &p};
    for (int i = 0; i < kWings; ++i) {
        SD::GameObject* wing = wingHandles_[i].get();
        if (!wing) continue;
        SD::Mtx33 orientation = *swing[i];
        // Orthonormalizing removes any skew from the matrix product before it becomes the
        // orientation.
        orientation.Orthonormalize();
        wing->GetTransform().SetOrient(orientation);
    }
}

void Firefly::FaceVelocity() {
    if (!body_) return;
    const SD::Vec3 v = body_->GetVelocity();
    // At near-zero velocity the last orientation is kept, since there is no direction to face.
    if (std::fabs(v.x) < 0.0001f && std::fabs(v.y) < 0.0001f && std::fabs(v.z) < 0.0001f) return;
    const SD::Vec3 d = v.GetNormalized();
    SD::Vec3 up(0.0f, 1.0f, 0.0f);
    // When flying straight up, d and the world up are parallel and their cross product would
    // vanish, so X is used as the reference instead.
    if ((d - up).LengthSq() < 1e-8f) up = SD::Vec3(1.0f, 0.0f, 0.0f);
    const SD::Vec3 right = d.Cross(up);
    // The columns are right, the recomputed up, and forward along the velocity.
    SD::Mtx33 orientation = SD::Mtx33::FromColumns(right, right.Cross(d), d);
    orientation.Orthonormalize();
    transform_->SetOrient(orientation);
}

void Firefly::Glow() {
    SD::GameObject* player = FindPlayer();
    if (!player) return;
    const float q = (Position() - player->GetTransform().GetLocalPos()).LengthSq();
    // distanceScale_ grows with the squared distance and stops at 4; for example, q = 30000 gives
    // 2.
    distanceScale_ = std::min(q / kNearSquared, 4.0f);
    float pulse = (std::sin(static_cast<float>(SD::Core::GetWorldTime()) + pulsePhase_) + 1.0f) * 0.5f;
    // The pulse runs between 0.5 and 1, never below half size.
    if (pulse < 0.5f) pulse = 0.5f;
    if (q > kNearSquared) {
        // Far away, with q = 30000 and a pulse of 0.75, the firefly is drawn at 1.5 times its base
        // scale and its colours are left alone, but it is still held to the widest angle.
        transform_->SetScale(HeldToAngle(baseScale_ * (distanceScale_ * pulse), transform_->GetPos()));
        return;
    }
    // Near the player (q up to and including kNearSquared), the body takes the full-brightness
    // glow and the light takes the glow as given, at the base scale.
    looks::SetGeometryColor(GetOwner(), BodyGlow(glow_));
    looks::SetLightColor(GetOwner(), glow_);
    transform_->SetScale(HeldToAngle(baseScale_, transform_->GetPos()));
}

void Firefly::SetColours(const SD::Vec3& colour) {
    // Both colours are set with alpha 0; Blink drives its colour changes through this.
    looks::SetGeometryColor(GetOwner(), SD::Vec4(colour, 0.0f));
    looks::SetLightColor(GetOwner(), SD::Vec4(colour, 0.0f));
}

void Firefly::OnWind(SD::IMessage* message) {
    const auto* wind = static_cast<const WindMessage*>(message);
    // The message names the object the wind touched; one for another object is not ours.
    if (!GetOwner() || wind->GetTarget() != GetOwner()->GetHandle() || !wind->GetWind()) return;
    // Only winds stronger than kWindFelt push the firefly, with 15 times the wind's vector.
    if (wind->GetWind()->GetStrength() > kWindFelt) AddForce(wind->GetWind()->GetVector() * 15.0f);
}

void Firefly::OnRecruit(SD::IMessage* message) {
    const auto* recruit = static_cast<const FireflyRecruitMessage*>(message);
    // Fireflies placed without a group, and the escort's own, ignore recruiting.
    if (!group_ || group_->flags != FireflyGroup::kMadeOnRequest) return;
    // A recruit reaches only fireflies closer than 20 units (squared 400).
    if ((Position() - recruit->position).LengthSq() >= 400.0f) return;
    Firefly_Manager& manager = Firefly_Manager::GetInstance();
    // The escort greets a newcomer with a wave of blinks.
    if (manager.AttachToEscort(this, manager.NextRecruitSet(), SD::SharedString())) manager.StartBlinkWave();
    // The recruited firefly blinks whether or not it joined the escort.
    PutOnLane(kLaneBlink, SD::SharedString("Blink"));
}

}  // namespace QV
