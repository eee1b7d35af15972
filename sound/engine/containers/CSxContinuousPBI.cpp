#include "sound/engine/containers/CSxContinuousPBI.h"

#include <algorithm>

#include "sound/engine/base/SxManagers.h"
#include "sound/engine/audio/CSxAudioMgr.h"
#include "sound/engine/containers/CSxActionPlayAndContinue.h"
#include "sound/engine/containers/SxContinueList.h"
#include "sound/engine/hierarchy/CSxSoundBase.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/registry/CSxRegisteredObj.h"
#include "sound/engine/transitions/CSxTransition.h"
#include "sound/engine/transitions/SxTimingSettings.h"
#include "sound/engine/upper/CSxURenderer.h"

namespace SX {

CSxContinuousPBI::CSxContinuousPBI(CSxSoundBase* node, CSxSource* source, const SxPBIParams& params,
                                   const SxPriorityParams& priority)
    : CSxPBI(node, source, params, priority),
      m_takenFades{params.playStopFade, params.pauseFade},
      m_history(params.history),
      m_sampleAccurate(params.sampleAccurate != 0) {
    if (params.continueList) {
        m_list = params.continueList;
        m_list->AddRef();
        m_list->NoteInstance();
    }
    m_instigator = params.instigator;
    if (m_instigator) m_instigator->AddRef();
}

CSxContinuousPBI::~CSxContinuousPBI() {
    ReleaseList();
    if (m_instigator) m_instigator->Release();
}

SXRESULT CSxContinuousPBI::Init(const SxPathHandOver* handedPath) {
    const SXRESULT result = CSxPBI::Init(handedPath);
    for (CSxTransition*& fade : m_takenFades) {
        CSxTransition* transition = fade;
        fade = nullptr;
        if (!transition) continue;
        const int32_t kind = transition->TargetID();
        const SXRESULT attached = transition->AddTransitionUser(this);
        if (attached == SX_TransitionFinished) {
            // The chain faded out before this item could start: a stop ends it at once, a pause
            // starts it paused.
            if (kind == kStopFade) SetPlayState(PlayState_StopAtOnce);
            if (kind == kPauseFade && GetPlayState() == PlayState_AsAsked) SetPlayState(PlayState_Paused);
        } else if (attached == SX_Success || attached == SX_AlreadyTransitionUser) {
            FollowFade(transition);
        }
    }
    if (GetPlayState() == PlayState_AsAsked && PauseCount() != 0 && !PauseFade()) SetPlayState(PlayState_Paused);
    return result;
}

void CSxContinuousPBI::ReleaseList() {
    if (!m_list) return;
    m_list->Release();
    m_list = nullptr;
}

void CSxContinuousPBI::PrepareNextItem(bool early) {
    if (m_prepared) return;
    if (!m_list) {
        m_prepared = true;
        return;
    }
    SxUniqueID childID = 0;
    bool deferred = false;
    CSxRanSeqCntr* container = SxContinueList::SelectNext(m_list, GameObj(), m_history, childID, early, deferred);
    if (deferred) return;
    m_prepared = true;
    if (!container) {
        ReleaseList();
        return;
    }
    m_nextItem = childID;
    const uint8_t mode = container->TransitionMode();
    m_transition = mode <= Transition_TriggerRate ? static_cast<TransitionType>(mode) : Transition_None;
    const bool timed = m_transition == Transition_Crossfade || m_transition == Transition_CrossfadePower ||
                       m_transition == Transition_Delay || m_transition == Transition_TriggerRate;
    m_transitionMs = timed ? container->TransitionTime(GameObj()) : 0.0f;
}

namespace {
uint32_t s_lastSequence = 0;
}  // namespace

bool CSxContinuousPBI::Schedule(const ScheduleArgs& args) {
    if (!m_list || m_nextItem == 0) return false;
    CSxActionPlayAndContinue* action = CSxActionPlayAndContinue::Create(m_list);
    if (!action) return false;
    action->SetElementID(m_nextItem);
    action->SetHistory(m_history);
    action->SetInstigator(m_instigator);
    action->SetFadeIn(args.fadeIn);
    action->SetContinuousSequence(args.continuousSequence);
    action->SetSampleAccurate(m_sampleAccurate);
    action->HoldPath(PathFollower());
    // Until this instance goes: its end tells every waiting chain of plays to forget it.
    if (args.fadeOutThis) action->SetPreviousInstance(this, args.fadeOut);
    m_nextItem = 0;
    m_scheduled = true;
    // The list goes to the action first: an item due at once is played now, and its instance
    // takes the list over.
    ReleaseList();
    SxChainItemTiming timing;
    timing.delaySamples = args.delaySamples;
    timing.pauseCount = PauseCount();
    timing.pauseAtOnce = args.pauseAtOnce;
    timing.playStopFade = args.passPlayStopFade ? PlayStopFade() : nullptr;
    timing.pauseFade = args.passPauseFade ? PauseFade() : nullptr;
    const bool scheduled = SxScheduleChainItem(*action, PlayingID(), GameObj(), timing);
    action->Release();
    return scheduled;
}

int32_t CSxContinuousPBI::TriggerRateDelay(float rateMs) const {
    // The shortest step: a frame, or for sample-accurate timing 8 samples at 48 kHz.
    const uint32_t rate = std::max<uint32_t>(SxTimingSettings::sampleRate, 1);
    const int32_t least = m_sampleAccurate ? static_cast<uint16_t>(384000 / rate) : kFrameSamples;
    int32_t delay = std::max(SxTimeConv::MillisecondsToSamples(rateMs), least);
    // Counted from the frame after the one this item started in: its start lies that far
    // before (a frame less the sample it started on).
    const int32_t offset = static_cast<int32_t>(StartFrameOffset()) - kFrameSamples;
    if (offset + least > 0) delay += offset + least;
    return delay;
}

void CSxContinuousPBI::NotifyTimeLeft(float timeLeftMs) {
    if (!m_list || m_scheduled || IsStopping() || IsStopRequested()) return;
    PrepareNextItem(true);
    if (m_nextItem == 0) return;
    switch (m_transition) {
        case Transition_Crossfade:
        case Transition_CrossfadePower: {
            if (timeLeftMs < kMinCrossfadeTimeLeftMs) return;
            const float fadeMs = std::min(timeLeftMs * 0.5f, m_transitionMs);
            const auto fade = static_cast<uint32_t>(fadeMs);
            const SxCurveInterpolation curve =
                m_transition == Transition_CrossfadePower ? SxCurve_Sine : SxCurve_Linear;
            ScheduleArgs args;
            args.delaySamples = SxTimeConv::MillisecondsToSamples(timeLeftMs - fadeMs);
            args.fadeIn = args.fadeOut = SxFadeParams{fade, curve};
            args.fadeOutThis = true;
            // An item that started under a paused chain leaves its successor held until the
            // resume: the cross-fade would otherwise stop this paused item at once.
            args.pauseAtOnce = true;
            Schedule(args);
            return;
        }
        case Transition_TriggerRate: {
            ScheduleArgs args;
            args.delaySamples = TriggerRateDelay(m_transitionMs);
            // This runs once the frame is rendered: an action within the look-ahead plays at
            // once, in the next frame, so it is told a frame less.
            if (static_cast<uint32_t>(args.delaySamples / kFrameSamples) <= SxAudioMgr().LookAhead())
                args.delaySamples -= kFrameSamples;
            // A paused chain holds the item that waits; the play/stop fade of this item goes on.
            args.pauseAtOnce = args.delaySamples >= kFrameSamples;
            args.passPlayStopFade = true;
            Schedule(args);
            return;
        }
        case Transition_SampleAccurate: {
            // Played now, the next item waits on this one's voice and starts on the sample after
            // its last.
            if (ContinuousSequence() == 0) {
                if (++s_lastSequence == 0) ++s_lastSequence;
                SetContinuousSequence(s_lastSequence);
            }
            ScheduleArgs args;
            args.continuousSequence = ContinuousSequence();
            args.passPlayStopFade = args.passPauseFade = true;
            Schedule(args);
            return;
        }
        default:
            return;
    }
}

void CSxContinuousPBI::Term(bool initFailed) {
    // An engine that terminates ends its chains with their instances.
    if (m_list && !m_scheduled && !CSxURenderer::IsTerminating()) {
        PrepareNextItem(false);
        const bool crossfade = m_transition == Transition_Crossfade || m_transition == Transition_CrossfadePower;
        CSxIndexable* next = m_nextItem ? SxObjectIndex().GetPtrAndAddRef(SxIndex_Node, m_nextItem) : nullptr;
        if (next && !IsStopped() && !(IsStopRequested() && crossfade)) {
            ScheduleArgs args;
            const int32_t transition = SxTimeConv::MillisecondsToSamples(m_transitionMs);
            if (!IsFinished() && !initFailed) {
                if (m_transition == Transition_Delay) args.delaySamples = transition;
            } else {
                // An item that played to its end still has its last frames in flight (the
                // look-ahead and the output's ten) before the next one starts.
                const uint32_t lookAhead = SxAudioMgr().LookAhead();
                args.delaySamples = static_cast<int32_t>((lookAhead + 10) * kFrameSamples);
                if (m_transition == Transition_Delay) args.delaySamples = std::max(args.delaySamples, transition);
            }
            // Under a pause still fading this item out, the next item waits for the fade's end
            // (which pauses it) or follows the fade; otherwise a paused chain holds it at once.
            args.pauseAtOnce = m_transitionMs != 0.0f && !PauseFade();
            args.passPlayStopFade = args.passPauseFade = true;
            Schedule(args);
        }
        if (next) next->Release();
    }
    ReleaseList();
    // No chain of plays waiting may fade this instance out once it is gone.
    SxAudioMgr().NotifyPlayAndContinuePending(this);
    CSxPBI::Term(initFailed);
}

void CSxContinuousPBI::PlayToEnd(SxUniqueID breakerID) {
    m_nextItem = 0;
    m_prepared = false;
    // The levels up to the breaking node's go; a switch or layer container's level lets the
    // chain above it go as well.
    while (m_list) {
        SxContinueListItem* item = m_list->Last();
        if (!item) {
            ReleaseList();
            break;
        }
        const bool found = item->Node()->ID() == breakerID;
        if (item->container) {
            SxCutHistoryToContinuous(m_history);
            if (m_history.count) --m_history.count;
        }
        m_list->RemoveLast();
        if (found) break;
    }
    if (m_list && m_list->Length() == 0) ReleaseList();
    CSxPBI::PlayToEnd(breakerID);
}

bool CSxContinuousPBI::MaySeek() const {
    // Every random/sequence container above counts, in step mode as well: the chain's timing may
    // pass through it.
    for (const CSxParameterNodeBase* node = Node()->Parent(); node; node = node->Parent()) {
        if (node->NodeCategory() != SxNodeCategory_RanSeq) continue;
        switch (static_cast<const CSxRanSeqCntr*>(node)->TransitionMode()) {
            case Transition_Crossfade:
            case Transition_CrossfadePower:
            case Transition_TriggerRate:
                return false;
            case Transition_SampleAccurate:
                if (!m_sampleAccurate) return false;
                break;
            default:
                break;
        }
    }
    return true;
}

void CSxContinuousPBI::SeekTime(int32_t ms, bool snap) {
    if (MaySeek()) CSxPBI::SeekTime(ms, snap);
}

void CSxContinuousPBI::SeekPercent(float fraction, bool snap) {
    if (MaySeek()) CSxPBI::SeekPercent(fraction, snap);
}

}  // namespace SX
