/*
 * Keeps a transition's list of users and its pause state, and computes the value of each step. The
 * manager calls Step once per frame while the transition is Running, and calls Clear when it
 * reuses one. Pause and Resume only post a request, and the manager applies it at its next frame.
 */
#include "sound/engine/transitions/CSxTransition.h"

#include <algorithm>

#include "sound/engine/curves/SxCurveTable.h"

namespace SX {

SXRESULT CSxTransition::AddTransitionUser(ITransitionable* user) {
    // A ramp that has delivered its target takes no one on: the newcomer applies its end itself.
    if (m_state == Terminated) return SX_TransitionFinished;
    // Checked before the cap so that a second add of a present user reports the duplicate and not
    // a full list.
    if (m_users.Find(user) >= 0) return SX_AlreadyTransitionUser;
    // m_userCount is a uint8_t, so the cap of 255 keeps it from wrapping back to 0.
    if (m_userCount >= kMaxUsers || !m_users.AddLast(user)) return SX_TooManyTransitionUsers;
    ++m_userCount;
    return SX_Success;
}

SXRESULT CSxTransition::RemoveTransitionUser(ITransitionable* user) {
    int32_t index = m_users.Find(user);
    if (index < 0) return SX_NotTransitionUser;
    m_users.Erase(static_cast<uint32_t>(index));
    // The manager deletes a ToBeRemoved transition on its next pass, so the last user must not be
    // called again.
    if (--m_userCount == 0) m_state = ToBeRemoved;
    return SX_Success;
}

void CSxTransition::Pause() {
    // Pausing while a resume is still pending drops that resume and keeps the m_pauseStart of the
    // earlier pause.
    if (m_state == Running)
        m_state = PauseRequested;
    else if (m_state == ResumeRequested)
        m_state = Paused;
}

void CSxTransition::Resume() {
    if (m_state == Paused)
        m_state = ResumeRequested;
    else if (m_state == PauseRequested)
        m_state = Running;
}

float CSxTransition::CurrentValue() const { return (m_flags & kDb) ? SxMath::LinearToDB(m_current) : m_current; }

bool CSxTransition::Step(uint32_t now) {
    const float elapsed = static_cast<float>(now) - m_startTime;
    // A zero duration takes the done branch and never divides. For example, with start 100,
    // duration 10 and now 105, the progress is 0.5. Before the start, the elapsed time is negative
    // and the progress is clamped to 0.
    bool done = m_duration == 0.0f || elapsed / m_duration >= 1.0f;
    if (done) {
        m_current = m_target;
        m_progress = 1.0f;
    } else {
        m_progress = std::max(0.0f, elapsed / m_duration);
        m_current = SxMath::InterpolateCurve(m_progress, m_start, m_target, m_shape);
    }
    // kHasRun tells ChangeParameter that m_current holds a computed value to restart from.
    m_flags |= kHasRun;
    const float value = CurrentValue();
    // A user may leave while it is being called; the next one then sits at the same index.
    for (uint32_t i = 0; i < m_users.Length();) {
        ITransitionable* user = m_users[i];
        user->TransUpdateValue(m_targetID, value, done);
        // The index only advances when the same user is still there, so a user that removed itself
        // is not followed by a skipped neighbour.
        if (i < m_users.Length() && m_users[i] == user) ++i;
    }
    if (done) m_state = Terminated;
    return done;
}

// Only the per-run state is reset; the caller writes the start, target, shape and timing afresh.
void CSxTransition::Clear() {
    m_users.RemoveAll();
    m_userCount = 0;
    m_flags = 0;
    m_progress = 0.0f;
    m_pauseStart = 0;
    m_state = Running;
}

}  // namespace SX
