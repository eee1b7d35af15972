#include "sound/engine/upper/SxPathFollower.h"

#include <algorithm>
#include <new>

#include "sound/engine/base/SxManagers.h"
#include "sound/engine/hierarchy/CSxParameterNodeBase.h"
#include "sound/engine/paths/CSxPathMgr.h"

namespace SX {

namespace {
// Where the node's automation stands: the next path and the paths played in the cycle, sized to
// the play list (a play list of another size starts the cycle over).
SxPathState NodeState(const SxPositioning& positioning, size_t count) {
    if (positioning.pathsPlayed.size() != count) {
        positioning.pathsPlayed.assign(count, 0);
        positioning.nextPath = 0;
    }
    return SxPathState{positioning.nextPath, positioning.pathsPlayed.data()};
}
}  // namespace

void SxPathHandOver::Take(const SxPathFollower& follower) {
    Release();
    if (!follower.m_path) return;
    m_path = follower.m_path;
    m_ownerID = follower.m_ownerID;
    m_list = follower.m_list;
    SxPathMgr().AddPathUser(m_path);
}

void SxPathHandOver::Release() {
    if (m_path) SxPathMgr().RemovePathUser(m_path);
    m_path = nullptr;
    m_ownerID = 0;
    m_list.reset();
}

SXRESULT SxPathFollower::Start(const SxPositioning& positioning, SxUniqueID ownerID,
                               const SxPositioningValues& settings, ISxPathUser* user, const SxPathHandOver* handed) {
    Stop();
    if (settings.type != SxPositioning_Path || positioning.items.empty() || positioning.vertices.empty())
        return SX_Success;
    m_positioning = &positioning;
    m_ownerID = ownerID;
    const bool looping = settings.flags3D & Sx3DFlag_PathLooping;
    const uint32_t mode = settings.pathMode & (CSxPath::kModeRandom | CSxPath::kModeContinuous);
    const bool step = !(mode & CSxPath::kModeContinuous);
    m_loopsEachSound = step && looping;
    // The item before in the chain ran along the same node's automation: this one goes on there.
    if (handed && handed->m_path && handed->m_ownerID == ownerID && !(settings.pathMode & kModeNewPathEachSound) &&
        SxPathMgr().AddPBI(handed->m_path, user) == SX_Success) {
        m_path = handed->m_path;
        m_list = handed->m_list;
        m_user = user;
        // A path that has run writes where it stands into the newcomer.
        SxPathMgr().Start(m_path, nullptr);
        return SX_Success;
    }
    std::shared_ptr<SxPathPlayList> list;
    try {
        list = std::make_shared<SxPathPlayList>();
    } catch (const std::bad_alloc&) {
        return SX_InsufficientMemory;
    }
    for (const SxPositioning::Vertex& v : positioning.vertices)
        list->vertices.push_back(SxPathVertex{v.x, v.y, v.z, v.durationMs});
    const auto total = static_cast<uint32_t>(list->vertices.size());
    // Each path keeps to the vertices the block holds.
    for (const SxPositioning::Item& item : positioning.items) {
        if (item.firstVertex >= total) continue;
        const uint32_t count = std::min(item.vertexCount, total - item.firstVertex);
        list->items.push_back(
            SxPathListItem{list->vertices.data() + item.firstVertex, count, item.rangeX, item.rangeZ});
        if (list->items.size() == UINT16_MAX) break;
    }
    if (list->items.empty()) return SX_Success;
    // The way from the last vertex of a path to the next path takes the transition time.
    for (const SxPathListItem& item : list->items) {
        if (item.vertexCount == 0) continue;
        const auto last = static_cast<size_t>(item.vertices - list->vertices.data()) + item.vertexCount - 1;
        list->vertices[last].durationMs = settings.pathTransitionMs;
    }
    // A full manager leaves the sound where it is, without automation.
    CSxPath* path = SxPathMgr().AddPathToList();
    if (!path) return SX_Success;
    // One path per sound: the node's sounds take the paths of its play list in turn.
    SxPathState saved = step ? NodeState(positioning, list->items.size()) : SxPathState();
    const SXRESULT setUp = SxPathMgr().SetPathsList(path, list->items.data(), static_cast<uint16_t>(list->items.size()),
                                                    mode, looping, step ? &saved : nullptr);
    if (setUp != SX_Success || SxPathMgr().AddPBI(path, user) != SX_Success) {
        SxPathMgr().RemovePathFromList(path);
        return setUp;
    }
    m_path = path;
    m_user = user;
    m_list = std::move(list);
    SxPathMgr().Start(path, step ? &saved : nullptr);
    if (step) positioning.nextPath = saved.index;
    return SX_Success;
}

void SxPathFollower::RestartIfLooping() {
    if (!m_path || !m_loopsEachSound || !m_positioning || m_path->GetState() != CSxPath::State_Idle) return;
    SxPathState saved = NodeState(*m_positioning, m_list ? m_list->items.size() : 0);
    if (SxPathMgr().Restart(m_path, saved) == SX_Success) m_positioning->nextPath = saved.index;
}

void SxPathFollower::Pause() {
    if (m_path) SxPathMgr().Pause(m_path);
}

void SxPathFollower::Resume() {
    if (m_path) SxPathMgr().Resume(m_path);
}

void SxPathFollower::Stop() {
    if (m_path) SxPathMgr().RemovePBI(m_path, m_user);
    m_path = nullptr;
    m_user = nullptr;
    m_list.reset();
    m_positioning = nullptr;
    m_loopsEachSound = false;
}

}  // namespace SX
