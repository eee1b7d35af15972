/*
 * An action that plays the next item of a continuous chain of containers and, when nothing of it
 * plays, schedules the next alternative. It holds references on the continue list and the
 * instigator, and can hold two fades as a transition user on behalf of its pending action:
 * play/stop in slot 0 and pause/resume in slot 1, tracked by bits of m_fadeFlags. Execute stops
 * the previous instance with a fade, plays the target node with the chain's history, pauses and
 * fades, then drops the list, so a later Execute finds no list and returns SX_IDNotFound.
 * BreakToNode trims the chain when one of its nodes stops and retargets the action;
 * SxScheduleChainItem queues an action, paused when asked.
 */
#include "sound/engine/containers/CSxActionPlayAndContinue.h"

#include <algorithm>

#include "sound/engine/base/SxManagers.h"
#include "sound/engine/audio/CSxAudioMgr.h"
#include "sound/engine/containers/CSxContinuousPBI.h"
#include "sound/engine/containers/CSxMultiPlayNode.h"
#include "sound/engine/containers/SxContinueList.h"
#include "sound/engine/hierarchy/CSxParameterNodeBase.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/registry/CSxRegisteredObj.h"
#include "sound/engine/transitions/CSxTransition.h"
#include "sound/engine/transitions/SxTimingSettings.h"
#include "sound/engine/upper/CSxPBI.h"

namespace SX {

CSxActionPlayAndContinue* CSxActionPlayAndContinue::Create(SxContinueList* list) {
    return SxNew<CSxActionPlayAndContinue>(g_DefaultPoolId, list);
}

CSxActionPlayAndContinue::CSxActionPlayAndContinue(SxContinueList* list)
    : CSxActionPlay(SxActionType_PlayAndContinue, 0), m_list(list) {
    // The reference is given up by DropList, reached from Execute, BreakToNode and the destructor.
    if (m_list) m_list->AddRef();
}

CSxActionPlayAndContinue::~CSxActionPlayAndContinue() {
    // The fades go first so the held transitions drop their user before the list and the
    // instigator are released.
    ReleaseHeldFades();
    DropList();
    if (m_instigator) m_instigator->Release();
}

void CSxActionPlayAndContinue::DropList() {
    if (m_list) m_list->Release();
    m_list = nullptr;
}

// AddRef before Release, so passing the instigator already held cannot drop its last reference.
void CSxActionPlayAndContinue::SetInstigator(CSxPBIAware* instigator) {
    if (instigator) instigator->AddRef();
    if (m_instigator) m_instigator->Release();
    m_instigator = instigator;
}

// Not referenced; ForgetInstance clears it when that instance goes away.
void CSxActionPlayAndContinue::SetPreviousInstance(CSxPBI* instance, const SxFadeParams& fadeOut) {
    m_previous = instance;
    m_fadeOut = fadeOut;
}

void CSxActionPlayAndContinue::ForgetInstance(const CSxPBI* instance) {
    if (m_previous == instance) m_previous = nullptr;
}

void CSxActionPlayAndContinue::HoldFades(CSxTransition* playStop, CSxTransition* pauseResume, ITransitionable* user) {
    // Fades held from an earlier call are let go first, so their transitions do not keep the old
    // user registered.
    ReleaseHeldFades();
    m_fadeUser = user;
    CSxTransition* const fades[2] = {playStop, pauseResume};
    for (uint32_t i = 0; i < 2; ++i) {
        if (!fades[i]) continue;
        const SXRESULT added = fades[i]->AddTransitionUser(user);
        // A user already registered counts as held, so its bit is set and ReleaseFade later
        // removes it; any other failure leaves that slot empty.
        if (added != SX_Success && added != SX_AlreadyTransitionUser) continue;
        m_fades[i] = fades[i];
        // Bit i marks slot i: 1 for play/stop, 2 for pause/resume, 3 when both are held.
        m_fadeFlags = static_cast<uint8_t>(m_fadeFlags | (1u << i));
    }
}

void CSxActionPlayAndContinue::ReleaseFade(uint32_t index) {
    if (!HoldsFade(index)) return;
    m_fades[index]->RemoveTransitionUser(m_fadeUser);
    m_fades[index] = nullptr;
    m_fadeFlags = static_cast<uint8_t>(m_fadeFlags & ~(1u << index));
}

// Only the pause/resume slot; a held play/stop fade stays.
void CSxActionPlayAndContinue::ReleaseFadeTransition() { ReleaseFade(1); }

// A master resume clears every pause; any other undoes one and never goes below zero. For example,
// a count of 2 becomes 1, or 0 on a master resume.
void CSxActionPlayAndContinue::ChainResumed(bool master) {
    ReleaseFadeTransition();
    if (master)
        m_pauseCount = 0;
    else if (m_pauseCount)
        --m_pauseCount;
}

void CSxActionPlayAndContinue::ReleaseHeldFades() {
    ReleaseFade(0);
    ReleaseFade(1);
}

// Returns what the caller does next: drop the chain when the stop fade ended, pause it with the
// handed-out count when the pause fade ended, else nothing.
uint32_t CSxActionPlayAndContinue::HeldFadeEnded(int32_t kind, uint32_t& pauses) {
    // The ended ramp lets its users go by itself.
    if (kind == ITransitionable::kPlayFade || kind == ITransitionable::kStopFade) {
        // The slot is cleared without RemoveTransitionUser because the ended transition has
        // already let its users go.
        m_fades[0] = nullptr;
        m_fadeFlags = static_cast<uint8_t>(m_fadeFlags & ~1u);
        return kind == ITransitionable::kStopFade ? SxHeldFadeEnd_Drop : SxHeldFadeEnd_None;
    }
    if (kind == ITransitionable::kPauseFade || kind == CSxPBI::kResumeFade) {
        m_fades[1] = nullptr;
        m_fadeFlags = static_cast<uint8_t>(m_fadeFlags & ~2u);
        if (kind != ITransitionable::kPauseFade) return SxHeldFadeEnd_None;
        // The accumulated pauses move to the caller and the count is reset so they are not applied
        // twice; a count of 2 gives pauses 2 and leaves 0.
        pauses = m_pauseCount;
        m_pauseCount = 0;
        return SxHeldFadeEnd_Pause;
    }
    return SxHeldFadeEnd_None;
}

SXRESULT CSxActionPlayAndContinue::Execute(SxPendingAction& pending) {
    // The item that plays fades out while the next one fades in.
    if (m_previous) {
        // Cleared before the stop, so no later call reaches that instance again.
        CSxPBI* previous = m_previous;
        m_previous = nullptr;
        previous->StopWithFade(m_fadeOut, true);
    }
    CSxParameterNodeBase* node = FindNode(TargetID());
    // A missing node or list ends the action: a found node is released, the list is dropped and
    // SX_IDNotFound returned.
    if (!node || !m_list) {
        if (node) node->Release();
        DropList();
        return SX_IDNotFound;
    }
    SxPBIParams params;
    params.gameObj = GameObjectOf(pending);
    // Another chain of the same containers holds their limit: this one goes no further.
    if (m_list->LimitTaken(params.gameObj)) {
        // Each reference taken so far is released before refusing.
        if (params.gameObj) params.gameObj->Release();
        node->Release();
        DropList();
        return SX_Refused;
    }
    params.continuous = 1;
    params.instigator = m_instigator;
    params.fade = m_fadeIn;
    params.history = m_history;
    params.continueList = m_list;
    params.externalSources = pending.externalSources.array;
    // The external sources are referenced for the play and released after it.
    if (params.externalSources) params.externalSources->AddRef();
    params.playingID = pending.playingID;
    params.sampleOffset = pending.sampleOffset;
    params.continuousSequence = m_continuousSequence;
    params.pauseCount = m_pauseCount;
    params.sampleAccurate = m_sampleAccurate;
    // The new item goes on under the chain's fades that still run.
    params.playStopFade = m_fades[0];
    params.pauseFade = m_fades[1];
    params.pathHandOver = &m_path;
    // Counted before Play, so even a failed Play that still added an instance to the chain (say 5
    // before, 6 after) keeps its result and schedules no alternative.
    const uint32_t made = m_list->InstancesMade();
    SXRESULT result = node->Play(params);
    // The fades were handed to the new item; this action lets them go whether Play succeeded or
    // not.
    ReleaseHeldFades();
    m_path.Release();
    // Nothing of the item plays and no instance of it goes on with the chain: the next one.
    if (result != SX_Success && m_list->InstancesMade() == made) result = SxPlayNextAlternative(params);
    if (params.gameObj) params.gameObj->Release();
    if (params.externalSources) params.externalSources->Release();
    node->Release();
    // Dropping the list makes the action good for one play.
    DropList();
    return result;
}

namespace {
// Whether the node with the ID is the node or one of its ancestors.
bool IsAtOrBelow(const CSxParameterNodeBase* node, SxUniqueID id) {
    // A null node gives false.
    for (; node; node = node->Parent())
        if (node->ID() == id) return true;
    return false;
}
}  // namespace

// True when any level of the list or the target node lies at or under the element.
bool CSxActionPlayAndContinue::ContinuesUnder(SxUniqueID elementID) const {
    if (m_list)
        for (uint32_t i = 0; i < m_list->Length(); ++i)
            if (IsAtOrBelow(m_list->Item(i).Node(), elementID)) return true;
    CSxParameterNodeBase* target = FindNode(TargetID());
    const bool under = target && IsAtOrBelow(target, elementID);
    if (target) target->Release();
    return under;
}

bool CSxActionPlayAndContinue::BreakToNode(SxUniqueID stoppedID, SxPendingAction& pending) {
    // True means nothing of the chain is left to play here: no list, an emptied list or no child
    // selected; false means the stopped node is outside the chain or the action was retargeted.
    if (!m_list) return true;
    if (!ContinuesUnder(stoppedID)) return false;
    // Levels are trimmed from the innermost outward while they lie inside the stopped node.
    while (SxContinueListItem* item = m_list->Last()) {
        if (item->multiPlay) {
            // The stopped node holds the switch or layer container: this child's share of the
            // chain above goes with it. Below the container, the chain above goes on once the
            // container's other children have ended.
            if (IsAtOrBelow(item->multiPlay, stoppedID)) {
                // The emptied list is dropped below and true returned.
                m_list->Clear();
                break;
            }
            SxContinueList* outer = m_list->HandOver();
            DropList();
            // With no outer list the chain ends here.
            if (!outer) return true;
            m_list = outer;
            continue;
        }
        // The first level outside the stopped node stops the trimming; it picks the next child
        // below.
        if (!IsAtOrBelow(item->container, stoppedID)) break;
        // The entry of this level and those of the step levels below it go.
        SxCutHistoryToContinuous(m_history);
        // The count is lowered only when above zero.
        if (m_history.count) --m_history.count;
        SxCutHistoryToContinuous(m_history);
        m_list->RemoveLast();
    }
    SxContinueListItem* item = m_list->Last();
    if (!item) {
        DropList();
        return true;
    }
    uint16_t position;
    SxUniqueID childID;
    CSxRegisteredObj* gameObj = GameObjectOf(pending);
    // The container picks the next child for the game object and writes its position and ID.
    CSxParameterNodeBase* child = item->container->SelectContinuousChild(gameObj, position, childID, *item);
    if (gameObj) gameObj->Release();
    if (!child) return true;
    // Only the ID and position are kept, so the child's reference goes at once.
    child->Release();
    SxCutHistoryToContinuous(m_history);
    // Stored only for a count of 1 to 32, keeping the index within 0 to 31.
    if (m_history.count && m_history.count <= 32) m_history.positions[m_history.count - 1] = position;
    SetElementID(childID);
    // What played the stopped level is stopped: nothing to fade out.
    m_previous = nullptr;
    return false;
}

SXRESULT SxPlayNextAlternative(SxPBIParams& params) {
    SxContinueList* list = params.continueList;
    // Without a continue list there is no alternative to play.
    if (!list) return SX_Fail;
    SxPlayHistory& history = params.history;
    SxUniqueID childID = 0;
    bool deferred;
    // The list stays referenced across the selection and is released once the new action holds its
    // own, or the selection fails.
    list->AddRef();
    CSxRanSeqCntr* container = SxContinueList::SelectNext(list, params.gameObj, history, childID, false, deferred);
    if (!container) {
        if (list) list->Release();
        return SX_Fail;
    }
    // Any mode other than 3 waits 10 * 1024 = 10240 samples; mode 3 waits the container's
    // transition time converted to samples.
    constexpr int32_t kAlternativeDelay = 10 * 1024;
    const int32_t delay = container->TransitionMode() == 3
                              ? SxTimeConv::MillisecondsToSamples(container->TransitionTime(params.gameObj))
                              : kAlternativeDelay;
    // The action takes its own reference on the list, so the local one is released right after.
    CSxActionPlayAndContinue* action = CSxActionPlayAndContinue::Create(list);
    list->Release();
    if (!action) return SX_Fail;
    action->SetElementID(childID);
    action->SetHistory(history);
    action->SetInstigator(params.instigator);
    SxChainItemTiming timing;
    timing.delaySamples = delay;
    timing.pauseCount = params.pauseCount;
    // With pauses pending and a delay past the look-ahead, the action is queued already paused.
    timing.pauseAtOnce = true;
    const bool scheduled = SxScheduleChainItem(*action, params.playingID, params.gameObj, timing);
    // The creator's reference is released once scheduling is done.
    action->Release();
    return scheduled ? SX_Success : SX_Fail;
}

bool SxScheduleChainItem(CSxActionPlayAndContinue& action, SxPlayingID playingID, CSxRegisteredObj* gameObj,
                         const SxChainItemTiming& timing) {
    auto* pending = SxNew<SxPendingAction>(g_DefaultPoolId);
    if (!pending) return false;
    // Negative delays are clamped to 0.
    const int32_t delay = std::max(timing.delaySamples, 0);
    action.SetDelaySamples(delay);
    // An action within the look-ahead runs at once and is not left to pause.
    const bool waits = static_cast<uint32_t>(delay / CSxContinuousPBI::kFrameSamples) > SxAudioMgr().LookAhead();
    const bool pauseNow = waits && timing.pauseAtOnce && timing.pauseCount != 0;
    // Paused now, the pending action counts the resumes; the item then starts as asked.
    action.SetPauseCount(pauseNow ? 0 : timing.pauseCount);
    pending->action = &action;
    pending->playingID = playingID;
    // No game object makes the action apply to every game object.
    pending->gameObject = gameObj ? gameObj->ID() : SxAllGameObjects;
    // The pending action is the transition user the fades are held for.
    action.HoldFades(timing.playStopFade, timing.pauseFade, pending);
    SxAudioMgr().EnqueueOrExecuteAction(pending);
    // Paused after being queued, with the number of resumes it must see before it starts.
    if (pauseNow) SxAudioMgr().PausePendingAction(pending, timing.pauseCount);
    return true;
}

}  // namespace SX
