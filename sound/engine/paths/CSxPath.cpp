/*
 * Walks a play list of vertex paths frame by frame and writes the reached position into every
 * attached user. SetPlayList binds the list and the played flags, which are either allocated here
 * or borrowed from a saved state. Start builds the first segment from vertices 0 and 1.
 * UpdatePosition interpolates along the segment by frame count and, at its end, chains to the next
 * vertex or the next path. When the list ends, the path goes idle and tells each user. Pause and
 * Resume shift the segment's frames.
 */
#include "sound/engine/paths/CSxPath.h"

#include <algorithm>
#include <cstring>

#include "platform/os/Random.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/transitions/SxTimingSettings.h"

namespace SX {

namespace {
// Maps the generator's 0..32767 onto -1..1.
constexpr float kRandToUnit = 6.103888e-5f;

bool SamePoint(const SxPathVertex& a, const SxPathVertex& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
}  // namespace

SXRESULT CSxPath::SetPlayList(const SxPathListItem* list, uint16_t count, uint32_t mode, bool looping,
                              const SxPathState* saved) {
    if (m_state != State_Idle || !list || count == 0) return SX_Fail;
    // Flags borrowed from a saved state belong to that state and are not freed here.
    if (m_ownsPlayed) MemoryMgr::Free(g_DefaultPoolId, m_played);
    m_played = nullptr;
    m_ownsPlayed = false;
    m_list = list;
    m_count = count;
    m_mode = mode;
    m_looping = looping;
    // A saved state without flags counts as none, and fresh flags are made.
    if (saved && saved->playedFlags) {
        RestoreState(*saved);
        return SX_Success;
    }
    m_played = static_cast<uint8_t*>(MemoryMgr::Malloc(g_DefaultPoolId, count));
    if (!m_played) return SX_Fail;
    m_ownsPlayed = true;
    ClearPlayedFlags();
    m_index = 0;
    m_current = m_list;
    if (m_mode & kModeRandom) {
        PickRandomPath();
        // PickRandomPath moves m_current only in continuous mode, so it is set here for both
        // modes.
        m_current = m_list + m_index;
    }
    return SX_Success;
}

void CSxPath::RestoreState(const SxPathState& saved) {
    if (!saved.playedFlags) return;
    if (m_ownsPlayed) MemoryMgr::Free(g_DefaultPoolId, m_played);
    m_ownsPlayed = false;
    m_played = saved.playedFlags;
    // A saved place past the end of this play list starts it over.
    m_index = saved.index < m_count ? saved.index : 0;
    m_current = m_list + m_index;
}

void CSxPath::ClearPlayedFlags() {
    if (m_played) std::memset(m_played, 0, m_count);
}

SxVector CSxPath::Jittered(const SxPathVertex& vertex) const {
    SxVector point{vertex.x, vertex.y, vertex.z};
    const float r1 = static_cast<float>(platform::crt_rand());
    const float r2 = static_cast<float>(platform::crt_rand());
    // kRandToUnit maps 0 to -1 and 32767 to about +1, so x and z move by up to ±range of the
    // current path; y is never jittered.
    point.x += (r1 * kRandToUnit - 1.0f) * m_current->rangeX;
    point.z += (r2 * kRandToUnit - 1.0f) * m_current->rangeZ;
    return point;
}

void CSxPath::SetDuration(uint32_t durationMs) {
    // At least one frame, so m_inverse stays finite.
    m_duration = static_cast<int32_t>(std::max<uint32_t>(SxTimingSettings::MillisecondsToFrames(durationMs), 1));
    m_inverse = 1.0f / static_cast<float>(m_duration);
}

void CSxPath::BeginSegment(int32_t startFrame, const SxVector& target) {
    m_delta = SxVector{target.x - m_start.x, target.y - m_start.y, target.z - m_start.z};
    m_segmentStart = startFrame;
    m_segmentEnd = startFrame + m_duration;
    // The ratio now × inverse + offset equals (now - start) / duration. With start 100 and
    // duration 50, frame 125 gives 0.5.
    m_ratioOffset = -static_cast<float>(startFrame) * m_inverse;
}

SXRESULT CSxPath::Start(uint32_t now) {
    if (!m_current) return SX_Fail;
    m_started = true;
    const SxPathVertex* vertices = m_current->vertices;
    const uint32_t count = vertices ? m_current->vertexCount : 0;
    if (count == 0) return SX_PathNoVertices;
    // m_vertex indexes the vertex the segment travels toward.
    m_vertex = 1;
    SetDuration(vertices[0].durationMs);
    SxVector target;
    // A single vertex gives a still segment with no jitter; two equal vertices are jittered once
    // and also stay still.
    if (count < 2) {
        m_start = SxVector{vertices[0].x, vertices[0].y, vertices[0].z};
        target = m_start;
    } else if (count < 3 && SamePoint(vertices[0], vertices[1])) {
        m_start = Jittered(vertices[0]);
        target = m_start;
    } else {
        m_start = Jittered(vertices[0]);
        target = Jittered(vertices[1]);
    }
    m_position = m_start;
    UpdateUsersPosition();
    BeginSegment(static_cast<int32_t>(now), target);
    m_state = State_Running;
    return SX_Success;
}

void CSxPath::UpdatePosition(uint32_t now) {
    if (m_state != State_Running) return;
    const float ratio = std::clamp(static_cast<float>(now) * m_inverse + m_ratioOffset, 0.0f, 1.0f);
    m_position = SxVector{m_start.x + m_delta.x * ratio, m_start.y + m_delta.y * ratio, m_start.z + m_delta.z * ratio};
    UpdateUsersPosition();
    // The clamp holds the position at the target until this frame reaches the segment end.
    if (static_cast<int32_t>(now) < m_segmentEnd) return;

    // The next segment starts where this one arrived.
    if (static_cast<uint32_t>(m_vertex) < m_current->vertexCount) {
        // The new start is jittered afresh, and its durationMs sets the next segment's length.
        const SxPathVertex& from = m_current->vertices[m_vertex];
        m_start = Jittered(from);
        ++m_vertex;
        SetDuration(from.durationMs);
    }
    if (static_cast<uint32_t>(m_vertex) >= m_current->vertexCount) {
        // After a change of path m_vertex is 0, so the next segment runs from the old path's last
        // vertex to the new path's first.
        if (GetNextPathInList() != SX_Success || !m_current->vertices || m_current->vertexCount == 0) {
            m_state = State_Idle;
            // A user may start the path again from here.
            for (uint8_t i = 0; i < m_instanceCount && m_state == State_Idle; ++i) m_instances[i]->PathEnded();
            return;
        }
    }
    const SxPathVertex& to = m_current->vertices[m_vertex];
    // The next segment starts at the planned end frame rather than now, so lateness does not add
    // up over segments.
    BeginSegment(m_segmentEnd, Jittered(to));
}

SXRESULT CSxPath::Pause(uint32_t now) {
    if (m_state != State_Running) return SX_PathNotRunning;
    m_state = State_Paused;
    m_pauseFrame = static_cast<int32_t>(now);
    return SX_Success;
}

void CSxPath::Resume(uint32_t now) {
    const int32_t paused = static_cast<int32_t>(now) - m_pauseFrame;
    m_segmentStart += paused;
    m_segmentEnd += paused;
    // Every frame spent paused moves the segment later, so the ratio resumes where it stopped.
    m_ratioOffset = -static_cast<float>(m_segmentStart) * m_inverse;
    m_state = State_Running;
}

bool CSxPath::PickRandomPath() {
    bool restarted = true;
    for (uint16_t i = 0; i < m_count; ++i)
        if (!m_played[i]) restarted = false;
    // Once every path has been played, a new cycle clears the flags before picking.
    if (restarted) ClearPlayedFlags();
    // The pick is taken modulo the count over all paths.
    m_index = static_cast<uint16_t>(platform::crt_rand() % m_count);
    if (m_mode & kModeContinuous) m_current = m_list + m_index;
    m_played[m_index] = 1;
    return restarted;
}

SXRESULT CSxPath::GetNextPathInList() {
    if (!m_current) return SX_NoMoreData;
    bool wrapped = false;
    if (m_mode & kModeRandom) {
        wrapped = PickRandomPath();
    } else {
        // The index advances in both modes; in step mode only m_index changes, which the manager
        // saves so the next sound takes the next path.
        if (++m_index >= m_count) {
            m_index = 0;
            wrapped = true;
        }
        if (m_mode & kModeContinuous) m_current = m_list + m_index;
    }
    if (!(m_mode & kModeContinuous)) return SX_NoMoreData;
    // The index and current path have already moved even when this reports no more data.
    if (wrapped && !m_looping) return SX_NoMoreData;
    m_vertex = 0;
    return SX_Success;
}

void CSxPath::UpdateUsersPosition() {
    for (uint8_t i = 0; i < m_instanceCount; ++i) m_instances[i]->SetPathPosition(m_position);
}

SXRESULT CSxPath::AttachInstance(ISxPathUser* instance) {
    if (m_instanceCount >= kMaxInstances) return SX_Fail;
    for (uint8_t i = 0; i < m_instanceCount; ++i)
        if (m_instances[i] == instance) return SX_PathNodeAlreadyInList;
    m_instances[m_instanceCount++] = instance;
    return SX_Success;
}

SXRESULT CSxPath::DetachInstance(ISxPathUser* instance) {
    for (uint8_t i = 0; i < m_instanceCount; ++i) {
        if (m_instances[i] != instance) continue;
        // Swap-with-last removal, so attachment order is not kept.
        m_instances[i] = m_instances[--m_instanceCount];
        return SX_Success;
    }
    return SX_PathNodeNotInList;
}

void CSxPath::Term() {
    m_instanceCount = 0;
    if (m_ownsPlayed) MemoryMgr::Free(g_DefaultPoolId, m_played);
    m_played = nullptr;
    m_ownsPlayed = false;
}

}  // namespace SX
