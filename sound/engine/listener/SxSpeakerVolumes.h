#pragma once
// The speaker volumes of a voice: for each of its input channels, the gain in each output
// speaker, from the listeners and the emitter's positions (or from its pan position when it
// is not positioned). Terms are summed in dB, the loudest listener and position is kept, and
// the result becomes linear once at the end.
#include <cstdint>

#include "sound/engine/base/SxTypes.h"

namespace SX {

class CSxConversionTable;
class CSxRegisteredObj;

// What a voice's attenuation gives: curves over distance (null: none) and the cone.
struct SxAttenuationParams {
    const CSxConversionTable* dryVolume = nullptr;  // dB
    const CSxConversionTable* auxVolume = nullptr;  // dB; the dry curve's value when the same
    const CSxConversionTable* lowPass = nullptr;    // 0 to 100
    const CSxConversionTable* spread = nullptr;     // percent
    bool coneEnabled = false;
    float coneInside = 0.0f;          // radians
    float coneOutside = 0.0f;         // radians
    float coneOutsideVolume = 0.0f;   // dB at and beyond the outside angle
    float coneOutsideLowPass = 0.0f;  // low-pass value (0 to 100) at and beyond it
};

// What the volumes of a voice that is not positioned follow from, the panning rule and its
// game object's dry level aside: its channels, levels and pan. A positioned voice reads its
// channels, levels, feed to environmental nodes and centre too, but not the pan, the front-rear
// balance or the panning switch.
struct SxUnpositionedParams {
    uint32_t channelMask = 4;
    float volumeDb = 0.0f;  // the instance's volume, capped at 0
    float lfeDb = 0.0f;
    bool feedsEnvironmental = false;
    float pan = 0.5f;        // left-right, 0 to 1
    float frontRear = 1.0f;  // 1 front
    bool panningEnabled = false;
    float centre = 0.0f;  // 0 to 1
};

// Field by field; a field added to the struct stops this from building until it is compared.
bool operator==(const SxUnpositionedParams& a, const SxUnpositionedParams& b);

struct SxVoiceVolumeParams : SxUnpositionedParams {
    // Positioned voices: 3D positioning type (1, 2 or 3) and its flags (SxPositioningType and
    // Sx3DFlag bits of the node's positioning block).
    bool positioned = false;
    uint32_t positioningType = 0;
    uint8_t positioningFlags = 0;
    const SxAttenuationParams* attenuation = nullptr;
    const CSxRegisteredObj* gameObject = nullptr;  // positions, listeners, obstruction, dry level
    // A sound on a position path is heard where the path has taken it, in place of its game
    // object's positions. It faces back along the default listener's front, towards a listener
    // that has not turned, where game objects and listeners face along it.
    bool onPath = false;
    SxSoundPosition pathPosition{{0, 0, 0}, {0, 0, -1}};
    // A sound placed at its game object that does not follow it is heard where it was placed
    // when it started: its instance's copy of those positions, in place of the object's.
    const SxSoundPosition* heldPositions = nullptr;
    uint32_t heldPositionCount = 0;
};

struct SxVoiceVolumes {
    static constexpr uint32_t kMaxChannels = 6;
    uint32_t channels = 0;
    float dry[kMaxChannels][8] = {};  // linear, speaker order L, R, C, SL, SR, LFE
    float wet[kMaxChannels][8] = {};
    bool inaudible = false;
    float distance = 0.0f;     // to the nearest listener
    float coneLowPass = 0.0f;  // smallest cone factor over listeners, 0 to 1
    // Low-pass values (0 to 100) of a positioned voice's paths: at each listener and position
    // the strongest of the attenuation's low-pass, the cone's, obstruction's and occlusion's;
    // the clearest listener and position wins. The cone and obstruction shape the direct path
    // only, so the send path (the environments' reverb reaching the listener around the
    // obstacle) leaves them out, as its volume does.
    float dryLowPass = 0.0f;
    float wetLowPass = 0.0f;
};

// Distance scaling of an emitter or a listener; one that is not a positive number counts as 1.
float SxDistanceScaling(float factor);

// Where a voice is heard from: points positions at them and gives their count (at least 1).
// inFront holds the one position computed in front of a listener, when that is where it is.
uint32_t SxEmitterPositions(const SxVoiceVolumeParams& params, SxSoundPosition& inFront,
                            const SxSoundPosition*& positions);

// Computes the voice's volumes for this frame from the listeners of the lower engine.
SxVoiceVolumes SxComputeSpeakerVolumes(const SxVoiceVolumeParams& params);

// What a positioned voice gives at one listener, whatever that listener's pipelines (the one a
// player's motion follows may not output audio): per input channel (LFE left out) and speaker,
// the loudest over the emitter's positions of the pan, distance, cone, obstruction and occlusion
// terms in dB, before the voice's own volume; the LFE speaker and the channels without a record
// at silence (-97); all silent when the voice is not heard by that listener.
void SxListenerDryVolumes(const SxVoiceVolumeParams& params, uint32_t listener, float (*dry)[8]);

// The volumes of a voice that is not positioned, kept from one frame to the next: they follow
// from its parameters, the panning rule and (when it feeds environmental nodes) its game
// object's dry level alone, so while those stay as they were the volumes last computed are
// handed out again instead of being worked out every frame.
class SxUnpositionedVolumes {
public:
    const SxVoiceVolumes& For(const SxVoiceVolumeParams& params);

private:
    bool known_ = false;
    SxUnpositionedParams params_;
    uint32_t panningRule_ = 0;
    float dryLevel_ = 0.0f;
    SxVoiceVolumes volumes_;
};

// Hands the volumes to the game's speaker-volume callback of the playing ID, when it asked for
// one; the callback may change them before they are mixed. The wet volumes go with them when
// the voice feeds environmental nodes.
void SxNotifySpeakerVolumes(SxPlayingID playingID, SxVoiceVolumes& volumes, bool feedsEnvironmental);

}  // namespace SX
