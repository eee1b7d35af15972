/*
 * Holds the single audio logic instance, which sets the season state through a sound sink and
 * plays the music-synced queues. PostEvent reaches the sound manager through the running ghost
 * engine each time it is called. FollowSeason sets a season only when it changes and keeps that
 * season's media loaded with the next. The game's sound part calls PlaySyncEntry and PlayBeat on
 * the main thread after the music callback has flagged the moment.
 */
#include "game/world/AudioLogic.h"

#include <algorithm>
#include <memory>

#include "game/world/SoundSink.h"
#include "sound/engine/states/CSxStateMgr.h"
#include "sound/system/GhostEngine.h"
#include "sound/system/SoundManager.h"

namespace QV {

std::unique_ptr<AudioLogic_>& AudioLogic_::Instance() {
    static std::unique_ptr<AudioLogic_> instance;
    return instance;
}

AudioLogic_& AudioLogic_::GetInstance() {
    // The instance is made lazily on first use and never replaced.
    if (!Instance()) Instance().reset(new AudioLogic_());
    return *Instance();
}

AudioLogic_* AudioLogic_::Existing() { return Instance().get(); }

void AudioLogic_::PostEvent(const char* event, SD::GameObject* object) {
    SD::GhostEngine_* ghost = SD::GhostEngine_::Existing();
    SD::Manager* manager = ghost ? ghost->GetManager() : nullptr;
    // A null object posts on the default sound object; a null event or no manager posts nothing.
    if (manager && event) manager->PostEvent(event, object ? ghost->SoundObjectID(object) : SD::kDefaultSoundObject);
}
void AudioLogic_::PostEventID(uint32_t event, SD::GameObject* object) {
    SD::GhostEngine_* ghost = SD::GhostEngine_::Existing();
    SD::Manager* manager = ghost ? ghost->GetManager() : nullptr;
    if (manager) manager->PostEvent(event, object ? ghost->SoundObjectID(object) : SD::kDefaultSoundObject);
}
void AudioLogic_::PostMusicEvent(const char* event) const { PostEvent(event, musicObject_); }

void AudioLogic_::PrepareSeasons(SD::SoundSeason season) {
    SD::GhostEngine_* ghost = SD::GhostEngine_::Existing();
    SD::Manager* manager = ghost ? ghost->GetManager() : nullptr;
    if (!manager) return;
    preparedSeasons_.clear();
    const int first = static_cast<int>(season);
    // Keeps the set season and the one after it, clamped at the last season. Example: season 0
    // keeps states kFirstSeasonState+0 and +1, while the last season keeps only its own.
    for (int s = first; s <= std::min(first + 1, SD::kSoundSeasonCount - 1); ++s)
        preparedSeasons_.push_back(kFirstSeasonState + static_cast<uint32_t>(s));
    manager->KeepPrepared(SX::SxGroupType_State, kSeasonGroup, preparedSeasons_);
}

void AudioLogic_::FollowSeason(SoundSink& sink) {
    const SD::SoundSeason season = SD::WorldSeason::Get().GetSoundSeason();
    // A first call always passes, since an empty optional never equals a season.
    if (soundedSeason_ == season) return;
    soundedSeason_ = season;
    PrepareSeasons(season);
    sink.SetState(kSeasonGroup, kFirstSeasonState + static_cast<uint32_t>(season));
}

void AudioLogic_::Unqueue(MusicCue* cue) {
    // Every copy of the cue is removed from both queues.
    for (std::vector<MusicCue*>* queue : {&syncQueue_, &beatQueue_})
        queue->erase(std::remove(queue->begin(), queue->end(), cue), queue->end());
}

void AudioLogic_::PlaySyncEntry() {
    std::vector<MusicCue*> due;
    // The queue is emptied before playing, so a cue that queues itself again waits for the next
    // sync entry.
    due.swap(syncQueue_);
    for (MusicCue* cue : due) cue->PlaySound();
}

void AudioLogic_::PlayBeat() {
    std::vector<MusicCue*> due;
    due.swap(beatQueue_);
    for (MusicCue* cue : due) cue->PostPendingBeat();
    std::vector<std::pair<std::string, SD::GameObject*>> events;
    events.swap(beatEvents_);
    // Beat events are posted after the cues, and the list is taken first, so events queued while
    // posting wait for the next beat.
    for (const auto& [event, object] : events) PostEvent(event.c_str(), object);
}

void AudioLogic_::QueueEventForBeat(const char* event, SD::GameObject* object) {
    const std::pair<std::string, SD::GameObject*> entry{event, object};
    // The same name on the same object is kept once until the beat.
    if (std::find(beatEvents_.begin(), beatEvents_.end(), entry) == beatEvents_.end()) beatEvents_.push_back(entry);
}

void AudioLogic_::UnqueueEvents(SD::GameObject* object) {
    beatEvents_.erase(std::remove_if(beatEvents_.begin(), beatEvents_.end(),
                                     [object](const auto& entry) { return entry.second == object; }),
                      beatEvents_.end());
}

void AudioLogic_::ApplyStartStates(SoundSink& sink) {
    // The music starts afresh: its season is set whatever was set before.
    soundedSeason_.reset();
    FollowSeason(sink);
    sink.SetState(kSecondGroup, kSecondGroupState);
}

}  // namespace QV
