#pragma once
// The game's part of the engine's sound system: starts the interactive music and the ambient
// beds, plays the season the season system holds, turns the player's height, speed and distance
// into game parameters every frame, eases the rain and season levels, sets the switch of what the
// vehicle flies over, hides the sounds behind the ground between them and the view, plays a
// season's turn when the season moves on in flight, and plays the phantoms waiting for the music.
// The music's callback arrives on the sound engine's thread and only marks that a beat or a sync
// entry came; the next update, on the main thread, plays what waits for it.
#include <atomic>
#include <optional>
#include <unordered_map>

#include "core/Season.h"
#include "platform/TestProbe.h"
#include "sound/engine/base/SxTypes.h"
#include "sound/engine/playing/SxCallbackTypes.h"
#include "game/systems/EngineSoundSink.h"
#include "game/systems/SoundObstruction.h"
#include "game/systems/SurfaceBelow.h"
#include "sound/system/IGhostSubsystem.h"

namespace SD {
class GameObject;
}

namespace QV {

class GameSoundLogic : public SD::IGhostSubsystem {
public:
    // End of event, beat, bar, sync entry and sync exit.
    static constexpr uint32_t kMusicCallbacks = 0x0F01;
    static constexpr uint32_t kBeat = 0x0100;
    static constexpr uint32_t kSyncEntry = 0x0400;
    static constexpr uint32_t kRainParameter = 0x79CBDEDF;
    static constexpr uint32_t kSeasonParameter = 0xCAE96066;
    static constexpr uint32_t kHeightParameterA = 0xDE22FEA3;
    static constexpr uint32_t kHeightParameterB = 0x00D7E2D7;
    static constexpr uint32_t kHeightFadeParameter = 0x15691F73;
    static constexpr uint32_t kSpeedParameter = 0x26341EDE;
    static constexpr uint32_t kDistanceParameter = 0x637D0C70;
    static constexpr uint32_t kEngineDistanceParameter = 0x2A2FAD34;
    // "GlobalVolume", on all objects: the player's master volume, which the master bus follows.
    static constexpr uint32_t kVolumeParameter = 0xF2A68812;
    // The switch group of what the vehicle flies over (switches "Sea", "Grass", "Snow").
    static constexpr const char* kSurfaceGroup = "Surface";
    // The environment that the sounds made inside the world's sound zones send to.
    static constexpr const char* kZoneEnvironment = "Zone_Reverb";

    // The game's: states and parameters go to the sound engine.
    GameSoundLogic();
    // They go to the sink, which outlives this.
    explicit GameSoundLogic(SoundSink& sink);
    GameSoundLogic(const GameSoundLogic&) = delete;
    GameSoundLogic& operator=(const GameSoundLogic&) = delete;
    ~GameSoundLogic() override;
    const char* GetName() const override { return "AudioLogic"; }
    void Init() override;
    // Stops the music's callbacks from reaching this object.
    void Term() override;
    void Update(float dt) override;

    // The music's callback (sound engine thread): marks beats and sync entries only.
    static void OnMusicCallback(SX::SxCallbackType type, SX::SxCallbackInfo* info);

private:
    friend struct platform::TestProbe<GameSoundLogic>;

    // The player's sounds (on the global object) and every emitter send to the zones' reverb
    // while inside a zone; a send is set when it changes.
    void SendZones(SD::GameObject* player);
    // The world is heard from where it is seen: the listener is the active camera's object, the
    // vehicle's while no camera is active, so a sound on the left of the view plays on the left.
    void HearFromTheView();
    // Each positioned emitter is obstructed and occluded by the ground between it and the view;
    // a value is sent when it changes.
    void HideBehindTheGround();
    // The loop of what the vehicle flies over plays with the player's sounds on the global
    // object; its switch is set there whenever the ground under the vehicle changes (kept while
    // nothing is within reach).
    void HearTheSurface(const SD::Vec3& position);
    // A change of the season's state while the vehicle flies posts the season's turn.
    void HearSeasonTurns(bool inFlight);
    void SendVolume(float volume);
    using ZoneSends = std::unordered_map<SX::SxGameObjectID, bool>;
    void SendZone(SX::SxGameObjectID object, bool inside, ZoneSends& sends) const;

    EngineSoundSink engine_;
    SoundSink& sink_;
    float sentVolume_ = 0.0f;  // the master volume the sound was handed last
    SD::GameObject* music_ = nullptr;
    float rainLevel_ = 0.0f;
    float seasonLevel_ = 0.0f;
    std::atomic<bool> beat_{false};
    std::atomic<bool> syncEntry_{false};
    bool callbacksQueued_ = false;
    ZoneSends inZone_;
    std::unordered_map<SX::SxGameObjectID, Obstruction> obstructed_;
    std::optional<SD::SoundSeason> seasonHeard_;  // the sound's season the last update saw
    std::optional<Surface> surface_;
};

}  // namespace QV
