/*
 * Drives the game's sound from the world. Init makes the music object, starts the looping beds,
 * starts the music with beat and sync callbacks aimed at this object, and sends the start states
 * and volume; Term detaches narration and music and cancels those callbacks. Each Update plays
 * beats flagged by the callbacks, smooths rain and season toward their targets, sends the player's
 * height, speed, distance and surface, and marks season turns. It also remembers zone and
 * obstruction sends per object so only changes reach the engine, and moves the listener to the
 * active camera or the player.
 */
#include "game/systems/GameSoundLogic.h"

#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "game/cameras/WorldCameras.h"
#include "game/player/PlayerLogic.h"
#include "game/systems/SurfaceBelow.h"
#include "game/world/AudioLogic.h"
#include "game/world/SoundZones.h"
#include "game/world/WorldCentre.h"
#include "game/world/WorldLogic.h"
#include "physics/Body.h"
#include "physics/Collider.h"
#include "sound/engine/SxSoundEngine.h"
#include "sound/system/GhostEngine.h"
#include "sound/system/SoundManager.h"

namespace QV {

// Parameters and states go to the member engine_ here; the other constructor sends them to the
// given sink, which must outlive this object.
GameSoundLogic::GameSoundLogic() : sink_(engine_) {}

GameSoundLogic::GameSoundLogic(SoundSink& sink) : sink_(sink) {}

GameSoundLogic::~GameSoundLogic() { Term(); }

void GameSoundLogic::Init() {
    // The music object is made only while none exists, so a second Init keeps the first one.
    if (SD::Factory_* factory = SD::Factory_::GetInstance(); factory && !music_) {
        music_ = factory->NewGameObject();
        if (music_) {
            music_->Initialize(false);
            music_->NameObject("Interactive Music");
            if (SD::GhostEngine_* ghost = SD::GhostEngine_::Existing()) ghost->RegisterSoundObject(music_);
        }
    }
    // Emptied so a new run hears its first surface and season afresh and resends every object's
    // zone state.
    beat_ = syncEntry_ = false;
    inZone_.clear();
    obstructed_.clear();
    seasonHeard_.reset();
    surface_.reset();
    AudioLogic_::PostEvent("Play_Player_Wind", nullptr);
    AudioLogic_::PostEvent("Play_Surface", nullptr);
    AudioLogic_::PostEvent("Play_Epic_Strings", nullptr);
    AudioLogic_::PostEvent("Play_Flock", nullptr);
    SD::GhostEngine_* ghost = SD::GhostEngine_::Existing();
    if (SD::Manager* manager = ghost ? ghost->GetManager() : nullptr) {
        // The callbacks carry this object as their cookie, which OnMusicCallback reads back.
        manager->PostEvent("Play_Spring", music_ ? ghost->SoundObjectID(music_) : SD::kDefaultSoundObject,
                           kMusicCallbacks, &GameSoundLogic::OnMusicCallback, this);
        // Marks that Term has callbacks to cancel.
        callbacksQueued_ = true;
    }
    AudioLogic_& audio = AudioLogic_::GetInstance();
    audio.SetMusicObject(music_);
    // The narration speaks on the global object, where the player's sounds are.
    audio.GetNarration().Open(SD::kDefaultSoundObject);
    audio.ApplyStartStates(sink_);
    // The sound starts with the master volume held now; later sends are its changes, so a fade
    // of the parameter set meanwhile runs its course.
    SendVolume(audio.GetGlobalVolume());
    if (ghost) ghost->SetDistanceParameter(kEngineDistanceParameter);
}

void GameSoundLogic::SendVolume(float volume) {
    sink_.SetParameter(kVolumeParameter, volume, SX::SxAllGameObjects);
    // Remembered so Update resends the volume only when it changes.
    sentVolume_ = volume;
}

void GameSoundLogic::Term() {
    if (AudioLogic_* audio = AudioLogic_::Existing()) {
        audio->GetNarration().Close();
        audio->SetMusicObject(nullptr);
    }
    // A callback still queued for this object must not arrive after it is gone.
    if (callbacksQueued_) SX::SoundEngine::CancelEventCallbackCookie(this);
    callbacksQueued_ = false;
}

void GameSoundLogic::OnMusicCallback(SX::SxCallbackType type, SX::SxCallbackInfo* info) {
    // A callback with no info or no cookie is ignored.
    auto* self = info ? static_cast<GameSoundLogic*>(info->pCookie) : nullptr;
    if (!self) return;
    if (type == kBeat) self->beat_ = true;
    if (type == kSyncEntry) self->syncEntry_ = true;
}

// Every object is recorded in sends whether or not it changed. The engine is told only for an
// object that is new or whose state flipped: one inside last frame and inside now sends nothing,
// while one never seen sends even when outside, with zero environments.
void GameSoundLogic::SendZone(SX::SxGameObjectID object, bool inside, ZoneSends& sends) const {
    sends[object] = inside;
    const auto found = inZone_.find(object);
    if (found != inZone_.end() && found->second == inside) return;
    const SX::SxEnvironmentValue send{SX::SoundEngine::GetIDFromString(kZoneEnvironment), 1.0f};
    SX::SoundEngine::SetGameObjectEnvironmentsValues(object, &send, inside ? 1 : 0);
}

void GameSoundLogic::SendZones(SD::GameObject* player) {
    // Kept for the objects there are now only, so emitters that went are forgotten.
    ZoneSends sends;
    bool playerInside = false;
    if (player) {
        auto* collider = static_cast<Gedankenexperiment::Collider*>(player->GetComponent(SD::CID_Collider));
        // The player counts as inside with its collider's radius; emitters below are tested as
        // points.
        playerInside = InSoundZone(player->GetTransform().GetLocalPos(), collider ? collider->GetRadius() : 0.0f);
    }
    SendZone(SD::kDefaultSoundObject, playerInside, sends);
    if (SD::GhostEngine_* ghost = SD::GhostEngine_::Existing())
        for (const SD::SoundEmitter* emitter : ghost->Emitters())
            if (emitter->object)
                SendZone(ghost->SoundObjectID(emitter->object),
                         InSoundZone(emitter->object->GetTransform().GetPos(), 0.0f), sends);
    // Objects absent this frame drop out of the memory.
    inZone_.swap(sends);
}

void GameSoundLogic::Update(float) {
    AudioLogic_& audio = AudioLogic_::GetInstance();
    // exchange clears each flag as it is read, so several beats arriving within one frame play
    // once.
    if (beat_.exchange(false)) audio.PlayBeat();
    if (syncEntry_.exchange(false)) audio.PlaySyncEntry();
    audio.FollowSeason(sink_);
    if (audio.GetGlobalVolume() != sentVolume_) SendVolume(audio.GetGlobalVolume());

    SD::GameObject* player = FindPlayer();
    if (player) {
        const SD::Vec3& position = player->GetTransform().GetLocalPos();
        // Height in tenths of a thousand: y = 400 gives h = 1, and the height fade sends 1 - 0.2 =
        // 0.8.
        const float h = position.y * 0.0025f;
        // Moves 5% of the way to the target each frame: from 0 toward 1, it is 0.05 after one
        // frame and 0.0975 after two.
        rainLevel_ = 0.95f * rainLevel_ + 0.05f * audio.GetRainTarget();
        sink_.SetParameter(kRainParameter, rainLevel_, SX::SxAllGameObjects);
        seasonLevel_ = 0.96f * seasonLevel_ + 0.04f * audio.GetSeasonTarget();
        sink_.SetParameter(kSeasonParameter, seasonLevel_, SX::SxAllGameObjects);
        sink_.SetParameter(kHeightParameterA, h, SD::kDefaultSoundObject);
        sink_.SetParameter(kHeightParameterB, h, SD::kDefaultSoundObject);
        sink_.SetParameter(kHeightFadeParameter, 1.0f - 0.2f * h, SD::kDefaultSoundObject);
        if (auto* logic = static_cast<PlayerLogic*>(player->GetComponent(SD::CID_Player))) {
            auto* body = static_cast<Gedankenexperiment::Body*>(player->GetComponent(SD::CID_Body));
            const float speed = body ? body->GetVelocity().Length() : 0.0f;
            // 150 at the forward speed, which the vehicle never reaches: it cruises at a fifth of
            // it, 30, where the sound's curves of the speed reach their cruising values. A vehicle
            // with no forward speed sends no speed rather than dividing by zero.
            const float forward = logic->GetForwardSpeed();
            sink_.SetParameter(kSpeedParameter, forward != 0.0f ? speed / forward * 150.0f : 0.0f,
                               SX::SxAllGameObjects);
        }
        // The distance from the world's centre, sent for every object.
        sink_.SetParameter(kDistanceParameter, (position - kWorldCentre).Length(), SX::SxAllGameObjects);
        HearTheSurface(position);
    }
    HearSeasonTurns(player != nullptr);
    SendZones(player);
    HearFromTheView();
    HideBehindTheGround();
}

void GameSoundLogic::HearTheSurface(const SD::Vec3& position) {
    const std::optional<Surface> under = SurfaceBelow(position);
    // Where no surface is found the last one stays; the same surface is not sent again.
    if (!under || under == surface_) return;
    surface_ = under;
    SX::SoundEngine::SetSwitch(kSurfaceGroup, SurfaceSwitch(*under), SD::kDefaultSoundObject);
}

void GameSoundLogic::HearSeasonTurns(bool inFlight) {
    const SD::SoundSeason season = SD::WorldSeason::Get().GetSoundSeason();
    if (season == seasonHeard_) return;
    // The menu's and the world's first season come without a turn.
    if (seasonHeard_ && inFlight) AudioLogic_::PostEvent("Play_Season_Turn", nullptr);
    seasonHeard_ = season;
}

void GameSoundLogic::HideBehindTheGround() {
    SD::GhostEngine_* ghost = SD::GhostEngine_::Existing();
    // With no active camera, obstruction is measured from the player.
    SD::GameObject* view = cameras::ActiveCameraObject();
    if (!view) view = FindPlayer();
    // Kept for the emitters there are now only, so those that went are forgotten.
    std::unordered_map<SX::SxGameObjectID, Obstruction> now;
    if (ghost && view)
        for (const SD::SoundEmitter* emitter : ghost->Emitters()) {
            // Emitters without a position are skipped and are not kept in the memory.
            if (!emitter->object || !emitter->positioned) continue;
            const SX::SxGameObjectID object = ghost->SoundObjectID(emitter->object);
            const Obstruction hidden =
                ObstructionBetween(view->GetTransform().GetPos(), emitter->object->GetTransform().GetPos());
            now[object] = hidden;
            const auto found = obstructed_.find(object);
            // A known emitter is sent only when its obstruction changed; a new one only when it
            // differs from the zero value.
            if (found != obstructed_.end() ? found->second == hidden : hidden == Obstruction{}) continue;
            SX::SoundEngine::SetObjectObstructionAndOcclusion(object, 0, hidden.obstruction, hidden.occlusion);
        }
    obstructed_.swap(now);
}

void GameSoundLogic::HearFromTheView() {
    SD::GhostEngine_* ghost = SD::GhostEngine_::Existing();
    SD::Manager* manager = ghost ? ghost->GetManager() : nullptr;
    if (!manager) return;
    SD::GameObject* view = cameras::ActiveCameraObject();
    if (!view) view = FindPlayer();
    // The listener is moved only when the view object differs from the current one.
    if (view && manager->GetListener().get() != view) manager->SetListener(view->GetHandle());
}

}  // namespace QV
