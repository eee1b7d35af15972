/*
 * Plays a one-time entrance for its object, chosen by the Action string: a light fading in, a rise
 * from below by the sink depth, a scale-in with or without turning, a waterfall fading in, a
 * random twirl pushed on the body, or a sprite that fades in, stays and fades out. Reading the
 * data queues the named behaviour on one lane of the action queue. Each update runs that lane's
 * current behaviour until it calls Finish, and FadeIn and WaitOnScreen queue the next step behind
 * themselves. Behaviours share started_, the delay countdown and one interpolator. Play-state
 * messages hide the object when play starts and show it at rest in the developer pause.
 */
#include "game/components/SpawnLogic.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/EngineCore.h"
#include "core/Logger.h"
#include "core/MessageSystem.h"
#include "core/Random.h"
#include "engine/ChangeActiveState.h"
#include "engine/DataFileScope.h"
#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "engine/PlayStateQuery.h"
#include "engine/Transform.h"
#include "game/hud/HudSprites.h"
#include "game/world/ObjectLooks.h"
#include "physics/Body.h"
#include "physics/Collider.h"

namespace QV {
namespace {

// The one lane every behaviour runs on; Restart clears this group to drop whatever is still
// queued.
constexpr auto kLane = static_cast<SD::ActionList::GroupIDs::GroupID>(1);

using BehaviourTable = std::map<std::string, SD::ActionList::Action>;

// The behaviours of every spawn logic by name, entered once.
const BehaviourTable& Behaviours() {
    // Built on first call from the pairs below. Each name maps to a shared action wrapping the
    // member function, so Queue only looks a name up.
    static const BehaviourTable table = [] {
        using Behaviour = void (SpawnLogic::*)();
        const std::pair<const char*, Behaviour> entries[] = {
            {"FadeLightIn", &SpawnLogic::FadeLightIn},
            {"RiseUp", &SpawnLogic::RiseUp},
            {"ScaleIn", &SpawnLogic::ScaleIn},
            {"FadeWaterfallIn", &SpawnLogic::FadeWaterfallIn},
            {"ScaleRotateIn", &SpawnLogic::ScaleRotateIn},
            {"Twirl", &SpawnLogic::Twirl},
            {"FadeIn", &SpawnLogic::FadeIn},
            {"WaitOnScreen", &SpawnLogic::WaitOnScreen},
            {"FadeOut", &SpawnLogic::FadeOut},
        };
        BehaviourTable made;
        for (const auto& [name, behaviour] : entries)
            made[name] = std::make_shared<MFCore::MemberFunction_0Parameters<void, SpawnLogic>>(behaviour);
        return made;
    }();
    return table;
}

SD::Vec3 Scaled(const SD::Vec3& v, float t) { return SD::Vec3(v.x * t, v.y * t, v.z * t); }

}  // namespace

SpawnLogic::SpawnLogic() {
    // A duration of about 0 read later keeps this one.
    interpolator_.Start(0.0f, 1.0f, 1.0);
    // The argument list the queue calls each action with, so each behaviour runs on this object.
    selfArgs_.emplace_back(this);
}

SpawnLogic::~SpawnLogic() {
    // The handler is only registered in VInitialize, so the flag keeps the removal paired with it.
    if (listening_) SD::Message_System::GetInstance()->RemoveHandlerOf(SD::MessageIds::ChangeActiveState, this);
}

void SpawnLogic::VSerialize(SD::IStream& stream, int version) {
    // Sink depth exists only in version 2 data; versions 1 and 2 both carry duration, delay and
    // action, and other versions read none of them.
    if (version == 2) stream.Serialize(sinkDepth_, "SinkDepth", "Float");
    if (version == 1 || version == 2) {
        stream.Serialize(duration_, "Duration", "Float");
        stream.Serialize(initialDelay_, "Initial Delay", "Float");
        stream.Serialize(action_, "Action", "String");
    }
    // Only a read sets up playback: the countdown restarts from the initial delay and the named
    // behaviour is queued.
    if (stream.GetDirection() != SD::IStream::kRead) return;
    delay_ = initialDelay_;
    // An empty action queues nothing, and the object then stays as Hide leaves it.
    if (action_.Length() > 0) Queue(action_.c_str());
}

void SpawnLogic::Queue(const char* behaviour) {
    auto found = Behaviours().find(behaviour);
    // An unknown name is logged and dropped, so the lane stays empty and the object is never
    // revealed.
    if (found == Behaviours().end()) {
        SD_WARNING(Debug::kLogError, "Spawn logic of object %s: unknown action \"%s\"; nothing plays",
                   SD::OwnerName(*this).c_str(), behaviour);
        return;
    }
    queue_.Append(found->second, kLane);
}

void SpawnLogic::VInitialize(bool) {
    SD::GameObject* owner = GetOwner();
    if (!owner) return;
    SD::Transform& transform = owner->GetTransform();
    savedScale_ = transform.GetScale();
    savedOrientation_ = transform.GetOrient();
    // Known even when the level starts in the developer pause, so leaving it can hide the object.
    sunkPosition_ = transform.GetLocalPos() - SD::Vec3(0.0f, sinkDepth_, 0.0f);
    // In the developer pause the object stays visible for editing; OnPlayStateChange hides it when
    // play begins.
    if (SD::GetCurrentPlayState() != SD::kPlayStateDevPause) Hide();
    interpolator_.Start(0.0f, 1.0f, duration_);
    // Registers only once, even if VInitialize runs again.
    if (!listening_) {
        SD::Message_System::GetInstance()->RegisterHandler(SD::MessageIds::ChangeActiveState, this,
                                                           &SpawnLogic::OnPlayStateChange);
        listening_ = true;
    }
    Awake();
}

void SpawnLogic::Hide() {
    SD::GameObject* owner = GetOwner();
    if (!owner) return;
    SD::Transform& transform = owner->GetTransform();
    // Each action hides the object in the way its behaviour later undoes. RiseUp sinks and shrinks
    // it, the waterfall goes transparent, and the light goes black. The others shrink to zero
    // scale, and their colour is saved for Brighten.
    if (action_ == "RiseUp") {
        transform.SetPos(sunkPosition_);
        transform.SetScale(SD::Vec3());
        looks::GeometryColor(owner, &savedColor_);
    } else if (action_ == "FadeWaterfallIn") {
        looks::SetGeometryAlpha(owner, 0.0f);
    } else if (action_ == "FadeLightIn") {
        looks::LightColor(owner, &savedColor_);
        looks::SetLightColor(owner, SD::Vec4(0, 0, 0, 0));
    } else {
        transform.SetScale(SD::Vec3());
        looks::GeometryColor(owner, &savedColor_);
    }
    // Keeps the collider matching the shrunk or moved transform, so a hidden object collides where
    // it looks.
    SyncCollider();
}

void SpawnLogic::Restart() {
    started_ = 0;
    delay_ = initialDelay_;
    Hide();
    // Whatever the previous play left queued gives way to the action from its beginning.
    queue_.RemoveGroup(kLane);
    if (action_.Length() > 0) Queue(action_.c_str());
}

void SpawnLogic::VUpdate(float dt) {
    // Nothing advances in the developer pause, including the delay countdown and the
    // interpolator's use.
    if (SD::GetCurrentPlayState() == SD::kPlayStateDevPause) return;
    frameTime_ = dt;
    queue_.Run(selfArgs_);
}

void SpawnLogic::VOnAwake() {
    if (GetPlayState() == SD::kPlayStateDevPause) RestoreScaleAndOrientation();
}

SD::Vec3 SpawnLogic::GetRestingPosition() {
    // The top of the rise: the sunk point plus the depth Hide or the pause took off.
    if (action_ == "RiseUp") return sunkPosition_ + SD::Vec3(0.0f, sinkDepth_, 0.0f);
    return GetOwner() ? GetOwner()->GetTransform().GetLocalPos() : SD::Vec3();
}

void SpawnLogic::OnPlayStateChange(SD::IMessage* message) {
    auto* change = static_cast<SD::ChangeActiveState*>(message);
    SD::GameObject* owner = GetOwner();
    // A negative new state is ignored.
    if (!owner || change->newState < 0) return;
    SD::Transform& transform = owner->GetTransform();
    if (change->newState == SD::kPlayStatePlay || change->newState == SD::kPlayStatePause) {
        // Leaving the pause takes the edited scale, orientation and light colour as the look to
        // reveal.
        if (change->oldState == SD::kPlayStateDevPause) {
            savedScale_ = transform.GetScale();
            savedOrientation_ = transform.GetOrient();
            if (action_ == "FadeLightIn") looks::LightColor(owner, &savedColor_);
            // Where the object was left in the pause is where it rises to.
            if (action_ == "RiseUp" && !started_)
                sunkPosition_ = transform.GetLocalPos() - SD::Vec3(0.0f, sinkDepth_, 0.0f);
        }
        // A behaviour already under way keeps its current look; only an unstarted object is hidden
        // again.
        if (started_) return;
        transform.SetScale(SD::Vec3());
        if (action_ == "RiseUp") {
            transform.SetPos(sunkPosition_);
        } else if (action_ == "FadeWaterfallIn") {
            looks::SetGeometryAlpha(owner, 0.0f);
        } else if (action_ == "FadeLightIn") {
            looks::SetLightColor(owner, SD::Vec4(0, 0, 0, 0));
        }
    } else if (change->newState == SD::kPlayStateDevPause) {
        // Entering the pause shows the object fully revealed at rest, whatever its progress.
        RestoreScaleAndOrientation();
        if (action_ == "RiseUp") {
            transform.SetPos(sunkPosition_ + SD::Vec3(0.0f, sinkDepth_, 0.0f));
        } else if (action_ == "FadeWaterfallIn") {
            looks::SetGeometryAlpha(owner, 1.0f);
        } else if (action_ == "FadeLightIn") {
            looks::SetLightColor(owner, savedColor_);
        }
    }
}

// Counts the delay down by the last frame time. With delay 0.5 and dt 0.2 it returns true for
// three frames (0.5, 0.3, 0.1, then -0.1) and false on the fourth.
bool SpawnLogic::Waiting() {
    if (delay_ <= 0.0f) return false;
    delay_ -= frameTime_;
    return true;
}

bool SpawnLogic::BeginAfterDelay(bool restoreLook) {
    // Once started, later frames skip the delay and do not restart the interpolator.
    if (started_) return true;
    if (Waiting()) return false;
    started_ = 1;
    if (restoreLook) RestoreScaleAndOrientation();
    interpolator_.Restart(duration_);
    return true;
}

void SpawnLogic::RestoreScaleAndOrientation() {
    if (!GetOwner()) return;
    SD::Transform& transform = GetOwner()->GetTransform();
    transform.SetScale(savedScale_);
    transform.SetOrient(savedOrientation_);
}

void SpawnLogic::Brighten(float t) {
    // The colour starts at twice the saved colour (factor 2 at t = 0, 1.5 at t = 0.25) and is back
    // to the saved colour from halfway on; alpha is unchanged.
    const float factor = std::max(1.0f, 2.0f * (1.0f - t));
    looks::SetGeometryColor(
        GetOwner(), SD::Vec4(savedColor_.x * factor, savedColor_.y * factor, savedColor_.z * factor, savedColor_.w));
}

void SpawnLogic::SyncCollider() {
    SD::GameObject* owner = GetOwner();
    auto* collider =
        owner ? static_cast<Gedankenexperiment::Collider*>(owner->GetComponent(SD::CID_Collider)) : nullptr;
    if (collider) collider->SyncFromTransform();
}

void SpawnLogic::ScaleIn() {
    // Without an owner the behaviour finishes at once so the lane does not stall.
    if (!GetOwner()) return queue_.Finish();
    SD::Transform& transform = GetOwner()->GetTransform();
    if (!BeginAfterDelay(false)) return;
    if (interpolator_.IsComplete()) {
        transform.SetScale(savedScale_);
        return queue_.Finish();
    }
    const float t = interpolator_.GetFraction();
    transform.SetScale(Scaled(savedScale_, t));
    Brighten(t);
}

void SpawnLogic::ScaleRotateIn() {
    if (!GetOwner()) return queue_.Finish();
    SD::Transform& transform = GetOwner()->GetTransform();
    if (!BeginAfterDelay(false)) return;
    if (interpolator_.IsComplete()) {
        RestoreScaleAndOrientation();
        return queue_.Finish();
    }
    const float t = interpolator_.GetFraction();
    transform.SetScale(Scaled(savedScale_, t));
    SD::Mtx33 turned = savedOrientation_;
    // Every matrix entry is multiplied by t, so the orientation grows from a zero matrix to the
    // saved one as the scale does.
    for (float& entry : turned.m) entry *= t;
    transform.SetOrient(turned);
    Brighten(t);
}

void SpawnLogic::RiseUp() {
    if (!GetOwner()) return queue_.Finish();
    SD::Transform& transform = GetOwner()->GetTransform();
    if (!started_) {
        if (Waiting()) return;
        started_ = 1;
        RestoreScaleAndOrientation();
        // riseOffset_ is the total already applied; each frame moves only by the difference, so
        // the total displacement equals the current rise.
        riseOffset_ = 0.0f;
        interpolator_.Start(0.0f, sinkDepth_, duration_);
    }
    // The floor keeps log finite at fraction 0.
    const float u = std::max(interpolator_.GetFraction(), 0.0001f);
    // The log curve rises fast and then slows: rise is 0 at fraction e^-4 (about 0.018), 0.83 of
    // the depth at 0.5, and exactly the depth at 1, which puts the object back at its resting
    // height. Below about 0.018 the rise is negative, and at the floor it is about -1.3 times the
    // depth.
    const float rise = (std::log(u) + 4.0f) * 0.25f * sinkDepth_;
    transform.SetPosY(transform.GetLocalPos().y + rise - riseOffset_);
    riseOffset_ = rise;
    Brighten(interpolator_.GetFraction());
    SyncCollider();
    if (interpolator_.IsComplete()) queue_.Finish();
}

void SpawnLogic::FadeLightIn() {
    if (!GetOwner()) return queue_.Finish();
    if (!BeginAfterDelay(true)) return;
    const float t = interpolator_.GetFraction();
    looks::SetLightColor(GetOwner(),
                         SD::Vec4(savedColor_.x * t, savedColor_.y * t, savedColor_.z * t, savedColor_.w * t));
    if (interpolator_.IsComplete()) queue_.Finish();
}

void SpawnLogic::FadeWaterfallIn() {
    if (!GetOwner()) return queue_.Finish();
    if (!BeginAfterDelay(true)) return;
    looks::SetGeometryAlpha(GetOwner(), interpolator_.GetFraction());
    if (interpolator_.IsComplete()) queue_.Finish();
}

void SpawnLogic::Twirl() {
    if (!GetOwner()) return queue_.Finish();
    if (!started_) {
        started_ = 1;
        RestoreScaleAndOrientation();
        // A duration from 2 to 6 seconds and a direction with each component within ±0.5, picked
        // once per play.
        twirlDuration_ = static_cast<float>(2.0 + std::fmod(SD::RandomRaw(), 4.0));
        interpolator_.Restart(twirlDuration_);
        const float x = static_cast<float>(std::fmod(SD::RandomRaw(), 1.0) - 0.5);
        const float y = static_cast<float>(std::fmod(SD::RandomRaw(), 1.0) - 0.5);
        const float z = static_cast<float>(std::fmod(SD::RandomRaw(), 1.0) - 0.5);
        twirlDirection_ = SD::Vec3(x, y, z);
    }
    // The push is applied every frame until the duration ends, and only if the object has a body.
    if (auto* body = static_cast<Gedankenexperiment::Body*>(GetOwner()->GetComponent(SD::CID_Body)))
        body->AddForce(10.0f * twirlDirection_.x, 10.0f * twirlDirection_.y, 10.0f * twirlDirection_.z);
    if (interpolator_.IsComplete()) queue_.Finish();
}

void SpawnLogic::FadeIn() {
    if (!GetOwner()) return queue_.Finish();
    if (!started_) {
        started_ = 1;
        RestoreScaleAndOrientation();
        interpolator_.Start(0.0f, 1.0f, duration_);
        waitFrom_ = SD::Core::GetWorldTime();
    }
    // Opacity is 1.5 times the fraction: it reaches 1 at two thirds of the duration and 1.5 at the
    // end.
    SetSpriteOpacity(GetOwner(), interpolator_.GetFraction() * 1.5f);
    if (!interpolator_.IsComplete()) return;
    // WaitOnScreen is queued behind this behaviour, and started_ is cleared so FadeOut starts its
    // own interpolation.
    Queue("WaitOnScreen");
    started_ = 0;
    queue_.Finish();
}

void SpawnLogic::WaitOnScreen() {
    // Counted from when FadeIn began, so the fade-in time is part of the on-screen seconds.
    if (SD::Core::GetWorldTime() - waitFrom_ <= kOnScreenSeconds) return;
    Queue("FadeOut");
    queue_.Finish();
}

void SpawnLogic::FadeOut() {
    if (!GetOwner()) return queue_.Finish();
    if (!started_) {
        started_ = 1;
        interpolator_.Start(1.0f, 0.0f, duration_);
        waitFrom_ = SD::Core::GetWorldTime();
    }
    // Runs the fade from 1.5 down to 0, using the interpolated value rather than the fraction.
    SetSpriteOpacity(GetOwner(), interpolator_.GetValue() * 1.5f);
    if (!interpolator_.IsComplete()) return;
    started_ = 0;
    queue_.Finish();
}

void SpawnLogic::RegisterFunctions() {
    // Delay, duration, action name and sink depth are exposed to the reflection system as getter
    // and setter pairs.
    RTTI_GETTER(&SpawnLogic::GetDelay);
    RTTI_SETTER(&SpawnLogic::SetDelay);
    RTTI_GETTER(&SpawnLogic::GetDuration);
    RTTI_SETTER(&SpawnLogic::SetDuration);
    RTTI_GETTER(&SpawnLogic::GetActionName);
    RTTI_SETTER(&SpawnLogic::SetActionName);
    RTTI_GETTER(&SpawnLogic::GetSinkDepth);
    RTTI_SETTER(&SpawnLogic::SetSinkDepth);
}

}  // namespace QV
