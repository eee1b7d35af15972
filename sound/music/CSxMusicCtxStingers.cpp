/*
 * Places stingers, the segments a trigger starts, over the chain at a sync point of the music, and
 * takes them back out when the music from some time on is replaced. Trigger checks the pause, stop
 * and don't-repeat rules and hands the stinger to PlaceStinger, which adds a bucket to stingers_
 * and a record to stingerRecords_. MoveActionsFrom uses those records to find the stinger buckets
 * due from the cut, and passes deferred state changes due from there back to the renderer.
 */
#include "sound/music/CSxMusicCtx.h"

#include <algorithm>

#include "sound/engine/transitions/SxTimingSettings.h"
#include "sound/music/CSxMusicRenderer.h"
#include "sound/music/CSxMusicSegment.h"
#include "sound/music/SxMusicLookup.h"

namespace SX {

// Ignored while stopping or paused. The stinger is looked up among the current segment's stingers
// (its own and its music parents'); a record of the same trigger whose don't-repeat end is still
// ahead of now silences it.
void CSxMusicCtx::Trigger(uint32_t triggerID) {
    if (stopping_ || pauseCount_ > 0) return;
    CSxSegmentBucket* current = CurrentBucket();
    if (!current) return;
    const std::vector<SxStingerRecord> stingers = current->segment->GetStingers();
    const auto stinger = std::find_if(stingers.begin(), stingers.end(),
                                      [&](const SxStingerRecord& s) { return s.triggerID == triggerID; });
    if (stinger == stingers.end()) return;
    for (const StingerRecord& record : stingerRecords_)
        if (record.stinger.triggerID == triggerID && record.dontRepeatEnd > now_) return;
    PlaceStinger(*stinger);
}

bool CSxMusicCtx::PlaceStinger(const SxStingerRecord& stinger) {
    CSxSegmentBucket* current = CurrentBucket();
    if (!current) return false;
    // The found node's reference is released at the end, whether or not the stinger is placed.
    auto* segment = dynamic_cast<CSxMusicSegment*>(SxFindMusicNode(stinger.segmentID));
    if (!segment) return false;
    // The sync point in the segment heard now (or, when the stinger may look one segment ahead,
    // in the one that follows), before that segment gives way.
    int64_t syncTime = CSxSegmentBucket::kNever;
    // CurrentBucket returns a bucket of chain_, so this scan ends inside the chain.
    size_t at = 0;
    while (chain_[at].get() != current) ++at;
    // Only a look-ahead count of exactly 1 adds the following bucket; any other count searches the
    // current bucket alone.
    const size_t last = at + (stinger.lookAheadCount == 1 ? 1 : 0);
    for (size_t i = at; i < chain_.size() && i <= last && syncTime == CSxSegmentBucket::kNever; ++i) {
        CSxSegmentBucket& bucket = *chain_[i];
        // Offset from the entry cue where the search starts: for a bucket not yet started, its
        // play time. Example: entryTime 1000, playTime 1200, now 500 gives 200.
        const int64_t from = std::max(now_, bucket.playTime) - bucket.entryTime;
        int32_t sync;
        if (from < INT32_MIN || from > INT32_MAX ||
            SxGetNextSyncPosition(bucket.timing, static_cast<int32_t>(from), stinger.syncType, false, sync) !=
                SX_Success)
            continue;
        // A sync point at or after the bucket's hand-over is refused, and the search moves on to
        // the next bucket if one is allowed.
        if (bucket.entryTime + sync < HandOverOf(i)) syncTime = bucket.entryTime + sync;
    }
    if (syncTime != CSxSegmentBucket::kNever) {
        auto bucket = std::make_unique<CSxSegmentBucket>(*segment, 0);
        bucket->playTime = syncTime;
        bucket->playPosition = 0;
        bucket->entryTime = syncTime;
        bucket->stopTime = syncTime + bucket->timing.Active() + bucket->timing.PostExit();
        bucket->hasFollower = true;
        stingers_.push_back(std::move(bucket));
        // Samples per ms are taken as sampleRate / 1000 in integers. At 48000 Hz and 500 ms, the
        // trigger is refused until 24000 samples after the sync point.
        stingerRecords_.push_back(
            {stinger, syncTime, syncTime + int64_t(SxTimingSettings::sampleRate / 1000) * stinger.dontRepeatMs});
    }
    segment->Release();
    return syncTime != CSxSegmentBucket::kNever;
}

// Records before the cut, or already heard before now, stay and keep their don't-repeat time. Each
// later one is removed with the stinger bucket that has its play time and segment.
void CSxMusicCtx::MoveActionsFrom(int64_t cut, bool retrigger) {
    // A stinger not yet heard is forgotten with its don't-repeat time: it was never played.
    std::vector<SxStingerRecord> again;
    for (auto record = stingerRecords_.begin(); record != stingerRecords_.end();) {
        if (record->time < cut || record->time < now_) {
            ++record;
            continue;
        }
        const auto bucket =
            std::find_if(stingers_.begin(), stingers_.end(), [&](const std::unique_ptr<CSxSegmentBucket>& b) {
                return b->playTime == record->time && b->segment->ID() == record->stinger.segmentID;
            });
        if (bucket != stingers_.end()) stingers_.erase(bucket);
        if (retrigger && record->stinger.lookAheadCount == 1) again.push_back(record->stinger);
        record = stingerRecords_.erase(record);
    }
    // Placed after the loop, since PlaceStinger appends to stingerRecords_ and would invalidate
    // the loop's iterator.
    for (const SxStingerRecord& stinger : again) PlaceStinger(stinger);

    std::vector<StateAction> moved;
    for (auto action = stateActions_.begin(); action != stateActions_.end();) {
        if (action->time < cut) {
            ++action;
            continue;
        }
        moved.push_back(*action);
        action = stateActions_.erase(action);
    }
    for (const StateAction& action : moved) CSxMusicRenderer::RescheduleOrExecutePendingStateChange(action.record);
}

}  // namespace SX
