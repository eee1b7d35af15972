/*
 * Stop, seek and pause for a music context. Stop and Seek cut or rewrite the chain's buckets in
 * place. Pause and Resume count nested pauses and drive pauseFade_, a factor read through
 * PauseFactorAt that fades from one value to another over a length in samples. The bucket
 * instances are paused only once a pause fade-out is over or has no length, and they are resumed
 * only after taking a volume that includes that factor.
 */
#include "sound/music/CSxMusicCtx.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sound/engine/transitions/SxTimingSettings.h"
#include "sound/music/SxMusicLookup.h"

namespace SX {

// Both flags are set at once, so the context is done as soon as chain_ empties, and triggers,
// seeks and switch changes are refused from here on.
void CSxMusicCtx::Stop(uint32_t fadeMs, uint32_t curve) {
    stopping_ = true;
    ended_ = true;
    stingers_.clear();
    const int64_t length = SxMusicMsToSamples(fadeMs);
    // Buckets not heard yet go; those heard fade out from now.
    chain_.erase(std::remove_if(chain_.begin(), chain_.end(),
                                [&](const std::unique_ptr<CSxSegmentBucket>& b) { return !b->Started(now_); }),
                 chain_.end());
    for (const auto& bucket : chain_) {
        bucket->syncTime = CSxSegmentBucket::kNever;
        // A bucket that already ends by then keeps its own end. Example: now 1000, length 4800,
        // stopTime 3000: since 5800 >= 3000 it is left alone.
        if (now_ + length >= bucket->stopTime) continue;
        bucket->stopTime = now_ + length;
        if (length > 0) {
            bucket->fadeOutStart = now_;
            bucket->fadeOutLength = static_cast<int32_t>(length);
            bucket->fadeOutCurve = curve;
        }
    }
    // Without a fade, every instance is let go now and nothing is left to play.
    if (length == 0) {
        for (const auto& bucket : chain_) bucket->ctx.reset();
        chain_.clear();
    }
}

bool CSxMusicCtx::Seek(float value, bool fraction, bool snap) {
    CSxSegmentBucket* bucket = CurrentBucket();
    if (!bucket || stopping_) return false;
    const SxSegmentTiming& timing = bucket->timing;
    // A fraction is clamped to 0..1 of the active part. Milliseconds below 0 become 0 and are then
    // turned into samples: 250 ms at 48000 Hz gives 12000.
    double position = fraction ? std::clamp(double(value), 0.0, 1.0) * timing.Active()
                               : std::max(double(value), 0.0) * SxTimingSettings::sampleRate / 1000.0;
    if (snap) {
        // The nearest cue, the first found on ties.
        double best = -1.0;
        // Cue positions count from the segment's start, so the pre-entry is taken off to measure
        // them from the entry cue. The strict comparison keeps the first cue on ties.
        for (const SxMusicMarker& cue : timing.cues) {
            const double at = double(cue.position) - timing.PreEntry();
            if (best < 0.0 || std::fabs(at - position) < std::fabs(best - position)) best = at;
        }
        position = best;
    }
    // A position at or past the end of the post-exit is refused, and the chain is left untouched.
    if (position >= double(timing.Active()) + timing.PostExit()) return false;
    const auto at = static_cast<int32_t>(std::llround(position));
    // What plays stops at once and the segment goes on from the new position.
    chain_.erase(std::find_if(chain_.begin(), chain_.end(),
                              [&](const std::unique_ptr<CSxSegmentBucket>& b) { return b.get() == bucket; }) +
                     1,
                 chain_.end());
    // Everything after this bucket is gone, so a pending switch change has nothing left to undo.
    undo_ = Undo{};
    bucket->ctx.reset();
    bucket->playTime = now_;
    bucket->playPosition = at;
    // Putting the entry cue 'at' samples before now makes the segment sound from 'at' from this
    // frame on. The fade-in and the end are then cleared.
    bucket->entryTime = now_ - at;
    bucket->fadeInStart = std::numeric_limits<int64_t>::min();
    bucket->fadeInLength = 0;
    bucket->SetEnd(
        {CSxSegmentBucket::kNever, CSxSegmentBucket::kNever, 0, SxCurve_Linear, CSxSegmentBucket::kNever, false});
    return true;
}

float CSxMusicCtx::PauseFactorAt(int64_t t) const {
    // Without a length the factor is the target value: 1 with a default fade.
    if (pauseFade_.length <= 0) return pauseFade_.to;
    return SxMusicFadeFactor(double(t - pauseFade_.start) / pauseFade_.length, pauseFade_.from, pauseFade_.to,
                             pauseFade_.curve);
}

void CSxMusicCtx::PauseInstances() {
    for (const auto* list : {&chain_, &stingers_})
        for (const auto& bucket : *list)
            if (bucket->ctx) bucket->ctx->Pause();
}

void CSxMusicCtx::ResumeInstances() {
    for (const auto* list : {&chain_, &stingers_})
        for (const auto& bucket : *list)
            if (bucket->ctx) bucket->ctx->Resume();
}

void CSxMusicCtx::Pause(uint32_t fadeMs, uint32_t curve) {
    // Every pause is counted, but only the first acts.
    if (pauseCount_++ > 0) return;
    const int32_t length = SxMusicMsToSamples(fadeMs);
    if (length <= 0) {
        pausing_ = false;
        pauseFade_ = PauseFade{};
        PauseInstances();
        return;
    }
    // The fade-out starts from the factor heard now, so a resume fade still under way turns round
    // smoothly.
    pauseFade_ = PauseFade{now_, length, PauseFactorAt(now_), 0.0f, curve};
    pausing_ = true;
}

void CSxMusicCtx::Resume(bool all, uint32_t fadeMs, uint32_t curve) {
    if (pauseCount_ == 0) return;
    // A single resume only ends one of several pauses.
    if (!all && pauseCount_ > 1) {
        --pauseCount_;
        return;
    }
    pauseCount_ = 0;
    // A fade-out still under way turns round where it is; held music comes back from silence.
    const float from = pausing_ ? PauseFactorAt(now_) : 0.0f;
    const int32_t length = SxMusicMsToSamples(fadeMs);
    pauseFade_ = length > 0 ? PauseFade{now_, length, from, 1.0f, curve} : PauseFade{};
    // During the fade-out the instances were never paused, so they need no resume.
    if (pausing_) {
        pausing_ = false;
        return;
    }
    // The instances take their volume before they sound again.
    for (const auto* list : {&chain_, &stingers_})
        for (const auto& bucket : *list)
            if (bucket->ctx) bucket->ctx->SetVolume(bucket->VolumeAt(now_) * PauseFactorAt(now_));
    ResumeInstances();
}

}  // namespace SX
