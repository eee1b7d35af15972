/*
 * Turns a voice's parameters into linear gains per input and speaker, for the dry path and the
 * environmental (wet) path. For a positioned voice, each listener in the mask hears each position
 * SxEmitterPositions gives. HearAt adds attenuation, cone, obstruction and occlusion terms to the
 * Spread pan records, and Positioned keeps the loudest dB per speaker. An unpositioned voice takes
 * TwoDimensional's amplitudes instead. SxComputeSpeakerVolumes then adds the voice volume,
 * converts to linear, applies the dry level and judges audibility, and SxUnpositionedVolumes
 * caches the last result.
 */
#include "sound/engine/listener/SxSpeakerVolumes.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "sound/engine/base/SxDecibels.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/curves/CSxConversionTable.h"
#include "sound/engine/environments/CSxEnvironmentsMgr.h"
#include "sound/engine/hierarchy/CSxParameterNodeBase.h"
#include "sound/engine/listener/SxPanning.h"
#include "sound/engine/lower/CSxLEngine.h"
#include "sound/engine/playing/CSxPlayingMgr.h"
#include "sound/engine/registry/CSxRegisteredObj.h"

namespace SX {

namespace {

// Linear gain below which an input-speaker pair does not count as audible; kUnset is a dB floor
// that any real term replaces under std::max.
constexpr float kInaudible = 1.0f / 65536.0f;
constexpr float kUnset = -1.0e30f;

// A volume term that is not a number is silence; no term is above 0 dB.
float VolumeTerm(float db) { return std::isnan(db) ? SxPanning::kSilenceDb : std::min(db, 0.0f); }

float CurveValue(const CSxConversionTable* curve, float x, float none) {
    if (!curve || curve->Count() == 0) return none;
    const float value = curve->Convert(x);
    return std::isfinite(value) ? value : none;
}

// An obstruction or occlusion level (stored as level x 255) through its curve of a target.
float ObsOcc(SxObsOccCurveKind kind, SxObsOccCurveTarget target, uint8_t level) {
    // Levels 0 to 255 become 0 to 100 before the curve: 255 gives 100, 128 about 50.2. A
    // non-finite curve value counts as 0.
    const float value = SxEnvironmentsMgr().GetCurveValue(kind, target, level * (100.0f / 255.0f));
    return std::isfinite(value) ? value : 0.0f;
}

float LowPassValue(float value) { return std::isfinite(value) ? std::clamp(value, 0.0f, 100.0f) : 0.0f; }

}  // namespace

float SxDistanceScaling(float factor) { return std::isfinite(factor) && factor > 0.0f ? factor : 1.0f; }

// Where its path has taken it; where a sound that does not follow its game object was placed;
// for a sound placed at its game object whose position was given for one listener, just in
// front of that listener and facing it; else at the game object's positions, or a default one
// when it has none.
uint32_t SxEmitterPositions(const SxVoiceVolumeParams& params, SxSoundPosition& inFront,
                            const SxSoundPosition*& positions) {
    // Static so the pointer handed back stays valid after the call; every path returns a count of
    // at least 1, so callers always have one position to read.
    static const SxSoundPosition kDefaultPosition{{0, 0, 0}, {0, 0, 1}};
    constexpr float kInFront = 0.001f;
    const CSxRegisteredObj* object = params.gameObject;
    positions = &kDefaultPosition;
    if (params.onPath) {
        positions = &params.pathPosition;
        return 1;
    }
    if (params.heldPositions && params.heldPositionCount) {
        positions = params.heldPositions;
        return params.heldPositionCount;
    }
    if (!object) return 1;
    const uint8_t index = object->PositionListener();
    if (params.positioningType == SxPositioning_GameObject && index < SxMaxListeners) {
        const SxListener& listener = CSxLEngine::GetListener(index);
        const SxVector& front = listener.front;
        // The small step ahead keeps the vector from the listener non-zero. The orientation, the
        // reverse of the listener's front, points back at the listener, so with a unit front the
        // cone angle is 0.
        inFront.position = {listener.position.x + kInFront * front.x, listener.position.y + kInFront * front.y,
                            listener.position.z + kInFront * front.z};
        inFront.orientation = {-front.x, -front.y, -front.z};
        positions = &inFront;
        return 1;
    }
    if (object->PositionCount()) positions = object->Positions();
    return std::max<uint32_t>(object->PositionCount(), 1);
}

namespace {

// What a positioned voice is heard through: its attenuation, its cone, the panning rule and its
// inputs (LFE left out).
struct Hearing {
    const SxVoiceVolumeParams& params;
    const SxAttenuationParams& att;
    bool cone;
    uint32_t rule;
    uint32_t inputs;
};

// One position of the emitter at one listener: the terms in dB, before the voice's volume.
struct HeardAt {
    float distance = 0.0f;
    float dryVolume = 0.0f;  // the cone's volume included
    float auxVolume = 0.0f;
    float obstruction = 0.0f;
    float occlusion = 0.0f;
    float coneFactor = 0.0f;
    float dryLowPass = 0.0f;
    float wetLowPass = 0.0f;
    float pan[SxVoiceVolumes::kMaxChannels][8];
    float Dry() const { return dryVolume + obstruction + occlusion; }
};

Hearing HearingOf(const SxVoiceVolumeParams& params, const SxAttenuationParams& att, uint32_t inputs) {
    const bool firstListenerOnly = SxPathKeepsToFirstListener(params.positioningType, params.positioningFlags);
    const bool cone = att.coneEnabled && (params.positioningType == SxPositioning_GameObject || firstListenerOnly);
    return {params, att, cone, CSxLEngine::PanningRule(), inputs};
}

// The listeners a positioned voice is heard by, whatever their pipelines.
uint32_t HearingListeners(const SxVoiceVolumeParams& params) {
    // The result is a listener bit mask; 1u is listener 0 alone.
    if (SxPathKeepsToFirstListener(params.positioningType, params.positioningFlags)) return 1u;
    return params.gameObject ? params.gameObject->ActiveListeners() : 1u;
}

HeardAt HearAt(const Hearing& h, uint32_t l, const SxSoundPosition& emitter) {
    const CSxRegisteredObj* object = h.params.gameObject;
    const SxAttenuationParams& att = h.att;
    const SxListener& listener = CSxLEngine::GetListener(l);
    // Distances are divided by both scale factors: a raw distance of 20 with object factor 2 and
    // listener factor 1 reads the curves at 10.
    const float scale = SxDistanceScaling(object ? object->AttenuationScalingFactor() : 1.0f) *
                        SxDistanceScaling(listener.scalingFactor);
    HeardAt at;
    const SxVector toEmitter = SxMath::Sub(emitter.position, listener.position);
    const float rawDistance = SxMath::Length(toEmitter);
    at.distance = rawDistance / scale;
    at.dryVolume = CurveValue(att.dryVolume, at.distance, 0.0f);
    // Without an aux curve the wet volume follows the dry one. It is taken before the cone's
    // volume is added below, so the wet path never carries the cone's attenuation.
    at.auxVolume = att.auxVolume ? CurveValue(att.auxVolume, at.distance, 0.0f) : at.dryVolume;
    const float spread = std::clamp(CurveValue(att.spread, at.distance, 0.0f), 0.0f, 100.0f);
    float coneLowPass = 0.0f;
    if (h.cone) {
        // The angle between the emitter's front and the way to the listener.
        const float cosine = rawDistance > 0.0f ? -SxMath::Dot(emitter.orientation, toEmitter) / rawDistance : 1.0f;
        const float angle = std::acos(std::clamp(cosine, -1.0f, 1.0f));
        // Interpolate is given (coneInside, 0) and (coneOutside, 1); the resulting factor scales
        // both the outside volume and the outside low-pass.
        at.coneFactor = SxMath::Interpolate(att.coneInside, 0.0f, att.coneOutside, 1.0f, angle);
        at.dryVolume += at.coneFactor * att.coneOutsideVolume;
        coneLowPass = LowPassValue(at.coneFactor * att.coneOutsideLowPass);
    }
    const uint8_t obstructionLevel = object ? object->Obstruction(l) : 0;
    const uint8_t occlusionLevel = object ? object->Occlusion(l) : 0;
    at.obstruction = ObsOcc(SxCurve_Obstruction, SxCurveTarget_Volume, obstructionLevel);
    at.occlusion = ObsOcc(SxCurve_Occlusion, SxCurveTarget_Volume, occlusionLevel);
    const float distanceLowPass = LowPassValue(CurveValue(att.lowPass, at.distance, 0.0f));
    const float occlusionLowPass = LowPassValue(ObsOcc(SxCurve_Occlusion, SxCurveTarget_LowPass, occlusionLevel));
    const float obstructionLowPass = LowPassValue(ObsOcc(SxCurve_Obstruction, SxCurveTarget_LowPass, obstructionLevel));
    // Within one hearing the strongest filter wins: wet takes distance and occlusion, while dry
    // also takes obstruction and the cone.
    at.wetLowPass = std::max(distanceLowPass, occlusionLowPass);
    at.dryLowPass = std::max({at.wetLowPass, obstructionLowPass, coneLowPass});
    if (listener.spatialized) {
        const SxVector turned = SxMath::Transform(listener.matrix, toEmitter);
        // The listener's matrix turns the offset into the listener's own frame, whose x and z
        // become the x and y of the pan plane.
        SxPanning::Spread(h.inputs, spread, turned.x, turned.z, h.params.centre, h.rule, at.pan);
    } else {
        // A listener that is not spatialized gives every input its fixed volumes, whatever the
        // direction.
        for (uint32_t c = 0; c < h.inputs; ++c) std::copy(listener.volumes, listener.volumes + 8, at.pan[c]);
    }
    return at;
}

// Also gives the loudest distance, obstruction and occlusion term, which the LFE input takes.
float Positioned(const SxVoiceVolumeParams& params, uint32_t inputs, float (*dry)[8], float (*wet)[8],
                 SxVoiceVolumes& out) {
    SxSoundPosition inFront;
    const SxSoundPosition* positions = nullptr;
    const uint32_t positionCount = SxEmitterPositions(params, inFront, positions);
    const uint32_t listeners = HearingListeners(params) & CSxLEngine::AudioListenerMask();
    const SxAttenuationParams none;
    const Hearing hearing = HearingOf(params, params.attenuation ? *params.attenuation : none, inputs);
    float nearest = -1.0f;
    float lfeTerm = kUnset;
    out.coneLowPass = 1.0f;
    // Low-pass starts at 100 and takes the minimum, so the least filtered hearing over listeners
    // and positions wins; with no hearing at all, every value falls back to 0 below.
    float dryLowPass = 100.0f, wetLowPass = 100.0f;
    for (uint32_t l = 0; l < SxMaxListeners; ++l) {
        if (!(listeners & (1u << l))) continue;
        float listenerCone = 0.0f;
        for (uint32_t p = 0; p < positionCount; ++p) {
            const HeardAt at = HearAt(hearing, l, positions[p]);
            nearest = nearest < 0.0f ? at.distance : std::min(nearest, at.distance);
            listenerCone = std::max(listenerCone, at.coneFactor);
            wetLowPass = std::min(wetLowPass, at.wetLowPass);
            dryLowPass = std::min(dryLowPass, at.dryLowPass);
            lfeTerm = std::max(lfeTerm, at.Dry());
            for (uint32_t c = 0; c < inputs; ++c)
                for (uint32_t s = 0; s < 6; ++s) {
                    // The loudest hearing per input and speaker is kept in dB: positions at -6 and
                    // -10 dB on a speaker leave -6. Dry adds obstruction and occlusion to the pan;
                    // wet adds the aux volume and occlusion only.
                    dry[c][s] = std::max(dry[c][s], at.pan[c][s] + at.Dry());
                    wet[c][s] = std::max(wet[c][s], at.pan[c][s] + at.auxVolume + at.occlusion);
                }
        }
        // coneLowPass ends as the smallest, over listeners, of each listener's largest cone
        // factor.
        out.coneLowPass = std::min(out.coneLowPass, listenerCone);
    }
    if (nearest < 0.0f) {
        out.coneLowPass = 0.0f;
        dryLowPass = wetLowPass = 0.0f;
    }
    out.dryLowPass = dryLowPass;
    out.wetLowPass = wetLowPass;
    out.distance = std::max(nearest, 0.0f);
    return lfeTerm;
}

// The game object's dry level scales the dry path only of a voice that also feeds environmental
// nodes.
float DryLevel(const SxVoiceVolumeParams& params) {
    return params.feedsEnvironmental && params.gameObject ? params.gameObject->DryLevel() : 1.0f;
}

// Every field of the parameters, in order: binding them all names each one.
auto Fields(const SxUnpositionedParams& p) {
    // Binding exactly eight names fails to compile if SxUnpositionedParams gains or loses a
    // member, so equality cannot silently skip a new field.
    const auto& [channelMask, volumeDb, lfeDb, feedsEnvironmental, pan, frontRear, panningEnabled, centre] = p;
    return std::tie(channelMask, volumeDb, lfeDb, feedsEnvironmental, pan, frontRear, panningEnabled, centre);
}

}  // namespace

bool operator==(const SxUnpositionedParams& a, const SxUnpositionedParams& b) { return Fields(a) == Fields(b); }

SxVoiceVolumes SxComputeSpeakerVolumes(const SxVoiceVolumeParams& params) {
    SxVoiceVolumes out;
    const bool lfeInput = (params.channelMask & SxChannelBitLFE) != 0;
    // Full-range inputs stop at 5, and the LFE record sits right after them: a 5.1 mask gives 5
    // inputs, 6 channels and the LFE gains in row 5.
    const uint32_t inputs = std::min<uint32_t>(SxChannelCount(params.channelMask & ~SxChannelBitLFE), 5);
    out.channels = inputs + (lfeInput ? 1 : 0);
    const float volume = VolumeTerm(params.volumeDb);
    const float lfe = VolumeTerm(params.lfeDb);

    float dry[SxVoiceVolumes::kMaxChannels][8];
    float wet[SxVoiceVolumes::kMaxChannels][8];
    for (uint32_t c = 0; c < SxVoiceVolumes::kMaxChannels; ++c) {
        std::fill(dry[c], dry[c] + 8, kUnset);
        std::fill(wet[c], wet[c] + 8, kUnset);
    }
    float lfeTerm = 0.0f;
    if (params.positioned) {
        lfeTerm = Positioned(params, inputs, dry, wet, out);
    } else {
        float amplitudes[SxVoiceVolumes::kMaxChannels][8];
        SxPanning::TwoDimensional(params.channelMask, params.pan, params.frontRear, params.centre,
                                  CSxLEngine::PanningRule(), params.panningEnabled, amplitudes);
        for (uint32_t c = 0; c < inputs; ++c)
            for (uint32_t s = 0; s < 6; ++s) dry[c][s] = wet[c][s] = 20.0f * SxMath::FastLog10(amplitudes[c][s]);
    }

    const float dryLevel = DryLevel(params);
    bool audible = false;
    for (uint32_t c = 0; c < inputs; ++c) {
        for (uint32_t s = 0; s < 5; ++s) {
            // Only speakers 0 to 4 are written for full-range inputs. The dry level scales the dry
            // path only, and wet stays 0 unless the voice feeds environmental nodes.
            out.dry[c][s] = SxMath::DbToLinear(dry[c][s] + volume) * dryLevel;
            out.wet[c][s] = params.feedsEnvironmental ? SxMath::DbToLinear(wet[c][s] + volume) : 0.0f;
            audible = audible || out.dry[c][s] > kInaudible || out.wet[c][s] > kInaudible;
        }
    }
    if (lfeInput) {
        // For unpositioned voices lfeTerm is 0, so the LFE gain is the LFE volume alone;
        // positioned voices add the loudest distance, obstruction and occlusion term.
        out.dry[inputs][SxPanning::kLFE] = SxMath::DbToLinear(lfeTerm + lfe) * dryLevel;
        if (params.feedsEnvironmental) out.wet[inputs][SxPanning::kLFE] = SxMath::DbToLinear(lfeTerm + lfe);
        audible = audible || out.dry[inputs][SxPanning::kLFE] > kInaudible;
    }
    // Positioned voices are inaudible when no gain passes kInaudible; unpositioned voices are
    // judged by their volume terms alone.
    if (params.positioned)
        out.inaudible = !audible;
    else
        out.inaudible = !(volume > -96.3f) && (!lfeInput || !(lfe > -96.3f));
    return out;
}

void SxListenerDryVolumes(const SxVoiceVolumeParams& params, uint32_t listener, float (*dry)[8]) {
    // Gives one listener's dry path in dB, without the voice volume or dry level; a listener out
    // of range or not hearing the voice leaves every entry at silence.
    for (uint32_t c = 0; c < SxVoiceVolumes::kMaxChannels; ++c) std::fill(dry[c], dry[c] + 8, SxPanning::kSilenceDb);
    if (listener >= SxMaxListeners || !(HearingListeners(params) & (1u << listener))) return;
    const uint32_t inputs = std::min<uint32_t>(SxChannelCount(params.channelMask & ~SxChannelBitLFE), 5);
    SxSoundPosition inFront;
    const SxSoundPosition* positions = nullptr;
    const uint32_t positionCount = SxEmitterPositions(params, inFront, positions);
    const SxAttenuationParams none;
    const Hearing hearing = HearingOf(params, params.attenuation ? *params.attenuation : none, inputs);
    for (uint32_t p = 0; p < positionCount; ++p) {
        const HeardAt at = HearAt(hearing, listener, positions[p]);
        for (uint32_t c = 0; c < inputs; ++c)
            for (uint32_t s = 0; s < 5; ++s) dry[c][s] = std::max(dry[c][s], at.pan[c][s] + at.Dry());
    }
}

const SxVoiceVolumes& SxUnpositionedVolumes::For(const SxVoiceVolumeParams& params) {
    const uint32_t rule = CSxLEngine::PanningRule();
    const float dryLevel = DryLevel(params);
    // Recomputes only when the parameters differ, or when the engine's panning rule or the dry
    // level has changed since the last call. The returned reference is to the cached member, whose
    // contents the next recompute overwrites.
    if (!known_ || !(params_ == params) || panningRule_ != rule || !(dryLevel_ == dryLevel)) {
        volumes_ = SxComputeSpeakerVolumes(params);
        known_ = true;
        params_ = params;
        panningRule_ = rule;
        dryLevel_ = dryLevel;
    }
    return volumes_;
}

void SxNotifySpeakerVolumes(SxPlayingID playingID, SxVoiceVolumes& volumes, bool feedsEnvironmental) {
    SxSpeakerVolumeMatrixCallbackInfo info{};
    // The callback gets the gains as flat row-major arrays, and a null wet array when the voice
    // does not feed environmental nodes.
    info.pVolumesDry = &volumes.dry[0][0];
    info.pVolumesWet = feedsEnvironmental ? &volumes.wet[0][0] : nullptr;
    info.inputChannels = volumes.channels;
    info.outputChannels = SxChannelCount(CSxLEngine::ChannelMask());
    SxPlayingMgr().NotifySpeakerVolumes(playingID, &info);
}

}  // namespace SX
