/*
 * Creates music segments and reads their records: after the common music node block it reads a
 * duration and cues in ms, converts them to samples and checks that the cues rise from zero and
 * stay within the duration. Timing hands these out with the grid in force, and only tracks may
 * become children.
 */
#include "sound/music/CSxMusicSegment.h"

#include "core/Logger.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/transitions/SxTimingSettings.h"
#include "sound/music/SxMusicRead.h"

namespace SX {

CSxMusicSegment* CSxMusicSegment::Create(SxUniqueID id) {
    auto* node = SxNew<CSxMusicSegment>(g_DefaultPoolId, id);
    if (node) SxObjectIndex().AddToIndex(node);
    return node;
}

SXRESULT CSxMusicSegment::SetInitialValues(const uint8_t* body, uint32_t size) {
    SxReadCursor cursor(body, size);
    const SXRESULT result = SetMusicNodeParams(cursor);
    if (result != SX_Success) return result;
    double durationMs;
    uint32_t cueCount;
    // HasRoomFor checks all cueCount entries of 12 bytes (u32 ID plus f64 ms) up front, so the
    // reads in the loop below go unchecked.
    if (!SxReadF64(cursor, durationMs) || !cursor.U32(cueCount) || !cursor.HasRoomFor(cueCount, 12)) {
        SD_WARNING(Debug::kLogSevere, "music segment %u: duration or cues cut short", ID());
        return SX_InvalidFile;
    }
    if (!SxMsToSamples(durationMs, duration_)) {
        SD_WARNING(Debug::kLogSevere, "music segment %u: duration of %g ms is out of range", ID(), durationMs);
        return SX_InvalidFile;
    }
    std::vector<SxMusicMarker> cues(cueCount);
    for (SxMusicMarker& cue : cues) {
        double ms;
        cursor.U32(cue.id);
        SxReadF64(cursor, ms);
        if (!SxMsToSamples(ms, cue.position)) {
            SD_WARNING(Debug::kLogSevere, "music segment %u: cue %u at %g ms is out of range", ID(), cue.id, ms);
            return SX_InvalidFile;
        }
    }
    // Each cue must be no earlier than the previous one (the first no earlier than 0) and no later
    // than the duration. Example: duration 48000 with cues at 0 and 48000 passes; cues at 100 then
    // 50 fail.
    for (size_t i = 0; i < cues.size(); ++i) {
        const int32_t low = i ? cues[i - 1].position : 0;
        if (cues[i].position < low || cues[i].position > duration_) {
            SD_WARNING(Debug::kLogSevere,
                       "music segment %u: cue %u at %d samples is out of order or outside the %d samples", ID(),
                       cues[i].id, cues[i].position, duration_);
            return SX_InvalidFile;
        }
    }
    if (duration_ < 0) {
        SD_WARNING(Debug::kLogSevere, "music segment %u has a negative duration", ID());
        return SX_InvalidFile;
    }
    // A single cue is doubled so entry and exit coincide; with no cues the two default markers
    // stay in place.
    if (cues.size() == 1) cues.push_back(cues[0]);
    if (!cues.empty()) cues_ = std::move(cues);
    return SX_Success;
}

SxSegmentTiming CSxMusicSegment::Timing() const {
    SxSegmentTiming timing;
    timing.duration = duration_;
    timing.cues = cues_;
    timing.grid = GetMusicGrid();
    return timing;
}

SXRESULT CSxMusicSegment::CanAddChild(CSxParameterNodeBase* child) {
    return CanAddMusicChild(child, {SxNodeCategory_MusicTrack});
}

}  // namespace SX
