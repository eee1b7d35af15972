#pragma once
// The game's audio logic: the sound state of the season (the season itself is the season
// system's), the rain and wind levels the world hands to the sound, and the queues of music-sync
// requests and of events for the beat. The states it sets go to the sound sink its caller hands
// it (SoundSink.h).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Season.h"
#include "game/world/Narration.h"
#include "platform/TestProbe.h"

namespace SD {
class GameObject;
}

namespace QV {

class SoundSink;

// A sound that waits for the music (the game's music-aware phantom, components/QuorvPhantom.h):
// queued with the audio logic, it plays at the next sync entry or goes out on the next beat.
class MusicCue {
public:
    virtual void PlaySound() = 0;
    virtual void PostPendingBeat() = 0;

protected:
    ~MusicCue() = default;
};

class AudioLogic_ {
public:
    static constexpr uint32_t kSeasonGroup = 0xA1F25A7F;
    static constexpr uint32_t kFirstSeasonState = 0x4CE3F731;
    static constexpr uint32_t kSecondGroup = 0xA284B748;
    static constexpr uint32_t kSecondGroupState = 0xBABF0E02;

    static AudioLogic_& GetInstance();
    // The instance if there is one, without making one.
    static AudioLogic_* Existing();

    // The sound plays the season the season system holds (core/Season.h): its state is set, and
    // the media of the seasons it may turn to next kept loaded, when that season has changed
    // since the last call. The game's sound part calls it every frame.
    void FollowSeason(SoundSink& sink);

    void SetRainTarget(float target) { rainTarget_ = target; }
    float GetRainTarget() const { return rainTarget_; }
    void SetSeasonTarget(float target) { seasonTarget_ = target; }
    float GetSeasonTarget() const { return seasonTarget_; }
    void SetWindLevel(float level) { windLevel_ = level; }

    // The player's option to fly with the vertical axis inverted.
    void SetInvertY(bool invert) { invertY_ = invert; }
    bool GetInvertY() const { return invertY_; }
    // The master volume, kept within 0..1 (1 at start): the one the HUD's volume slider shows,
    // held here alone. The game's sound part hands it to the sound when the sound starts and
    // whenever it changes (GameSoundLogic::kVolumeParameter).
    void SetGlobalVolume(float volume) { globalVolume_ = std::clamp(volume, 0.0f, 1.0f); }
    float GetGlobalVolume() const { return globalVolume_; }

    // Phantoms waiting for the music: those that play at the next sync entry (once per queueing)
    // and those whose pending sound goes out on the next beat. Main thread only: the music's
    // callback just marks that the moment came, and the game sound logic plays the queues.
    void QueueForSyncEntry(MusicCue* cue) { syncQueue_.push_back(cue); }
    void QueueForBeat(MusicCue* cue) { beatQueue_.push_back(cue); }
    // A phantom that goes away leaves both queues.
    void Unqueue(MusicCue* cue);
    // An event that goes out on an object on the next beat (the vehicle's piano notes): one of
    // a name waits on an object at a time, so notes asked for between two beats sound once.
    void QueueEventForBeat(const char* event, SD::GameObject* object);
    // An object that goes away takes its waiting events with it.
    void UnqueueEvents(SD::GameObject* object);
    void PlaySyncEntry();
    void PlayBeat();

    // The season's state and the second group's state, set when the music starts.
    void ApplyStartStates(SoundSink& sink);

    // Posts a sound event on an object's sound object (the game's global one for null) through
    // the engine's sound system; nothing while it has no sound engine running.
    static void PostEvent(const char* event, SD::GameObject* object);
    static void PostEventID(uint32_t event, SD::GameObject* object);
    // The object the music plays on, which the game's sound part makes (null, the global object,
    // while there is none); an event for the music (one that fires its stingers' triggers) is
    // posted there.
    void SetMusicObject(SD::GameObject* object) { musicObject_ = object; }
    void PostMusicEvent(const char* event) const;
    // The story's narration, which the game's sound part opens and closes with the sound: the
    // line of the stage speaks after the lines asked for before it; false when it has no line or
    // the narration is not open.
    Narration& GetNarration() { return narration_; }
    bool Narrate(int stage) { return narration_.Say(stage); }

private:
    friend struct platform::TestProbe<AudioLogic_>;

    AudioLogic_() = default;
    // The one instance, made by the first GetInstance; it lives as long as the game.
    static std::unique_ptr<AudioLogic_>& Instance();
    // The season's sounds may turn to the next season at any moment: the media of the season set
    // and of the one after it stay loaded, those of the others go.
    void PrepareSeasons(SD::SoundSeason season);

    // The season whose state was set last, so that a season is set once however many frames
    // it lasts; none before the first.
    std::optional<SD::SoundSeason> soundedSeason_;
    // The season states PrepareSeasons keeps loaded.
    std::vector<uint32_t> preparedSeasons_;
    float rainTarget_ = 0.0f;
    float windLevel_ = 0.0f;
    float seasonTarget_ = 0.0f;
    bool invertY_ = false;
    float globalVolume_ = 1.0f;
    std::vector<MusicCue*> syncQueue_;
    std::vector<MusicCue*> beatQueue_;
    std::vector<std::pair<std::string, SD::GameObject*>> beatEvents_;
    SD::GameObject* musicObject_ = nullptr;
    Narration narration_;
};

}  // namespace QV
