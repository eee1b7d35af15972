/*
 * Creates, retargets, steps and frees the transitions held in two pointer lists, each capped at
 * m_max entries that Init reserves up front. AddTransitionToList allocates from the default pool
 * while the list has room. Otherwise it finishes the entry with the highest progress and reuses
 * it. ProcessTransitionsList runs once per frame: it applies pause and resume requests, steps the
 * running transitions, and deletes those that have finished or that all their users have left.
 * Removal swaps the last entry into the freed slot, so the list order is not kept.
 */
#include "sound/engine/transitions/CSxTransitionMgr.h"

#include <algorithm>

#include "sound/engine/curves/SxCurveTable.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/transitions/SxTimingSettings.h"

namespace SX {

namespace {

// A decreasing ramp runs the mirrored shape; the two S-curves are their own mirrors.
SxCurveInterpolation Mirrored(SxCurveInterpolation shape) {
    // The S-curves and every shape after SxCurve_Exp3 come back unchanged; the others are mapped
    // to their counterpart.
    if (shape == SxCurve_SCurve || shape == SxCurve_InvSCurve || shape > SxCurve_Exp3) return shape;
    return static_cast<SxCurveInterpolation>(8 - shape);
}

}  // namespace

SXRESULT CSxTransitionMgr::Init(uint32_t maxPerList) {
    // Term first, so a second Init deletes the transitions of the first.
    Term();
    m_max = maxPerList ? maxPerList : kDefaultMax;
    for (SxArray<CSxTransition*>& list : m_lists) {
        list.SetPool(g_DefaultPoolId);
        // A failure on either list undoes both lists and leaves m_max at 0, which makes
        // AddTransitionToList refuse everything.
        if (!list.Reserve(m_max)) {
            Term();
            return SX_InsufficientMemory;
        }
    }
    return SX_Success;
}

void CSxTransitionMgr::Term() {
    for (SxArray<CSxTransition*>& list : m_lists) {
        // Every transition still listed is deleted here along with the storage of its list.
        for (CSxTransition* transition : list) SxDelete(g_DefaultPoolId, transition);
        list.Term();
    }
    m_max = 0;
}

void CSxTransitionMgr::RemoveAt(SxArray<CSxTransition*>& list, uint32_t index) {
    SxDelete(g_DefaultPoolId, list[index]);
    // EraseSwap moves the last entry into index, so a caller walking the list must not advance
    // past index afterwards.
    list.EraseSwap(index);
}

// Brings the most advanced transition to its end (its users get the final value) and
// hands it back out of the list for reuse; null when none has progressed yet.
CSxTransition* CSxTransitionMgr::TakeOverMostAdvanced(SxArray<CSxTransition*>& list) {
    // Only entries with progress above 0 qualify, so new or not yet started transitions are never
    // taken over.
    int32_t best = -1;
    for (uint32_t i = 0; i < list.Length(); ++i)
        if (list[i]->m_progress > 0.0f && (best < 0 || list[i]->m_progress > list[best]->m_progress))
            best = static_cast<int32_t>(i);
    if (best < 0) return nullptr;
    CSxTransition* transition = list[best];
    // A zero duration makes Step deliver the target to every user with done set. Clear then
    // empties the users and sets the state back to Running for the new request.
    transition->m_duration = 0.0f;
    transition->Step(g_uSxAudioFrameCounter);
    transition->Clear();
    list.EraseSwap(static_cast<uint32_t>(best));
    return transition;
}

CSxTransition* CSxTransitionMgr::AddTransitionToList(const SxTransitionParams& params, bool startNow, List list) {
    // An m_max of 0 means Init has not succeeded; a null user is refused as well.
    if (m_max == 0 || !params.user) return nullptr;
    // Any list value other than kStateList goes to the fade list.
    SxArray<CSxTransition*>& entries = m_lists[list == kStateList ? kStateList : kFadeList];
    CSxTransition* transition = nullptr;
    if (entries.Length() < m_max) transition = SxNew<CSxTransition>(g_DefaultPoolId);
    // Recycling covers both a full list and a failed allocation.
    if (!transition) transition = TakeOverMostAdvanced(entries);
    if (!transition) return nullptr;

    transition->m_targetID = params.targetID;
    transition->m_flags = params.dB ? CSxTransition::kDb : 0;
    // The ramp runs in linear gain, and CurrentValue converts the value back to decibels for the
    // users.
    float start = params.dB ? SxMath::LookupDBToLinear(params.startValue) : params.startValue;
    float target = params.dB ? SxMath::LookupDBToLinear(params.targetValue) : params.targetValue;
    transition->m_start = transition->m_current = start;
    transition->m_target = target;
    // Mirroring applies only when the ramp does not rise. For example, start 1.0 and target 0.5
    // use the mirrored shape, while 0.5 to 1.0 keeps the given one.
    transition->m_shape = params.mirror && !(target > start) ? Mirrored(params.shape) : params.shape;
    // frameOffset pushes the start into the future; Step keeps the progress at 0 until that frame.
    transition->m_startTime = static_cast<float>(g_uSxAudioFrameCounter + params.frameOffset);
    transition->m_duration = static_cast<float>(SxTimingSettings::MillisecondsToFrames(params.durationMs));
    transition->m_progress = 0.0f;
    // A transition taken over is already out of the list, so deleting it here leaves no stale
    // pointer in entries.
    if (transition->AddTransitionUser(params.user) != SX_Success || !entries.AddLast(transition)) {
        SxDelete(g_DefaultPoolId, transition);
        return nullptr;
    }
    if (startNow) {
        transition->m_state = CSxTransition::Running;
    } else {
        // m_pauseStart lets a later resume shift the start by the frames spent waiting.
        transition->m_state = CSxTransition::Paused;
        transition->m_pauseStart = g_uSxAudioFrameCounter;
    }
    return transition;
}

void CSxTransitionMgr::ChangeParameter(CSxTransition* transition, int32_t targetID, float newTarget,
                                       uint32_t durationMs, SxCurveInterpolation shape, SxValueMeaning meaning) {
    const uint32_t now = g_uSxAudioFrameCounter;
    const bool dB = (transition->m_flags & CSxTransition::kDb) != 0;
    if (dB) newTarget = SxMath::LookupDBToLinear(newTarget);
    // Once it has stepped, a retarget ramps from the value it reached. Before that, the original
    // start stays.
    if (transition->m_flags & CSxTransition::kHasRun) transition->m_start = transition->m_current;
    if (meaning == SxValueMeaning_Offset)
        newTarget = dB ? transition->m_target * newTarget : transition->m_target + newTarget;

    transition->m_shape = newTarget > transition->m_start || shape == SxCurve_SCurve || shape == SxCurve_InvSCurve
                              ? shape
                              : Mirrored(shape);
    float frames = static_cast<float>(SxTimingSettings::MillisecondsToFrames(durationMs));
    // Example: a duration of 100 frames started 40 frames ago leaves 60. A same-kind fade asking
    // for 90 frames gets 60, and one asking for 30 frames keeps 30.
    if (targetID == transition->m_targetID && (targetID & ITransitionable::kFadeBits) != 0) {
        // A fade retargeted by a fade of the same kind never takes longer than what was left.
        float remaining = transition->m_duration - (static_cast<float>(now) - transition->m_startTime);
        frames = std::min(frames, std::max(0.0f, remaining));
    }
    transition->m_targetID = targetID;
    transition->m_target = newTarget;
    transition->m_duration = frames;
    // The state is left as it is; only the ramp restarts at now, from m_start to the new target.
    transition->m_startTime = static_cast<float>(now);
}

void CSxTransitionMgr::ProcessTransitionsList(uint32_t now) {
    for (SxArray<CSxTransition*>& list : m_lists) {
        for (uint32_t i = 0; i < list.Length();) {
            CSxTransition* t = list[i];
            switch (t->m_state) {
                case CSxTransition::ToBeRemoved:
                    RemoveAt(list, i);
                    // The swapped-in entry now sits at i, so i is not advanced.
                    continue;
                case CSxTransition::PauseRequested:
                    t->m_pauseStart = now;
                    t->m_state = CSxTransition::Paused;
                    break;
                case CSxTransition::ResumeRequested:
                    // Example: paused at frame 200 and resumed at 230, the start moves 30 frames
                    // later, so the progress carries on where it stopped.
                    t->m_startTime += static_cast<float>(now - t->m_pauseStart);
                    t->m_state = CSxTransition::Running;
                    break;
                case CSxTransition::Running:
                    if (t->Step(now)) {
                        RemoveAt(list, i);
                        continue;
                    }
                    break;
                // Paused and Terminated transitions are left untouched this frame.
                default:
                    break;
            }
            ++i;
        }
    }
}

}  // namespace SX
