/*
 * Creates music tracks, reads their records and makes the instances their clips play as. A record
 * lists sources, clips with times in ms converted to samples, a sub-track count, the node base
 * block and, on first load only, the track type and a look-ahead scaled by the music renderer's
 * factor. CreatePBI makes a music instance only while a segment context has set
 * CSxMusicPBI::s_creation, and SelectSubTrack picks the sub-track by the track type.
 */
#include "sound/music/CSxMusicTrack.h"

#include <cmath>

#include "core/Logger.h"
#include "platform/os/Random.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/hierarchy/CSxSound.h"
#include "sound/engine/hierarchy/SxPrepareAll.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/transitions/SxTimingSettings.h"
#include "sound/music/CSxMusicPBI.h"
#include "sound/music/CSxMusicRenderer.h"
#include "sound/music/SxMusicRead.h"

namespace SX {
namespace {

// Bytes per clip record: two u32 and four f64, the reads of the clip loop.
constexpr uint32_t kClipSize = 40;

}  // namespace

CSxMusicTrack* CSxMusicTrack::Create(SxUniqueID id) {
    auto* node = SxNew<CSxMusicTrack>(g_DefaultPoolId, id);
    if (node) SxObjectIndex().AddToIndex(node);
    return node;
}

CSxMusicSource* CSxMusicTrack::Source(uint32_t sourceID) const {
    for (const auto& source : sources_)
        if (source->MediaID() == sourceID) return source.get();
    return nullptr;
}

SXRESULT CSxMusicTrack::SetInitialValues(const uint8_t* body, uint32_t size, bool reload) {
    SxReadCursor cursor(body, size);
    uint32_t id, sourceCount;
    if (!cursor.U32(id) || !cursor.U32(sourceCount)) return SX_InvalidFile;
    for (uint32_t i = 0; i < sourceCount; ++i) {
        auto source = std::make_unique<CSxMusicSource>();
        const SXRESULT result = SxLoadSource(cursor, *source);
        if (result != SX_Success || cursor.Failed()) {
            SD_WARNING(Debug::kLogSevere, "music track %u: source %u cannot be read", id, i);
            return result != SX_Success ? result : SX_InvalidFile;
        }
        // A source the track already holds stays as it is.
        if (Source(source->MediaID())) continue;
        source->lookAhead = lookAhead_;
        sources_.push_back(std::move(source));
    }
    uint32_t clipCount;
    if (!cursor.U32(clipCount) || !cursor.HasRoomFor(clipCount, kClipSize)) {
        SD_WARNING(Debug::kLogSevere, "music track %u: clips cut short", id);
        return SX_InvalidFile;
    }
    // Clips are rebuilt on every read, unlike sources.
    clips_.clear();
    for (uint32_t i = 0; i < clipCount; ++i) {
        SxTrackClip clip;
        double playAt, beginTrim, endTrim, sourceMs;
        cursor.U32(clip.subTrack);
        cursor.U32(clip.sourceID);
        SxReadF64(cursor, playAt);
        SxReadF64(cursor, beginTrim);
        SxReadF64(cursor, endTrim);
        SxReadF64(cursor, sourceMs);
        // Length is the source length plus the end trim minus the begin trim; zero, negative or
        // NaN lengths drop the clip. Example: a 4000 ms source with beginTrim 500 and endTrim
        // -1000 plays 2500 ms from playAt + 500.
        const double lengthMs = endTrim + sourceMs - beginTrim;
        if (!(lengthMs > 0.0)) continue;
        int32_t trim;
        if (!SxMsToSamples(playAt + beginTrim, clip.start) || !SxMsToSamples(lengthMs, clip.duration) ||
            !SxMsToSamples(sourceMs, clip.sourceDuration) || !SxMsToSamples(beginTrim, trim)) {
            SD_WARNING(Debug::kLogSevere, "music track %u: clip %u has times out of range", id, i);
            return SX_InvalidFile;
        }
        if (clip.sourceDuration <= 0 || clip.duration <= 0) continue;
        // The offset wraps by the source length and is kept non-negative. Example: a trim of -100
        // samples on a 1000-sample source gives -100 % 1000 = -100, then 900.
        clip.sourceOffset = trim % clip.sourceDuration;
        if (clip.sourceOffset < 0) clip.sourceOffset += clip.sourceDuration;
        clips_.push_back(clip);
    }
    if (!cursor.U32(subTrackCount_)) return SX_InvalidFile;
    const SXRESULT result = SetNodeBaseParams(cursor, reload);
    // A reload stops after the node base block; type and look-ahead keep their first-load values.
    if (result != SX_Success || reload) return result;
    int32_t lookAheadMs;
    if (!cursor.U32(trackType_) || !SxReadI32(cursor, lookAheadMs)) {
        SD_WARNING(Debug::kLogSevere, "music track %u: type or look-ahead cut short", id);
        return SX_InvalidFile;
    }
    // Samples = ms × scale × rate / 1000: were the rate 48000 Hz, 100 ms at scale 1.0 gives 4800.
    // Values not finite or beyond about ±2^31 are refused before the cast.
    const double samples =
        lookAheadMs * static_cast<double>(CSxMusicRenderer::LookAheadScale()) * SxTimingSettings::sampleRate / 1000.0;
    if (!std::isfinite(samples) || std::fabs(samples) > 2147483000.0) {
        SD_WARNING(Debug::kLogSevere, "music track %u: look-ahead of %d ms is out of range", id, lookAheadMs);
        return SX_InvalidFile;
    }
    lookAhead_ = static_cast<int32_t>(std::round(samples));
    // Every source, including those read earlier, takes the new value.
    for (const auto& source : sources_) source->lookAhead = lookAhead_;
    return SX_Success;
}

SXRESULT CSxMusicTrack::ExecuteAction(const SxActionParams& params) {
    // Acts only when flags[1] is set, passing true for a pause and false for any other kind;
    // always succeeds.
    if (params.flags[1]) PauseTransitions(params.kind == SxActionKind_Pause);
    return SX_Success;
}

CSxPBI* CSxMusicTrack::CreatePBI(CSxSoundBase* node, CSxSource* source, const SxPBIParams& params,
                                 const SxPriorityParams& priority) {
    CSxMusicPBI::Creation* creation = CSxMusicPBI::s_creation;
    // Without a creation in progress the track plays as an ordinary sound. made is written even
    // when allocation fails, so the context sees null then.
    if (!creation) return CSxSoundBase::CreatePBI(node, source, params, priority);
    auto* instance = SxNew<CSxMusicPBI>(g_DefaultPoolId, node, source, params, priority, creation->parent);
    if (instance) instance->SetStartPosition(creation->startPosition);
    creation->made = instance;
    return instance;
}

uint32_t CSxMusicTrack::SelectSubTrack() {
    switch (trackType_) {
        case SxMusicTrackType_RandomSubTrack:
            // Random takes rand modulo the count, 0 with no sub-tracks; sequence steps by one and
            // wraps to 0, so with 3 sub-tracks and last index 2 the next is 0.
            return subTrackCount_ ? static_cast<uint32_t>(platform::crt_rand()) % subTrackCount_ : 0;
        case SxMusicTrackType_SequenceSubTrack:
            lastSequenceIndex_ =
                lastSequenceIndex_ + 1 >= static_cast<int32_t>(subTrackCount_) ? 0 : lastSequenceIndex_ + 1;
            return static_cast<uint32_t>(lastSequenceIndex_);
        default:
            return 0;
    }
}

// SxPrepareAll gets both the prepare and the matching unprepare of each source.
SXRESULT CSxMusicTrack::PrepareData() {
    return SxPrepareAll(
        sources_, [](const std::unique_ptr<CSxMusicSource>& source) { return source->PrepareData(); },
        [](const std::unique_ptr<CSxMusicSource>& source) { source->UnPrepareData(); });
}

void CSxMusicTrack::UnPrepareData() {
    for (const auto& source : sources_) source->UnPrepareData();
}

}  // namespace SX
