/*
 * Makes a game object a sound emitter as a component, through the shared sound system.
 * Registration adds it to the phantom list and feeds its emitter, whose positioned flag follows
 * is3D_. Initialisation registers the owner with the sound engine and may post the event. The
 * destructor undoes all this only while a sound system still exists.
 */
#include "sound/system/Phantom.h"

#include "core/Logger.h"
#include "engine/DataFileScope.h"
#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "sound/engine/SxSoundEngine.h"

namespace SD {

// Takes the owner afresh instead of keeping what VInitialize stored, so whichever object owns the
// phantom now is the one stopped and unregistered.
Phantom::~Phantom() {
    eventName_.clear();
    soundObject_ = GetOwner();
    // The sound system may already be gone at the end of a run: nothing is left to stop then.
    GhostEngine_* ghost = GhostEngine_::Existing();
    if (!ghost) return;
    ghost->RemoveEmitter(&emitter_);
    ghost->RemovePhantom(this);
    if (!soundObject_) return;
    // Stopping comes before unregistering, while the ID still names a registered object;
    // UnregisterSoundObject then also forgets the ID.
    SX::SoundEngine::StopAll(ghost->SoundObjectID(soundObject_));
    ghost->UnregisterSoundObject(soundObject_);
}

SX::SxGameObjectID Phantom::SoundID() const {
    GhostEngine_* ghost = GhostEngine_::Existing();
    if (!GetOwner() || !ghost) return kDefaultSoundObject;
    return ghost->SoundObjectID(GetOwner());
}

void Phantom::VSerialize(IStream& stream, int version) {
    // Data of version 2 fills the event name that is posted; data of any other version is read
    // into legacyEventName_ instead.
    stream.Serialize(version == 2 ? eventName_ : legacyEventName_, "Event Name", "String");
    stream.Serialize(is3D_, "Is 3D?", "Boolean");
    stream.Serialize(beginPlaying_, "Begin Playing?", "Boolean");
    // A freshly read phantom counts as playing exactly when it is set to begin playing.
    playing_ = beginPlaying_;
    VSerializeExtra(stream, version);
}

void Phantom::VInitialize(bool) {
    soundObject_ = GetOwner();
    GhostEngine_& ghost = GhostEngine_::GetInstance();
    ghost.RegisterSoundObject(soundObject_);
    if (!eventName_.empty() && beginPlaying_) Post();
    const SX::SxGameObjectID id = SoundID();
    // A 2D phantom is placed once, where its owner is now; a 3D one is moved every frame through
    // its emitter.
    if (!is3D_ && soundObject_) {
        const Vec3& at = soundObject_->GetTransform().GetPos();
        const Vec3 front = soundObject_->GetTransform().GetDir();
        SX::SxSoundPosition where;
        where.position = {at.x, at.y, at.z};
        where.orientation = {front.x, front.y, front.z};
        SX::SoundEngine::SetPosition(id, where, 0);
    }
    SX::SoundEngine::SetActiveListeners(id, 1);
    VAfterInitialize();
}

SX::SxPlayingID Phantom::Post() {
    GhostEngine_& ghost = GhostEngine_::GetInstance();
    Manager* manager = ghost.GetManager();
    // Without a Manager the event goes straight to the engine, is not remembered for stopping and
    // gets no warning.
    if (!manager) return SX::SoundEngine::PostEvent(eventName_.c_str(), SoundID());
    const SX::SxPlayingID id = manager->PostEvent(eventName_.c_str(), SoundID());
    // With the sound running, an event that plays nothing is one no loaded bank holds.
    if (id == 0 && manager->Started() && ghost.FirstUnplayedEvent(eventName_))
        SD_WARNING(Debug::kLogData, "Phantom of %s: \"Event Name\" %s is in no loaded bank; nothing is played",
                   DescribeOwner(*this).c_str(), eventName_.c_str());
    return id;
}

void Phantom::Play() {
    if (!eventName_.empty()) Post();
    playing_ = true;
}

void Phantom::Stop() {
    if (GetOwner() && GhostEngine_::Existing()) SX::SoundEngine::StopAll(SoundID());
    playing_ = false;
}

void Phantom::Finish(const char* event) {
    GhostEngine_* ghost = GhostEngine_::Existing();
    Manager* manager = ghost ? ghost->GetManager() : nullptr;
    // Without an owner, a Manager or an event nothing is posted, yet the phantom still counts as
    // not playing.
    if (GetOwner() && manager && event) manager->PostEvent(event, SoundID());
    playing_ = false;
}

void Phantom::VRegister() {
    GhostEngine_& ghost = GhostEngine_::GetInstance();
    ghost.AddPhantom(this);
    emitter_.object = GetOwner();
    emitter_.positioned = is3D_;
    ghost.AddEmitter(&emitter_);
}

void Phantom::VUnregister() {
    // Uses GetInstance, so unlike the destructor it makes a sound system when none exists yet.
    GhostEngine_& ghost = GhostEngine_::GetInstance();
    ghost.RemovePhantom(this);
    ghost.RemoveEmitter(&emitter_);
}

void Phantom::RegisterFunctions() {
    RTTI_GETTER(&Phantom::Get3D);
    RTTI_SETTER(&Phantom::Set3D);
    RTTI_GETTER(&Phantom::GetBegin);
    RTTI_SETTER(&Phantom::SetBegin);
    RTTI_GETTER(&Phantom::GetEventName);
    RTTI_SETTER(&Phantom::SetEventName);
}

}  // namespace SD
