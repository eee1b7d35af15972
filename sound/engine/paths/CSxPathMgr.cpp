/*
 * Owns up to m_max paths in a pool-allocated pointer array and drives them with the global audio
 * frame counter. A path is deleted once it has neither sound users nor attached instances. Start
 * and Restart keep a saved state's place for sounds that take one path each. ProcessPathsList
 * advances every running path once per frame.
 */
#include "sound/engine/paths/CSxPathMgr.h"

#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/transitions/SxTimingSettings.h"

namespace SX {

SXRESULT CSxPathMgr::Init(uint32_t maxPaths) {
    // Zero asks for the default of 255 slots.
    m_max = maxPaths ? maxPaths : 255;
    m_count = 0;
    m_paths = static_cast<CSxPath**>(MemoryMgr::Malloc(g_DefaultPoolId, sizeof(CSxPath*) * m_max));
    return m_paths ? SX_Success : SX_InsufficientMemory;
}

void CSxPathMgr::Term() {
    // Deleting each path runs its Term, releasing only the flags it owns.
    for (uint32_t i = 0; i < m_count; ++i) SxDelete(g_DefaultPoolId, m_paths[i]);
    m_count = 0;
    MemoryMgr::Free(g_DefaultPoolId, m_paths);
    m_paths = nullptr;
}

int32_t CSxPathMgr::IndexOf(const CSxPath* path) const {
    for (uint32_t i = 0; i < m_count; ++i)
        if (m_paths[i] == path) return static_cast<int32_t>(i);
    return -1;
}

CSxPath* CSxPathMgr::AddPathToList() {
    if (!m_paths || m_count >= m_max) return nullptr;
    CSxPath* path = SxNew<CSxPath>(g_DefaultPoolId);
    if (path) m_paths[m_count++] = path;
    return path;
}

SXRESULT CSxPathMgr::RemovePathFromList(CSxPath* path) {
    const int32_t at = IndexOf(path);
    if (at < 0) return SX_PathNotFound;
    // The last path fills the gap, so indices of other paths may change.
    m_paths[at] = m_paths[--m_count];
    SxDelete(g_DefaultPoolId, path);
    return SX_Success;
}

void CSxPathMgr::RemoveIfUnused(CSxPath* path) {
    // This may delete the path, so a caller must not use it afterwards.
    if (path->UserCount() == 0 && path->InstanceCount() == 0) RemovePathFromList(path);
}

SXRESULT CSxPathMgr::AddPathUser(CSxPath* path) {
    path->AddUser();
    return SX_Success;
}

SXRESULT CSxPathMgr::RemovePathUser(CSxPath* path) {
    path->RemoveUser();
    RemoveIfUnused(path);
    return SX_Success;
}

SXRESULT CSxPathMgr::AddPBI(CSxPath* path, ISxPathUser* instance) { return path->AttachInstance(instance); }

SXRESULT CSxPathMgr::RemovePBI(CSxPath* path, ISxPathUser* instance) {
    const SXRESULT result = path->DetachInstance(instance);
    // A failed detach leaves the path alive.
    if (result == SX_Success) RemoveIfUnused(path);
    return result;
}

SXRESULT CSxPathMgr::SetPathsList(CSxPath* path, const SxPathListItem* list, uint16_t count, uint32_t mode,
                                  bool looping, const SxPathState* saved) {
    if (!list || count == 0) return SX_InvalidParameter;
    return path->SetPlayList(list, count, mode, looping, saved);
}

SXRESULT CSxPathMgr::Start(CSxPath* path, SxPathState* saved) {
    if (!path->IsIdle()) return SX_Fail;
    // A path that has run before and is now idle only refreshes its users' position here; Restart
    // is what starts it again.
    if (path->Started()) {
        path->UpdateUsersPosition();
        return SX_Fail;
    }
    if (saved) path->RestoreState(*saved);
    const SXRESULT result = path->Start(g_uSxAudioFrameCounter);
    // In step mode the index moves on after starting, so the saved state names the path for the
    // next sound. This happens even when Start failed.
    if (!(path->Mode() & CSxPath::kModeContinuous)) {
        path->GetNextPathInList();
        if (saved) saved->index = path->PathIndex();
    }
    return result;
}

SXRESULT CSxPathMgr::Restart(CSxPath* path, SxPathState& saved) {
    if (!path->IsIdle()) return SX_Fail;
    path->RestoreState(saved);
    const SXRESULT result = path->Start(g_uSxAudioFrameCounter);
    if (!(path->Mode() & CSxPath::kModeContinuous)) {
        path->GetNextPathInList();
        saved.index = path->PathIndex();
    }
    return result;
}

SXRESULT CSxPathMgr::Pause(CSxPath* path) { return path->Pause(g_uSxAudioFrameCounter); }

SXRESULT CSxPathMgr::Resume(CSxPath* path) {
    if (path->GetState() != CSxPath::State_Paused) return SX_PathNotPaused;
    path->Resume(g_uSxAudioFrameCounter);
    return SX_Success;
}

void CSxPathMgr::ProcessPathsList(uint32_t frame) {
    for (uint32_t i = 0; i < m_count; ++i)
        if (m_paths[i]->GetState() == CSxPath::State_Running) m_paths[i]->UpdatePosition(frame);
}

}  // namespace SX
