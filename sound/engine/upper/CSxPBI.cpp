/*
 * Implements one playing instance of a leaf node: the constructor takes references on the node and
 * the game object, Init registers the playing ID, copies the attenuation cone, reads positioning
 * and starts the path, and Term gives all of it back, so Term must run before destruction.
 * Transport calls post commands to the lower engine through PostLower and run dB fades in the
 * transition manager. Those fades report back through TransUpdateValue as 0..1 ratios.
 * ComputeEffectiveVolumes folds the tree sums, drawn offsets, mute factor, keyed modifiers and
 * both fade ratios into the volume and LFE the voice reads.
 */
#include "sound/engine/upper/CSxPBI.h"

#include "sound/engine/base/SxManagers.h"
#include "sound/engine/playing/SxCallbackTypes.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "platform/os/Random.h"
#include "sound/engine/attenuations/CSxAttenuation.h"
#include "sound/engine/hierarchy/CSxSoundBase.h"
#include "sound/engine/hierarchy/CSxSource.h"
#include "sound/engine/hierarchy/ISxBusRouting.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/listener/SxSpeakerVolumes.h"
#include "sound/engine/lower/CSxLEngine.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/playing/CSxPlayingMgr.h"
#include "sound/engine/registry/CSxRegisteredObj.h"
#include "sound/engine/transitions/CSxTransitionMgr.h"
#include "sound/engine/transitions/SxTimingSettings.h"
#include "sound/engine/upper/CSxURenderer.h"
#include "sound/engine/upper/SxDistancePriority.h"

namespace SX {

namespace {
constexpr float kInvSilence = 0.010384216f;  // 1 / 96.3 in single precision
// Maps a level over the silence span onto a ratio: -96.3 dB gives 0, 0 dB gives 1, -48.15 dB gives
// 0.5, and levels above 0 dB give ratios above 1.
float RatioFromDb(float db) { return (db + 96.3f) * kInvSilence; }
// Inverse of RatioFromDb: ratio 0.5 gives -48.15 dB, ratio 1 gives 0 dB.
float DbFromRatio(float ratio) { return ratio * 96.3f - 96.3f; }
}  // namespace

CSxPBI::CSxPBI(CSxSoundBase* node, CSxSource* source, const SxPBIParams& params, const SxPriorityParams& priority)
    : m_node(node),
      m_source(source),
      m_gameObj(params.gameObj),
      m_playingID(params.playingID),
      m_externalSources(params.externalSources),
      m_priority(priority),
      m_sequence(CSxURenderer::NextSequenceNumber()),
      m_continuousSequence(params.continuousSequence),
      m_motion(params.forFeedback != 0),
      m_pauseCount(params.pauseCount) {
    // The count is taken as given while the positions array is copied whole, whatever the count
    // says.
    m_history.count = params.history.count;
    std::copy(std::begin(params.history.positions), std::end(params.history.positions), m_history.positions);
    // These references are released in Term, not in the destructor, which releases only the
    // external sources.
    if (m_gameObj) m_gameObj->AddRef();
    m_node->AddRef();
    m_node->AddInstance(this);
    if (m_externalSources) m_externalSources->AddRef();
    // Both renderer entries point back at this instance before anything can post them.
    m_startedEntry.instance = m_destroyEntry.instance = this;
    m_startedEntry.command = 3;
    m_destroyEntry.command = 4;
}

CSxPBI::~CSxPBI() {
    if (m_externalSources) m_externalSources->Release();
}

SXRESULT CSxPBI::Init(const SxPathHandOver* handedPath) {
    // Playing ID 0 fails before registering, so Term has no active count to remove.
    if (m_playingID == 0) return SX_Fail;
    uint32_t flags = 0;
    const SXRESULT registered = SxPlayingMgr().AddItemActiveCount(m_playingID, &flags);
    if (registered != SX_Success) return registered;
    // From here on a failure still leaves the instance registered, and Term removes the active
    // count because this flag is set.
    m_registered = true;
    m_tracksPosition = (flags & SxCallbackFlag_EnableGetSourcePlayPosition) != 0;
    // The cone must be copied before ReadPositioning, which falls back on it for unsubscribed cone
    // parameters.
    if (!CopyAttenuationCone()) return SX_Fail;
    ReadPositioning();
    if (CSxParameterNodeBase* owner = SxPositioningOwner(m_node)) {
        // The path starts only when some node owns positioning, and its failure is returned as is.
        const SXRESULT path = m_path.Start(*owner->Positioning(), owner->ID(), m_positioning, this, handedPath);
        if (path != SX_Success) return path;
    }
    m_source->GetMedia(m_media, m_mediaSize);
    return SX_Success;
}

void CSxPBI::HoldEmitterPositions(SxVoiceVolumeParams& params) {
    // Only sounds placed at their game object hold positions; any other positioning leaves params
    // untouched.
    if (params.positioningType != SxPositioning_GameObject) return;
    const bool follows = (params.positioningFlags & Sx3DFlag_FollowObject) != 0;
    // The priority's distance is taken where the positions are read: every frame while it follows.
    if (follows || !m_positionsHeld)
        m_priority.priority = SxDistancePriority(m_node, m_gameObj, m_priority.basePriority, m_priority.distanceOffset);
    if (follows) {
        // Clearing the flag makes the first call after follow is cleared copy the positions
        // afresh.
        m_positionsHeld = false;
        return;
    }
    if (!m_positionsHeld) {
        SxSoundPosition inFront;
        const SxSoundPosition* positions = nullptr;
        const uint32_t count = SxEmitterPositions(params, inFront, positions);
        // The old copy is dropped before the reserve, so a failed reserve leaves nothing held and
        // params keep the object's live positions.
        m_heldPositions.RemoveAll();
        // Without room for the copy it is heard at the object's positions, and copies next frame.
        if (!m_heldPositions.Reserve(count)) return;
        for (uint32_t p = 0; p < count; ++p) m_heldPositions.AddLast(positions[p]);
        m_positionsHeld = true;
    }
    // Each call hands the held copy, not the object's current positions.
    params.heldPositions = m_heldPositions.Data();
    params.heldPositionCount = m_heldPositions.Length();
}

const SxPositioning* CSxPBI::FindPositioning() const { return SxFindPositioning(m_node); }

bool CSxPBI::CopyAttenuationCone() {
    const SxPositioning* positioning = FindPositioning();
    const SxUniqueID id = positioning ? positioning->attenuationID : 0;
    // Without a positioning block or with attenuation ID 0 the cone stays at its zero defaults and
    // Init goes on.
    if (id == 0) return true;
    auto* attenuation = static_cast<CSxAttenuation*>(SxObjectIndex().GetPtrAndAddRef(SxIndex_Attenuation, id));
    // An attenuation missing from the index makes Init fail.
    if (!attenuation) return false;
    m_attenuationCone[0] = attenuation->ConeOutsideVolume();
    m_attenuationCone[1] = attenuation->ConeOutsideLowPass();
    // The reference taken by the lookup is released once the two values are copied.
    attenuation->Release();
    return true;
}

void CSxPBI::ReadPositioning() {
    // The values are read where the walk for the 3D parameters stops.
    CSxParameterNodeBase* stop = m_node->PositioningNode();
    const SxPositioning* positioning = FindPositioning();
    // No positioning block means 2D, and only then can the node's 2D flag select the panner.
    m_positioning.is2D = positioning == nullptr;
    m_positioning.panner = !positioning && (stop->FlagsB() & CSxParameterNodeBase::kPositioning2D) != 0;
    m_positioning.type = positioning ? positioning->type : 0;
    m_positioning.attenuationID = positioning ? positioning->attenuationID : 0;
    m_positioning.flags3D = positioning ? positioning->flags3D : 0;
    m_positioning.pathMode = positioning ? positioning->pathMode : 0;
    m_positioning.pathTransitionMs = positioning ? positioning->pathTransitionMs : 0;
    // Game parameters override the 3D values only when a positioning block exists.
    auto driven = [&](uint32_t param) { return positioning && stop->IsRTPCSubscribed(param); };
    // Game parameters replace the block's values of the 3D parameters while the sound plays.
    for (const auto& [param, bit] :
         {std::pair{SxRTPC_FollowObject, Sx3DFlag_FollowObject}, std::pair{SxRTPC_PathLooping, Sx3DFlag_PathLooping}}) {
        if (!driven(param)) continue;
        // Any non-zero game-parameter value sets the bit, and exactly 0 clears it.
        const bool set = stop->RTPCValue(param, m_gameObj) != 0.0f;
        m_positioning.flags3D = static_cast<uint8_t>(set ? m_positioning.flags3D | bit : m_positioning.flags3D & ~bit);
    }
    auto whole = [&](uint32_t param, uint32_t own) {
        // The float value is truncated, so a game parameter at 1.9 gives 1.
        return driven(param) ? static_cast<uint32_t>(stop->RTPCValue(param, m_gameObj)) : own;
    };
    m_positioning.type = whole(SxRTPC_PositioningType, m_positioning.type);
    m_positioning.pathTransitionMs = whole(SxRTPC_PathTransitionTime, m_positioning.pathTransitionMs);
    m_positioning.pathMode = whole(SxRTPC_PathMode, m_positioning.pathMode);
    auto value = [&](uint32_t param, uint32_t prop) {
        // Unlike the 3D values, these take a subscribed game parameter even without a positioning
        // block, and otherwise the node's own property.
        return stop->IsRTPCSubscribed(param) ? stop->RTPCValue(param, m_gameObj) : stop->Props().GetFloat(prop);
    };
    m_positioning.value1 = value(SxRTPC_PositioningValue1, SxProp_PositioningValue1);
    m_positioning.value2 = value(SxRTPC_PositioningValue2, SxProp_PositioningValue2);
    // The third value is scaled down by 100, so 50 becomes 0.5.
    m_positioning.value3 = value(SxRTPC_PositioningValue3, SxProp_PositioningValue3) * 0.01f;
    auto cone = [&](uint32_t param, float copied) {
        return stop->IsRTPCSubscribed(param) ? stop->RTPCValue(param, m_gameObj) : copied;
    };
    m_positioning.coneOutsideVolume = cone(SxRTPC_ConeOutsideVolume, m_attenuationCone[0]);
    m_positioning.coneOutsideLowPass = cone(SxRTPC_ConeOutsideLowPass, m_attenuationCone[1]);
}

void CSxPBI::MarkVirtual() {
    // The guard keeps the renderer's shared count balanced: each instance adds at most one, and
    // UnmarkVirtual takes back only what it added.
    if (m_virtual) return;
    m_virtual = true;
    CSxURenderer::s_virtualCount++;
}

void CSxPBI::UnmarkVirtual() {
    if (!m_virtual) return;
    m_virtual = false;
    CSxURenderer::s_virtualCount--;
}

// Takes apart what the constructor and Init set up, finishing with the node reference.
void CSxPBI::Term(bool) {
    UnmarkVirtual();
    m_path.Stop();
    // The flag makes the node's play count go down at most once for this instance.
    if (!(m_transport & kCountsReleased)) {
        m_transport |= kCountsReleased;
        SxPlayCountRecord count;
        count.gameObj = m_gameObj;
        m_node->DecrementPlayCount(count);
    }
    // Fades are detached before the instance goes, so no transition calls back into it later.
    ReleaseFades();
    m_lifecycle &= ~kStarted;
    // The active count is removed only when Init registered it.
    if (m_registered) SxPlayingMgr().RemoveItemActiveCount(m_playingID);
    m_registered = false;
    if (m_gameObj) m_gameObj->Release();
    m_gameObj = nullptr;
    // A resolved external source is the instance's own; any other lives in the node.
    if (m_source && (m_source->Flags() & CSxSource::kOwnedByInstance)) SxDelete(g_DefaultPoolId, m_source);
    m_source = nullptr;
    // The node is left and released last, after the source that may be freed above.
    m_node->RemoveInstance(this);
    m_node->Release();
}

void CSxPBI::PrepareToPlay() {
    int32_t loops = m_node->Props().GetInt(SxProp_LoopCount);
    // With a range, a random draw is added. With base 2, range -1..3 (span 4) and a draw of 16384,
    // 16384/32767*4+0.5 = 2.5 truncates to 2, so loops = 2 - 1 + 2 = 3.
    if (const SxRangeBundle::Entry* range = m_node->Ranges().Find(SxProp_LoopCount)) {
        const float span = static_cast<float>(range->max.i - range->min.i);
        loops += range->min.i + static_cast<int32_t>(static_cast<float>(platform::crt_rand()) / 32767.0f * span + 0.5f);
    }
    // Negative totals become 0 and totals above 65535 are capped to fit 16 bits.
    m_loopCount = static_cast<uint16_t>(std::clamp(loops, 0, 65535));
}

CSxTransition* CSxPBI::StartFade(int32_t kind, float fromDb, float toDb, const SxFadeParams& fade) {
    SxTransitionParams params;
    // With this instance as user, the fade's progress comes back through TransUpdateValue under
    // the kind passed as target ID.
    params.user = this;
    params.targetID = kind;
    params.startValue = fromDb;
    params.targetValue = toDb;
    params.durationMs = fade.timeMs;
    params.shape = fade.curve;
    params.dB = true;
    // May return null, and every caller then applies the end value at once as a finished fade.
    return SxTransitionMgr().AddTransitionToList(params, true, CSxTransitionMgr::kFadeList);
}

void CSxPBI::ReleaseFades() {
    for (CSxTransition** fade : {&m_playStopFade, &m_pauseFade}) {
        // Both fades are detached and forgotten, so neither reports to this instance again.
        if (*fade) (*fade)->RemoveTransitionUser(this);
        *fade = nullptr;
    }
}

SXRESULT CSxPBI::PostLower(SxLowerCommand command) { return CSxLEngineCmds::Enqueue(command, *this); }

void CSxPBI::PlayWithFade(const SxFadeParams& fade, bool paused) {
    if (fade.timeMs != 0) {
        // A fade in starts from silence, while a zero fade time leaves the ratio where it stood.
        m_playStopRatio = 0.0f;
        if (m_playStopFade) {
            // A running play/stop fade, such as a stop fading out, is turned back toward 0 dB
            // rather than replaced.
            SxTransitionMgr().ChangeParameter(m_playStopFade, kPlayFade, 0.0f, fade.timeMs, fade.curve,
                                              SxValueMeaning_Default);
        } else {
            m_isStopFade = false;
            m_playStopFade = StartFade(kPlayFade, kSilenceDb, 0.0f, fade);
            if (!m_playStopFade) TransUpdateValue(kPlayFade, 0.0f, true);
        }
    }
    ComputeEffectiveVolumes();
    // A play state of paused forces a paused start whatever the caller asked.
    if (GetPlayState() == PlayState_Paused) paused = true;
    if (paused) {
        m_transport |= kPaused;
        if (m_playStopFade) m_playStopFade->Pause();
        m_path.Pause();
    }
    // A play the lower engine never hears of would leave the instance alive for ever: it ends.
    if (PostLower(paused ? SxLowerCmd_PlayPaused : SxLowerCmd_Play) != SX_Success) return Destroy(0);
    // A ramp taken over that had already faded out stops the instance right after its play is
    // queued.
    if (GetPlayState() == PlayState_StopAtOnce) StopInstance(false);
}

void CSxPBI::FollowFade(CSxTransition* transition) {
    const int32_t kind = transition->TargetID();
    // The follower joins at the transition's current level, not at its start.
    const float ratio = RatioFromDb(transition->CurrentValue());
    if (kind == kPlayFade || kind == kStopFade) {
        // A different fade of the same pair is detached before being replaced.
        if (m_playStopFade && m_playStopFade != transition) m_playStopFade->RemoveTransitionUser(this);
        m_playStopFade = transition;
        m_isStopFade = kind == kStopFade;
        m_playStopRatio = ratio;
        if (m_isStopFade) m_transport |= kStopRequested;
    } else if (kind == kPauseFade || kind == kResumeFade) {
        if (m_pauseFade && m_pauseFade != transition) m_pauseFade->RemoveTransitionUser(this);
        m_pauseFade = transition;
        m_isPauseFade = kind == kPauseFade;
        m_pauseRatio = ratio;
    } else {
        // Other kinds are not followed and change nothing.
        return;
    }
    ComputeEffectiveVolumes();
}

void CSxPBI::StopWithFade(const SxFadeParams& fade, bool allowImmediate) {
    // A paused or pausing instance has nothing to fade, so it stops at once without a fade.
    if ((m_transport & kPaused) || (m_pauseFade && m_isPauseFade)) return StopInstance(false);
    m_transport |= kStopRequested;
    if (fade.timeMs != 0) {
        if (m_playStopFade) {
            SxTransitionMgr().ChangeParameter(m_playStopFade, kStopFade, kSilenceDb, fade.timeMs, fade.curve,
                                              SxValueMeaning_Default);
            m_isStopFade = true;
        } else {
            m_isStopFade = true;
            // The stop fade starts where the play/stop ratio stands: ratio 0.5 starts at -48.15
            // dB.
            m_playStopFade = StartFade(kStopFade, DbFromRatio(m_playStopRatio), kSilenceDb, fade);
            if (!m_playStopFade) TransUpdateValue(kStopFade, kSilenceDb, true);
        }
    } else if (SourceState() != 0) {
        if (m_playStopFade) {
            m_isStopFade = true;
            // A running fade is redirected to silence over 0 ms, and the stop follows when it
            // reports done.
            SxTransitionMgr().ChangeParameter(m_playStopFade, kStopFade, kSilenceDb, 0, SxCurve_Linear,
                                              SxValueMeaning_Default);
        } else if (allowImmediate) {
            // As in a pause, motion keeps its level: the stopped voice alone brings the motors
            // to rest.
            if (!m_motion) {
                m_playStopRatio = 0.0f;
                m_effectiveVolume = m_effectiveLFE = kSilenceDb;
            }
            // Without allowImmediate and without a running fade, only the stop request is
            // recorded.
            StopInstance(true);
        }
    } else {
        // A voice with no reported state stops before it renders again.
        StopInstance(false);
    }
}

void CSxPBI::StopByLimit(uint32_t reason) {
    // Mask 0x8F clears bits 4 to 6, which then hold the reason: reason 1 stores 0x10, beside the
    // limit flag in bit 3.
    m_transport = static_cast<uint8_t>((m_transport & 0x8F) | kStoppedByLimit | ((reason & 7) << 4));
    StopWithFade(SxFadeParams(), true);
}

void CSxPBI::NoteHeldMedia(const void* holder, const uint8_t* data, bool effect) {
    // Each holder, data and effect triple is listed once.
    for (const HeldMedia& held : m_heldMedia)
        if (held.holder == holder && held.data == data && held.effect == effect) return;
    try {
        m_heldMedia.push_back({holder, data, effect});
    } catch (const std::bad_alloc&) {
        // Unnoted, the instance would play on from a bank being unloaded: it stops now.
        StopInstance(false);
    }
}

// Counts entries of the voice and of its effects alike.
bool CSxPBI::HoldsMediaOf(const void* holder) const {
    return std::any_of(m_heldMedia.begin(), m_heldMedia.end(),
                       [holder](const HeldMedia& held) { return held.holder == holder; });
}

bool CSxPBI::EffectUsesMedia(const uint8_t* data) const {
    return std::any_of(m_heldMedia.begin(), m_heldMedia.end(),
                       [data](const HeldMedia& held) { return held.effect && held.data == data; });
}

// Only effect entries for these bytes go, and the voice's own entries stay.
void CSxPBI::ForgetEffectMedia(const uint8_t* data) {
    m_heldMedia.erase(std::remove_if(m_heldMedia.begin(), m_heldMedia.end(),
                                     [data](const HeldMedia& held) { return held.effect && held.data == data; }),
                      m_heldMedia.end());
}

void CSxPBI::StopInstance(bool quiet) {
    // The stopping bit is set before anything else, so a second call, even one reached while the
    // fades are released, does nothing.
    if (m_lifecycle & kStopping) return;
    m_lifecycle |= kStopping;
    ReleaseFades();
    // Stopped is set and started cleared together, so the instance no longer counts as started.
    m_lifecycle = static_cast<uint8_t>((m_lifecycle | kStopped) & ~kStarted);
    if (quiet)
        CSxLEngineCmds::EnqueueQuietStop(*this);
    else
        CSxLEngineCmds::EnqueueStop(*this);
}

void CSxPBI::Pause(bool quiet) {
    // Ignored while stopping or already paused, so the lower engine receives one pause per resume.
    if ((m_lifecycle & kStopping) || (m_transport & kPaused)) return;
    m_transport |= kPaused;
    // Motion is silenced by its paused voice alone: its level stays, so that a resume brings the
    // motors back where they were rather than fading them in.
    if (!m_motion) {
        m_pauseRatio = 0.0f;
        m_effectiveVolume = m_effectiveLFE = kSilenceDb;
    }
    // Quiet skips only the lower-engine command, and the fade and path pause either way.
    if (!quiet) PostLower(SxLowerCmd_Pause);
    if (m_playStopFade) m_playStopFade->Pause();
    m_path.Pause();
}

void CSxPBI::PauseWithFade(const SxFadeParams& fade) {
    // Every call counts, even one on an instance already paused, and ResumeWithFade needs as many
    // resumes unless the resume is the master one.
    ++m_pauseCount;
    if (fade.timeMs == 0) {
        // A voice with no reported state has nothing to fade and pauses at once.
        if (SourceState() == 0) {
            Pause(false);
        } else if (m_pauseFade) {
            m_isPauseFade = true;
            // The pause follows when this fade reports done in TransUpdateValue.
            SxTransitionMgr().ChangeParameter(m_pauseFade, kPauseFade, kSilenceDb, 0, SxCurve_Linear,
                                              SxValueMeaning_Default);
        } else {
            // The voice is told as well, so that a pause never depends on it watching the ratio.
            Pause(false);
        }
        return;
    }
    m_isPauseFade = true;
    if (m_pauseFade) {
        SxTransitionMgr().ChangeParameter(m_pauseFade, kPauseFade, kSilenceDb, fade.timeMs, fade.curve,
                                          SxValueMeaning_Default);
    } else {
        // The pause fade starts from the current pause ratio, so a pause during a resume fade does
        // not jump.
        m_pauseFade = StartFade(kPauseFade, DbFromRatio(m_pauseRatio), kSilenceDb, fade);
        if (!m_pauseFade) TransUpdateValue(kPauseFade, kSilenceDb, true);
    }
}

void CSxPBI::Resume() {
    // Ignored while stopping or when not paused.
    if ((m_lifecycle & kStopping) || !(m_transport & kPaused)) return;
    m_transport &= ~kPaused;
    PostLower(SxLowerCmd_Resume);
    if (m_playStopFade) m_playStopFade->Resume();
    m_path.Resume();
}

void CSxPBI::ResumeWithFade(const SxFadeParams& fade, bool masterResume) {
    // With a count of 3, the first two plain resumes only bring it down to 2 and then 1, and the
    // third resumes. A master resume resumes at once.
    if (!masterResume && m_pauseCount > 1) {
        --m_pauseCount;
        return;
    }
    m_pauseCount = 0;
    Resume();
    m_isPauseFade = false;
    if (m_pauseFade) {
        // A running fade is turned back toward 0 dB, and a zero time uses a linear curve.
        SxTransitionMgr().ChangeParameter(m_pauseFade, kResumeFade, 0.0f, fade.timeMs,
                                          fade.timeMs ? fade.curve : SxCurve_Linear, SxValueMeaning_Default);
    } else if (fade.timeMs == 0) {
        // No fade and no fade time puts the pause ratio at 1 at once.
        m_pauseRatio = 1.0f;
        ComputeEffectiveVolumes();
    } else {
        m_pauseFade = StartFade(kResumeFade, DbFromRatio(m_pauseRatio), 0.0f, fade);
        if (!m_pauseFade) TransUpdateValue(kResumeFade, 0.0f, true);
    }
}

void CSxPBI::PlayToEnd(SxUniqueID) {
    // A loop count of 1 makes the current pass the last one.
    m_loopCount = 1;
    PostLower(SxLowerCmd_EndOfLoop);
}

void CSxPBI::SeekTime(int32_t ms, bool snap) {
    // Negative times seek to 0. The rate is divided by 1000 first: at 48000 Hz, 250 ms gives
    // 48*250 = 12000 samples, while at 44100 Hz, 1000 ms gives 44000, not 44100.
    m_seekSamples = (SxTimingSettings::sampleRate / 1000) * static_cast<uint32_t>(ms < 0 ? 0 : ms);
    m_seekFraction = 0.0f;
    m_seekByFraction = false;
    m_seekSnap = snap;
    PostLower(SxLowerCmd_Seek);
}

void CSxPBI::SeekPercent(float fraction, bool snap) {
    // The fraction is stored as given, and the voice resolves it against the duration.
    m_seekFraction = fraction;
    m_seekByFraction = true;
    m_seekSnap = snap;
    PostLower(SxLowerCmd_Seek);
}

void CSxPBI::TransUpdateValue(int32_t kind, float value, bool done) {
    const float ratio = RatioFromDb(value);
    switch (kind) {
        case kPlayFade:
        case kStopFade:
            m_playStopRatio = ratio;
            if (done) {
                m_playStopFade = nullptr;
                // A finished stop fade has already reached silence, so the voice stops quietly.
                if (m_isStopFade) StopInstance(true);
            }
            break;
        case kPauseFade:
        case kResumeFade:
            m_pauseRatio = ratio;
            if (done) {
                m_pauseFade = nullptr;
                // The voice is told: it does not watch the ratio, and would play on unheard.
                if (m_isPauseFade) Pause(false);
            }
            break;
        default:
            // Unknown kinds change nothing and skip the recompute.
            return;
    }
    ComputeEffectiveVolumes();
}

void CSxPBI::SetVolumeModifier(float factor, const void* key, uint32_t flags, bool exclusive) {
    // Bit 0 of flags splits one key into two sides.
    const uint32_t side = flags & 1;
    auto other = std::find_if(m_modifiers.begin(), m_modifiers.end(),
                              [&](const VolumeModifier& m) { return m.key == key && (m.flags & 1) != side; });
    if (exclusive && other != m_modifiers.end()) {
        // An exclusive modifier on side 1 gives way to an existing side-0 entry and changes
        // nothing.
        if (side) return;
        // The erase happens before the next search because it invalidates iterators into the
        // vector.
        m_modifiers.erase(other);
    }
    auto same = std::find_if(m_modifiers.begin(), m_modifiers.end(),
                             [&](const VolumeModifier& m) { return m.key == key && (m.flags & 1) == side; });
    // A factor of 1 removes the entry, except an exclusive side-0 one, which is stored so that it
    // keeps blocking side 1.
    if (factor == 1.0f && (!exclusive || side)) {
        if (same != m_modifiers.end()) m_modifiers.erase(same);
    } else if (same != m_modifiers.end()) {
        same->flags = flags;
        same->factor = factor;
    } else {
        m_modifiers.push_back(VolumeModifier{key, flags, factor});
    }
    ComputeEffectiveVolumes();
}

void CSxPBI::ComputeEffectiveVolumes() {
    float m = m_volumeFactor;
    for (const VolumeModifier& modifier : m_modifiers) m *= modifier.factor;
    const float f = std::max(m_playStopRatio * m * m_pauseRatio, 0.0f);
    // The level is capped at 0 dB, mapped to a ratio, scaled and mapped back. Sums of -12 dB with
    // f = 0.5 give 84.3*0.5 - 96.3 = -54.15 dB, and f = 0 gives silence.
    m_effectiveVolume = (std::min(m_sums.volume + m_offsets.volume, 0.0f) + 96.3f) * f - 96.3f;
    m_effectiveLFE = (std::min(m_sums.lfe + m_offsets.lfe, 0.0f) + 96.3f) * f - 96.3f;
}

void CSxPBI::RefreshParameters() {
    if (m_lifecycle & kParamsValid) return;
    m_sums = SxAudioSums();
    // Modifiers without bit 1 last only until the next refresh.
    m_modifiers.erase(
        std::remove_if(m_modifiers.begin(), m_modifiers.end(), [](const VolumeModifier& m) { return !(m.flags & 2); }),
        m_modifiers.end());
    ReadPositioning();
    // Offsets are drawn only on the first refresh, and later ones reuse them, so random offsets
    // stay fixed for the instance's life.
    const bool draw = !(m_lifecycle & kOffsetsDrawn);
    // The factor is reset before the tree multiplies its mute ratios into it.
    m_volumeFactor = 1.0f;
    m_node->GetAudioParameters(m_sums, SxParamMask_All, m_gameObj, draw, m_offsets, m_volumeFactor);
    if (m_motion) {
        // A motion instance plays through the motion buses, not the audio ones: their levels
        // reach it on its motion path, their pitch here.
        m_sums.pitch += SxBusRouting().MotionRoutePitch(m_node);
    } else {
        SxBusRouting().AddBusParameters(m_node, m_sums, SxParamMask_All, m_volumeFactor);
    }
    // What each parent adds for the child the instance plays under (a layer container's layers).
    for (const CSxParameterNodeBase* child = m_node; child && child->Parent(); child = child->Parent())
        child->Parent()->AddChildParameters(child->ID(), m_sums, SxParamMask_All, m_gameObj, m_volumeFactor);
    m_lifecycle |= kOffsetsDrawn;
    m_pitch = m_sums.pitch + m_offsets.pitch;
    m_lpf = m_sums.lpf + m_offsets.lpf;
    ComputeEffectiveVolumes();
    // Validity is set last, after every value is recomputed, and InvalidateParameters clears it.
    m_lifecycle |= kParamsValid;
}

SxPriorityParams SxCurrentPriority(CSxSoundBase* node, CSxRegisteredObj* gameObj) {
    SxPriorityParams priority;
    node->GetPriority(gameObj, priority.basePriority, priority.distanceOffset);
    priority.priority = SxDistancePriority(node, gameObj, priority.basePriority, priority.distanceOffset);
    return priority;
}

void CSxPBI::RefreshPriority() {
    const SxPriorityParams now = SxCurrentPriority(m_node, m_gameObj);
    // Where base and offset stay, the instance keeps the distance taken where its positions are
    // read: one that holds its start position is not weighed from where its object has gone.
    if (now.basePriority == m_priority.basePriority && now.distanceOffset == m_priority.distanceOffset) return;
    // A new base or offset takes the distance priority computed just now.
    m_priority = now;
}

void CSxPBI::NotifyStarted(float timeLeftMs) {
    // The source state is playing before the start is posted, so transport calls after it take the
    // playing paths.
    SetSourceState(kSourcePlaying);
    CSxURenderer::PostStarted(*this, timeLeftMs);
}

void CSxPBI::Destroy(uint32_t argument) {
    // The voice link is dropped before the end is posted.
    m_voice = nullptr;
    CSxURenderer::PostDestroyed(*this, argument);
}

}  // namespace SX
