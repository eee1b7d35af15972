/*
 * Tracks each posted playing ID from AddPlayingID until its active and pending counts both fall to
 * 0, then drops its record and sends the end-of-event callback. CheckEnd and every Notify method
 * follow one pattern: find the record under m_lock, copy what the callback needs, reset
 * m_callbackDone, leave the lock and call through CallOutsideLock. The cancel methods clear a
 * callback under the lock and then wait on m_callbackDone, so a cancelled callback is not running
 * when they return. m_callbackThread lets callbacks nest and lets a callback cancel itself without
 * waiting on itself.
 */
#include "sound/engine/playing/CSxPlayingMgr.h"

#include <mutex>
#include <thread>

#include "sound/engine/base/SxAudioThread.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/positions/CSxPositionRepository.h"
#include "sound/engine/transitions/SxTimingSettings.h"

namespace SX {

namespace {
// Music notifications: bit 7 and above, except the position-keeping request.
constexpr uint32_t kMusicFlags = ~(0x7Fu | SxCallbackFlag_EnableGetSourcePlayPosition);
}  // namespace

CSxPlayingMgr::CSxPlayingMgr() : m_callbackDone(true, true) {}

CSxPlayingMgr::~CSxPlayingMgr() { Term(); }

SXRESULT CSxPlayingMgr::Init() {
    platform::Lock guard(m_lock);
    // Leaves the event signalled, so a cancel made while no callback runs returns at once.
    m_callbackDone.Set();
    m_records.clear();
    // The speaker-volume shortcut is reset only here; once a record asks, it stays on until the
    // next Init.
    m_speakerVolumesAsked.store(false, std::memory_order_relaxed);
    return SX_Success;
}

void CSxPlayingMgr::Term() {
    platform::Lock guard(m_lock);
    m_records.clear();
}

SXRESULT CSxPlayingMgr::AddPlayingID(const SxPostInfo& post) {
    Record record;
    record.gameObj = post.gameObj;
    record.eventID = post.eventID;
    record.callback = post.callback;
    record.pCookie = post.pCookie;
    // Without a callback only the kept-without-callback bits remain, so CheckEnd can still act on
    // the position-keeping request.
    record.flags = post.callback ? post.flags : (post.flags & SxCallbackFlag_KeptWithoutCallback);
    platform::Lock guard(m_lock);
    // A new record starts with one pending count for the post itself and none active; posting an
    // ID already present replaces its record and its counts.
    m_records[post.playingID] = record;
    if (record.callback && (record.flags & SxCallback_SpeakerVolumeMatrix))
        m_speakerVolumesAsked.store(true, std::memory_order_release);
    return SX_Success;
}

bool CSxPlayingMgr::IsActive(uint32_t playingID) {
    platform::Lock guard(m_lock);
    return m_records.count(playingID) != 0;
}

void CSxPlayingMgr::WaitForRunningCallback() {
    // A callback that cancels itself must not wait for itself: it runs on the audio thread,
    // or on whichever thread ended its event (Term ends the queued ones on its caller's).
    if (IsAudioThread() || m_callbackThread.load() == std::this_thread::get_id()) return;
    // The event is shared, so this waits for whatever callback is running, not only the cancelled
    // one.
    m_callbackDone.Wait();
}

void CSxPlayingMgr::CancelEventCallback(uint32_t playingID) {
    {
        platform::Lock guard(m_lock);
        auto it = m_records.find(playingID);
        if (it != m_records.end()) {
            // A cleared callback fails FindForNotification and CheckEnd's test, so nothing later
            // is sent. A callback copied out before this point is covered by the wait below.
            it->second.callback = nullptr;
            // The position-keeping request is not a callback: the stored position must
            // still be dropped when the playing ID ends.
            it->second.flags &= SxCallbackFlag_KeptWithoutCallback;
        }
    }
    // The wait comes after the lock is left. A running callback that calls back into the manager
    // would otherwise block on m_lock, and the wait would never end.
    WaitForRunningCallback();
}

void CSxPlayingMgr::CancelEventCallbackCookie(void* pCookie) {
    {
        platform::Lock guard(m_lock);
        for (auto& entry : m_records) {
            // Every record with this cookie is cleared, so several playing IDs can share one
            // cookie. A null cookie matches records posted without one.
            if (entry.second.pCookie != pCookie) continue;
            entry.second.callback = nullptr;
            entry.second.flags &= SxCallbackFlag_KeptWithoutCallback;
        }
    }
    WaitForRunningCallback();
}

SXRESULT CSxPlayingMgr::AddItemActiveCount(uint32_t playingID, uint32_t* outFlags) {
    platform::Lock guard(m_lock);
    auto it = m_records.find(playingID);
    // An unknown playing ID is ignored, still returns success and leaves outFlags unchanged.
    if (it != m_records.end()) {
        ++it->second.activeCount;
        if (outFlags) *outFlags = it->second.flags;
    }
    return SX_Success;
}

void CSxPlayingMgr::RemoveItemActiveCount(uint32_t playingID) {
    // A unique_lock is used because CheckEnd may leave the lock before it calls the end-of-event
    // callback.
    std::unique_lock<platform::CriticalSection> guard(m_lock);
    auto it = m_records.find(playingID);
    if (it == m_records.end()) return;
    --it->second.activeCount;
    CheckEnd(guard, playingID);
}

void CSxPlayingMgr::AddPendingCount(uint32_t playingID) {
    if (playingID == 0) return;
    platform::Lock guard(m_lock);
    auto it = m_records.find(playingID);
    if (it != m_records.end()) ++it->second.pendingCount;
}

void CSxPlayingMgr::RemovePendingCount(uint32_t playingID) {
    std::unique_lock<platform::CriticalSection> guard(m_lock);
    auto it = m_records.find(playingID);
    if (it == m_records.end()) return;
    --it->second.pendingCount;
    CheckEnd(guard, playingID);
}

void CSxPlayingMgr::CheckEnd(std::unique_lock<platform::CriticalSection>& guard, uint32_t playingID) {
    auto it = m_records.find(playingID);
    // The record is copied by value because erase invalidates the iterator, and the caller must
    // already have found it. For example, a post (pending 1) and one started instance (active 1):
    // RemovePendingCount leaves active at 1 and returns here, and the later RemoveItemActiveCount
    // brings both counts to 0.
    const Record record = it->second;
    if (record.activeCount > 0 || record.pendingCount > 0) return;
    // The stored play position is dropped before the record goes, whether or not a callback is
    // left.
    if ((record.flags & SxCallbackFlag_EnableGetSourcePlayPosition)) SxPositionRepository().RemovePlayingID(playingID);
    m_records.erase(it);
    if (!(record.flags & SxCallback_EndOfEvent) || !record.callback) return;
    SxEventCallbackInfo info{};
    info.pCookie = record.pCookie;
    info.eventID = record.eventID;
    info.playingID = playingID;
    info.gameObj = record.gameObj;
    // The reset happens while the lock is still held, so a canceller that takes the lock after
    // this sees it and waits for the call below.
    m_callbackDone.Reset();
    // On this path the caller's guard is left unlocked; on the earlier returns it holds the lock
    // until the caller's scope ends.
    guard.unlock();
    CallOutsideLock(record.callback, SxCallback_EndOfEvent, &info);
}

void CSxPlayingMgr::CallOutsideLock(SxCallbackFunc callback, SxCallbackType type, SxCallbackInfo* info) {
    // A callback may end another event and so run one inside itself: the outer one ends last.
    const std::thread::id outer = m_callbackThread.exchange(std::this_thread::get_id());
    callback(type, info);
    m_callbackThread.store(outer);
    if (outer == std::thread::id()) m_callbackDone.Set();
}

CSxPlayingMgr::Record* CSxPlayingMgr::FindForNotification(uint32_t playingID, uint32_t mask) {
    auto it = m_records.find(playingID);
    // Any one of mask's bits is enough. The pointer is valid only while the lock is held, so
    // callers copy the callback before unlocking.
    if (it == m_records.end() || !(it->second.flags & mask) || !it->second.callback) return nullptr;
    return &it->second;
}

namespace {
template <class Info>
void FillHead(Info& info, void* pCookie, uint32_t eventID, uint32_t playingID, uint32_t gameObj) {
    info.pCookie = pCookie;
    info.eventID = eventID;
    info.playingID = playingID;
    info.gameObj = gameObj;
}
}  // namespace

void CSxPlayingMgr::NotifyEndOfDynamicSequenceItem(uint32_t playingID, uint32_t audioNodeID, void* pCustomInfo) {
    std::unique_lock<platform::CriticalSection> guard(m_lock);
    Record* record = FindForNotification(playingID, SxCallback_EndOfDynamicSequenceItem);
    if (!record) return;
    SxDynamicSequenceItemCallbackInfo info{};
    FillHead(info, record->pCookie, record->eventID, playingID, record->gameObj);
    info.audioNodeID = audioNodeID;
    info.pCustomInfo = pCustomInfo;
    // The callback is copied before unlocking, since the record may be erased as soon as the lock
    // is left.
    const SxCallbackFunc callback = record->callback;
    m_callbackDone.Reset();
    guard.unlock();
    CallOutsideLock(callback, SxCallback_EndOfDynamicSequenceItem, &info);
}

void CSxPlayingMgr::NotifyMarker(uint32_t playingID, const SxMarker& marker) {
    std::unique_lock<platform::CriticalSection> guard(m_lock);
    Record* record = FindForNotification(playingID, SxCallback_Marker);
    if (!record) return;
    SxMarkerCallbackInfo info{};
    FillHead(info, record->pCookie, record->eventID, playingID, record->gameObj);
    info.marker = marker;
    const SxCallbackFunc callback = record->callback;
    m_callbackDone.Reset();
    guard.unlock();
    CallOutsideLock(callback, SxCallback_Marker, &info);
}

void CSxPlayingMgr::NotifyMarkers(std::vector<SxPendingMarker>& markers) {
    // Markers of playing IDs that have ended or lost their callback are skipped, and the list is
    // cleared anyway.
    for (const SxPendingMarker& pending : markers) NotifyMarker(pending.playingID, pending.marker);
    markers.clear();
}

void CSxPlayingMgr::NotifyDuration(uint32_t playingID, float duration, float estimatedDuration, uint32_t audioNodeID) {
    std::unique_lock<platform::CriticalSection> guard(m_lock);
    Record* record = FindForNotification(playingID, SxCallback_Duration);
    if (!record) return;
    SxDurationCallbackInfo info{};
    FillHead(info, record->pCookie, record->eventID, playingID, record->gameObj);
    info.duration = duration;
    info.estimatedDuration = estimatedDuration;
    info.audioNodeID = audioNodeID;
    const SxCallbackFunc callback = record->callback;
    m_callbackDone.Reset();
    guard.unlock();
    CallOutsideLock(callback, SxCallback_Duration, &info);
}

void CSxPlayingMgr::NotifySpeakerVolumes(uint32_t playingID, SxSpeakerVolumeMatrixCallbackInfo* info) {
    // Returns without taking the lock when no record since Init asked for speaker volumes.
    if (!m_speakerVolumesAsked.load(std::memory_order_acquire)) return;
    std::unique_lock<platform::CriticalSection> guard(m_lock);
    Record* record = FindForNotification(playingID, SxCallback_SpeakerVolumeMatrix);
    if (!record) return;
    FillHead(*info, record->pCookie, record->eventID, playingID, record->gameObj);
    const SxCallbackFunc callback = record->callback;
    m_callbackDone.Reset();
    guard.unlock();
    CallOutsideLock(callback, SxCallback_SpeakerVolumeMatrix, info);
}

void CSxPlayingMgr::NotifyMusic(uint32_t playingID) {
    std::unique_lock<platform::CriticalSection> guard(m_lock);
    Record* record = FindForNotification(playingID, kMusicFlags);
    if (!record) return;
    SxEventCallbackInfo info{};
    FillHead(info, record->pCookie, record->eventID, playingID, record->gameObj);
    const SxCallbackFunc callback = record->callback;
    m_callbackDone.Reset();
    guard.unlock();
    CallOutsideLock(callback, SxCallback_MusicNotification, &info);
}

void CSxPlayingMgr::NotifyMusicSync(uint32_t playingID, uint32_t syncBit, const SxMusicGrid& grid,
                                    uint32_t frameOffset) {
    std::unique_lock<platform::CriticalSection> guard(m_lock);
    // syncBit is both the mask tested and the callback type passed on.
    Record* record = FindForNotification(playingID, syncBit);
    if (!record) return;
    SxMusicSyncCallbackInfo info{};
    info.pCookie = record->pCookie;
    info.eventID = record->eventID;
    info.playingID = playingID;
    info.syncType = syncBit;
    // Grid values are in samples, so dividing by the rate gives seconds: a 24000-sample beat at
    // 48000 Hz gives 0.5.
    const float rate = float(SxTimingSettings::sampleRate);
    info.beatDuration = float(grid.beat) / rate;
    info.barDuration = float(grid.bar) / rate;
    info.gridDuration = float(grid.gridPeriod) / rate;
    info.gridOffset = float(grid.gridOffset) / rate;
    info.frameOffset = frameOffset;
    const SxCallbackFunc callback = record->callback;
    m_callbackDone.Reset();
    guard.unlock();
    CallOutsideLock(callback, SxCallbackType(syncBit), &info);
}

}  // namespace SX
