/*
 * Three one-shot triggers share one shape: each frame they check the player's distance and, once
 * near, act and set a flag that stops them until they are initialized again. The spawn trigger
 * also waits until armed, and the camera trigger waits until its group is active. The HUD trigger
 * queues its object for narration in the play world and finishes only once its named HUD object
 * can no longer be found. PlayNarration maps a story step onto the narration lines and their text
 * objects.
 */
#include "game/components/ProximityTriggers.h"

#include <cmath>

#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "engine/Transform.h"
#include "game/cameras/WorldCameras.h"
#include "game/components/HudFade.h"
#include "game/components/QuorvPhantom.h"
#include "game/components/SpawnLogic.h"
#include "game/components/Spawner.h"
#include "game/world/PlayWorld.h"
#include "game/world/AudioLogic.h"
#include "game/world/WorldLogic.h"
#include "sound/system/Phantom.h"

namespace QV {
namespace {

// The text object of each stage's line, which fades in as the line is spoken.
constexpr const char* kNarrationText[HudFadeTrigger::kNarrationSteps] = {
    "Narr_1", "Narr_2", "Narr_3", "Narr_4", "Narr_5", "Narr_6", "Narr_7", "Narr_8", "Narr_9",
};

}  // namespace

void HackProximitySpawn::VInitialize(bool) {
    armed_ = 0;
    done_ = false;
}

void HackProximitySpawn::VSerialize(SD::IStream& stream, int) {
    stream.Serialize(radius_, "Proximity Radius", "Float");
}

void HackProximitySpawn::VUpdate(float) {
    SD::GameObject* owner = GetOwner();
    // Fires only after Arm and only once; done_ is set after all the parts below are started, each
    // of which is optional on the object.
    if (armed_ != 1 || done_ || !owner || !Near(owner, FindPlayer(), radius_)) return;
    if (SD::Component* spawn = owner->GetComponent(SD::CID_SpawnLogic)) spawn->Awake();
    if (auto* spawner = static_cast<Spawner*>(owner->GetComponent(SD::CID_Spawner))) spawner->SetSpawn_state(true);
    auto* phantom = static_cast<SD::Phantom*>(owner->GetComponent(SD::CID_Phantom));
    // The phantom and the music are started only if not already playing or played, so an earlier
    // start is not restarted.
    if (phantom && !phantom->IsPlaying()) phantom->Play();
    auto* music = static_cast<QuorvPhantom*>(owner->GetComponent(SD::CID_QuorvPhantom));
    if (music && !music->SoundPlayed()) music->PlaySound();
    done_ = true;
}

void HackProximitySpawn::RegisterFunctions() {
    RTTI_GETTER(&HackProximitySpawn::GetProximity);
    RTTI_SETTER(&HackProximitySpawn::SetProximity);
}

void CameraTransitionTrigger::VSerialize(SD::IStream& stream, int) {
    stream.Serialize(radius_, "Trans Radius", "Float");
}

void CameraTransitionTrigger::VUpdate(float) {
    SD::GameObject* owner = GetOwner();
    if (!owner) return;
    if (GroupInactive(owner)) return;
    if (fired_ || !Near(owner, FindPlayer(), radius_)) return;
    SD::GameObject* camera = FindPlayerCam();
    // Without a player camera the trigger stays unfired and tries again next frame.
    if (!camera) return;
    cameras::SetFollowTarget(camera, owner);
    fired_ = true;
}

void CameraTransitionTrigger::RegisterFunctions() {
    RTTI_GETTER(&CameraTransitionTrigger::GetTransRadius);
    RTTI_SETTER(&CameraTransitionTrigger::SetTransRadius);
}

void HudFadeTrigger::VInitialize(bool) {
    for (bool& narrated : narrated_) narrated = false;
    done_ = false;
    queued_ = false;
}

void HudFadeTrigger::VSerialize(SD::IStream& stream, int) {
    stream.Serialize(distance_, "Distance To Trigger", "Float");
    stream.Serialize(hudName_, "Hud Name", "String");
}

void HudFadeTrigger::VUpdate(float) {
    SD::GameObject* owner = GetOwner();
    if (done_ || !owner) return;
    SD::GameObject* player = FindPlayer();
    // The queue of narration lines is the world state's; elsewhere there is none to join.
    PlayWorld* world = PlayWorld::Current();
    if (player && !queued_ &&
        std::sqrt((owner->GetTransform().GetPos() - player->GetTransform().GetPos()).LengthSq()) < distance_) {
        queued_ = true;
        if (world) world->PushNarration(owner->GetHandle());
    }
    // While the HUD object named hudName_ still exists, the trigger waits. With no such object, it
    // finishes on its first update, having queued only if the player was already near.
    if (SD::Factory_::GetGameObjectByName(hudName_.c_str())) return;
    // Only the entry this trigger queued leaves the queue: taking out the front would drop
    // another trigger's line and leave this finished one holding the world.
    if (queued_ && world) world->RemoveNarration(owner->GetHandle());
    done_ = true;
}

void HudFadeTrigger::PlayNarration(int step) {
    const int first = StageNumber(StoryStage::kFirstGroup);
    // Steps outside first to first + kNarrationSteps - 1 are ignored; step first + 2, for
    // instance, uses slot 2 and the text Narr_3.
    if (step < first || step >= first + kNarrationSteps) return;
    // The spoken line plays once per slot, while the text fade starts again on every call.
    if (!narrated_[step - first]) {
        AudioLogic_::GetInstance().Narrate(step);
        narrated_[step - first] = true;
    }
    SD::GameObject* text = SD::Factory_::GetGameObjectByName(kNarrationText[step - first]);
    if (auto* fade = text ? static_cast<HudFade*>(text->GetComponent(SD::CID_HudFade)) : nullptr) fade->Begin();
}

}  // namespace QV
