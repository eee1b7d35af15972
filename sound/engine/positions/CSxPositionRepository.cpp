/*
 * Keeps, behind one lock, a list of play positions, each under its playing ID and owner, searched
 * linearly. Voices add, update and remove entries from the audio thread. Each report takes the
 * stamp set by SetFrameTimeStamp, or the stamp taken when an update created the entry.
 * GetCurrPosition converts samples to milliseconds and may move the position forward by the time
 * since that stamp at the entry's rate, capping it at the duration.
 */
#include "sound/engine/positions/CSxPositionRepository.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/os/Clock.h"

namespace SX {

SXRESULT CSxPositionRepository::Init() {
    // Every public method takes m_lock. Find does not, and is only called with it held.
    platform::Lock guard(m_lock);
    m_entries.clear();
    m_entries.reserve(8);
    return SX_Success;
}

void CSxPositionRepository::Term() {
    platform::Lock guard(m_lock);
    m_entries.clear();
    m_entries.shrink_to_fit();
}

// Linear search; the first entry with the ID wins.
CSxPositionRepository::Entry* CSxPositionRepository::Find(uint32_t playingID) {
    for (Entry& e : m_entries)
        if (e.playingID == playingID) return &e;
    return nullptr;
}

void CSxPositionRepository::AddSource(uint32_t playingID, const void* owner) {
    platform::Lock guard(m_lock);
    // A second add for the same ID is ignored and keeps the first owner.
    if (Find(playingID)) return;
    // The frame stamp is only kept while entries exist: the first one starts it.
    if (m_entries.empty()) m_frameTimeStamp = platform::QueryCounter();
    // The entry holds an unknown position until the first update, so GetCurrPosition fails for it
    // until then.
    m_entries.push_back(Entry{playingID, SxPositionInfo(), 0, owner});
}

void CSxPositionRepository::UpdatePosition(uint32_t playingID, const SxPositionInfo& info, const void* owner) {
    platform::Lock guard(m_lock);
    Entry* entry = Find(playingID);
    if (entry) {
        // An update from a different owner is dropped.
        if (entry->owner != owner) return;
    } else {
        // An update for an unknown ID makes the entry, owned by the caller.
        m_entries.push_back(Entry{playingID, SxPositionInfo(), 0, owner});
        entry = &m_entries.back();
        // The frame stamp is only kept while entries exist; this may be the first.
        m_frameTimeStamp = platform::QueryCounter();
    }
    entry->info = info;
    // The stamp is the frame's, not the time of this call.
    entry->timeStamp = m_frameTimeStamp;
}

void CSxPositionRepository::SetRate(uint32_t playingID, float rate) {
    platform::Lock guard(m_lock);
    if (Entry* entry = Find(playingID)) {
        // Restamped so that extrapolation counts from the frame's stamp at the new rate. A rate of
        // 0 stops it.
        entry->timeStamp = m_frameTimeStamp;
        entry->info.rate = rate;
    }
}

void CSxPositionRepository::Remove(uint32_t playingID, const void* owner, bool anyOwner) {
    platform::Lock guard(m_lock);
    auto it =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.playingID == playingID; });
    // Only the first match is erased. The owner must match unless anyOwner is set.
    if (it != m_entries.end() && (anyOwner || it->owner == owner)) m_entries.erase(it);
}

void CSxPositionRepository::RemoveSource(uint32_t playingID, const void* owner) { Remove(playingID, owner, false); }

void CSxPositionRepository::RemovePlayingID(uint32_t playingID) { Remove(playingID, nullptr, true); }

void CSxPositionRepository::SetFrameTimeStamp() {
    platform::Lock guard(m_lock);
    m_frameTimeStamp = platform::QueryCounter();
}

bool CSxPositionRepository::HasEntries() {
    platform::Lock guard(m_lock);
    return !m_entries.empty();
}

SXRESULT CSxPositionRepository::GetCurrPosition(uint32_t playingID, int32_t* outMs, bool extrapolate) {
    platform::Lock guard(m_lock);
    *outMs = 0;
    const Entry* entry = Find(playingID);
    // An entry made before its source reported holds no position yet.
    if (!entry || entry->info.sampleRate == 0 || entry->info.position == 0xFFFFFFFFu) return SX_Fail;
    const SxPositionInfo& info = entry->info;
    // Example: position 48000 at 48000 Hz gives 1000 ms.
    double positionMs = double(info.position) * 1000.0 / info.sampleRate;
    const double durationMs = double(info.duration) * 1000.0 / info.sampleRate;
    if (extrapolate) {
        const double ticksPerMs = double(platform::CounterFrequency()) / 1000.0;
        const double elapsedTicks = double(platform::QueryCounter() - entry->timeStamp);
        // Ticks since the stamp become milliseconds and are scaled by the rate. For example, 10 ms
        // elapsed at rate 0.5 adds 5 ms.
        positionMs += elapsedTicks / ticksPerMs * info.rate;
    }
    // Both values are truncated and the position is capped at the duration, so a duration of
    // 2500.7 ms caps the position at 2500 ms.
    const double ms = std::min(std::trunc(positionMs), std::trunc(durationMs));
    *outMs = int32_t(std::clamp<double>(ms, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    return SX_Success;
}

}  // namespace SX
