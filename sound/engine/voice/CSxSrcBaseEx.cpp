/*
 * Shared bookkeeping for codec sources. Media is found and parsed in this order: bytes handed in,
 * then the instance's own media, then a media provider lookup that the destructor gives back.
 * SetupLoops then derives the loop region from the media's loop and the loop count; it reads
 * m_total, so the total must be set before it is called. Advance and TimeSkip move the current
 * frame, report markers, wrap at the loop end and count down the passes, while the seek helpers
 * map a position in the whole play back into that region.
 */
#include "sound/engine/voice/CSxSrcBaseEx.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sound/engine/base/SxManagers.h"
#include "sound/engine/hierarchy/CSxSource.h"
#include "sound/engine/playing/CSxPlayingMgr.h"
#include "sound/engine/upper/CSxPBI.h"

namespace SX {

// Without an instance the source plays once; the passes left start equal to the loop count.
CSxSrcBaseEx::CSxSrcBaseEx(CSxPBI* instance) : CSxVPLSrcNode(instance) {
    m_loopCount = instance ? instance->LoopCount() : 1;
    m_loopsRemaining = m_loopCount;
}

CSxSrcBaseEx::~CSxSrcBaseEx() {
    if (m_looked.data) SxMediaProvider().ReleaseMedia(m_lookedID, m_looked);
}

bool CSxSrcBaseEx::FindMedia(const uint8_t*& media, uint32_t& size) {
    media = m_given;
    size = m_givenSize;
    if (!media && m_instance) {
        media = m_instance->Media();
        size = m_instance->MediaSize();
    }
    // The lookup runs at most once per source: once m_looked holds data, later calls reuse it
    // instead of asking the provider again.
    if (!media && !m_looked.data && m_instance && m_instance->Source()) {
        SxHeldMedia found;
        if (SxMediaProvider().GetMedia(m_instance->Source()->MediaID(), found)) {
            m_looked = found;
            m_lookedID = m_instance->Source()->MediaID();
            m_instance->NoteHeldMedia(found.holder, found.data, false);
        }
    }
    if (!media && m_looked.data) {
        media = m_looked.data;
        size = m_looked.size;
    }
    // Media of size 0 counts as missing.
    return media && size;
}

SXRESULT CSxSrcBaseEx::OpenMedia(const uint8_t*& media, uint32_t& size) {
    if (!FindMedia(media, size)) return SX_InvalidParameter;
    SXRESULT result = SxParseMedia(media, size, true, m_media);
    if (result == SX_Success) result = SxReadMediaFormat(m_media, m_mediaFormat);
    // Any parse or format failure is reported as SX_InvalidFile, whatever code the parser gave.
    return result == SX_Success ? SX_Success : SX_InvalidFile;
}

SXRESULT CSxSrcBaseEx::SetupLoops() {
    m_loopStart = m_media.hasLoop ? m_media.loopStart : 0;
    // Without a sampler loop, or when playing once, the region ends at the last frame: a total of
    // 1000 gives loop end 999.
    if (!m_media.hasLoop || m_loopCount == 1)
        m_loopEnd = m_total ? m_total - 1 : 0;
    else
        m_loopEnd = m_media.loopEnd;
    if (m_total == 0 || m_loopEnd < m_loopStart || m_loopEnd >= m_total) return SX_Fail;
    return SX_Success;
}

uint32_t CSxSrcBaseEx::FramesAvailable(uint32_t request) const {
    // Only the last pass may read past the loop end. With loop end 499, current 450 and a request
    // of 100, 50 frames are given.
    const uint32_t end = m_loopsRemaining == 1 ? m_total : m_loopEnd + 1;
    return end > m_current ? std::min(request, end - m_current) : 0;
}

void CSxSrcBaseEx::NotifyMarkers(uint32_t from, uint32_t count) const {
    if (!m_instance) return;
    // Testing position minus from, instead of comparing with from plus count, keeps the range
    // check clear of unsigned overflow.
    for (const SxSourceMarker& marker : m_media.markers)
        if (marker.position >= from && marker.position - from < count)
            SxPlayingMgr().NotifyMarker(
                m_instance->PlayingID(),
                SxMarker{marker.id, marker.position, marker.label.empty() ? nullptr : marker.label.c_str()});
}

SXRESULT CSxSrcBaseEx::Advance(SxNodeBuffer& buffer, uint32_t frames) {
    NotifyMarkers(m_current, frames);
    buffer.markers.clear();
    for (const SxSourceMarker& marker : m_media.markers)
        if (marker.position >= m_current && marker.position - m_current < frames)
            buffer.markers.push_back(SxBufferMarker{m_instance, marker.position - m_current, &marker});
    buffer.playPosition = static_cast<int32_t>(m_current);
    buffer.sourceLength = static_cast<int32_t>(m_total);
    buffer.sourceRate = m_mediaFormat.sampleRate;
    buffer.validFrames = static_cast<uint16_t>(frames);
    buffer.channelMask = m_format.channelMask;
    m_current += frames;
    // Both the forever case (0) and passes still to come wrap here. With loop 100..499, current
    // 450 and 50 frames, current reaches 500, goes back to 100, and 3 passes left become 2.
    if (m_loopsRemaining != 1 && m_current > m_loopEnd) {
        m_current = m_loopStart;
        OnLoopEnd(false);
        return SX_DataReady;
    }
    if (m_loopsRemaining == 1 && m_current >= m_total) {
        OnLoopEnd(true);
        return SX_NoMoreData;
    }
    return SX_DataReady;
}

void CSxSrcBaseEx::OnLoopEnd(bool isLast) {
    // A count of 0 never decrements, so forever stays forever. Reaching 1 makes the next pass play
    // through to the end of the media.
    if (!isLast && m_loopsRemaining > 1) --m_loopsRemaining;
}

SXRESULT CSxSrcBaseEx::TimeSkip(uint32_t& frames) {
    const uint32_t from = m_current;
    if (m_loopsRemaining != 1) {
        // Frames is cut down to what was really skipped, so the caller sees that the skip stopped
        // at the wrap: at current 450 with loop end 499, at most 50.
        const uint32_t toLoopEnd = m_loopEnd + 1 - m_current;
        if (frames >= toLoopEnd) {
            frames = toLoopEnd;
            NotifyMarkers(from, frames);
            m_current = m_loopStart;
            OnLoopEnd(false);
            return SX_DataReady;
        }
    } else if (m_current + frames >= m_total) {
        frames = m_total - m_current;
        NotifyMarkers(from, frames);
        m_current = m_total;
        return SX_NoMoreData;
    }
    NotifyMarkers(from, frames);
    m_current += frames;
    return SX_DataReady;
}

uint32_t CSxSrcBaseEx::GetDurationMs() const {
    // Looping forever reports 0 ms. Otherwise the extra passes over the loop are added to one full
    // read: loop 100..499 with count 3 and total 1000 gives 800 + 1000 = 1800 frames, which is 37
    // ms at 48000 Hz.
    if (m_loopCount == 0 || m_mediaFormat.sampleRate == 0) return 0;
    const uint64_t frames = static_cast<uint64_t>(m_loopEnd - m_loopStart + 1) * (m_loopCount - 1) + m_total;
    return static_cast<uint32_t>(frames * 1000 / m_mediaFormat.sampleRate);
}

uint16_t CSxSrcBaseEx::FoldIntoLoop(uint32_t& position, uint16_t loops) const {
    if (loops == 1 || position <= m_loopEnd) return loops;
    // Loop 100..499 (length 400) with 3 passes: position 950 gives 2 wraps and 50 into the loop,
    // so it lands at 150 with 1 pass left. Position 1400 gives 3 wraps, so it moves back 800 to
    // 600, after the loop on the last pass.
    const uint32_t length = m_loopEnd - m_loopStart + 1;
    const uint32_t wraps = (position - m_loopStart) / length;  // loop ends passed on the way
    const uint32_t into = (position - m_loopStart) % length;
    if (loops == 0) {
        position = m_loopStart + into;
        return 0;
    }
    if (wraps >= loops) {
        position -= (loops - 1u) * length;
        return 1;
    }
    position = m_loopStart + into;
    return static_cast<uint16_t>(loops - wraps);
}

uint32_t CSxSrcBaseEx::NearestMarker(uint32_t position) const {
    uint32_t nearest = position, distance = std::numeric_limits<uint32_t>::max();
    for (const SxSourceMarker& marker : m_media.markers) {
        const uint32_t d = marker.position > position ? marker.position - position : position - marker.position;
        // The strict comparison keeps the first of two markers at the same distance.
        if (d < distance) {
            nearest = marker.position;
            distance = d;
        }
    }
    return nearest;
}

SXRESULT CSxSrcBaseEx::SeekInPlay(uint32_t position, bool snap) {
    uint16_t loops = FoldIntoLoop(position, m_loopCount);
    if (snap) {
        position = NearestMarker(position);
        // The snapped marker counts from the start of the pass already landed in, so it is folded
        // with the passes left, not with the full count.
        loops = FoldIntoLoop(position, loops);
    }
    m_loopsRemaining = loops;
    return Seek(position);
}

uint32_t CSxSrcBaseEx::FrameAtFraction(float fraction) const {
    // NaN counts as the start, and the share is clamped to 0..1 before scaling.
    const double share = std::isnan(fraction) ? 0.0 : std::clamp(static_cast<double>(fraction), 0.0, 1.0);
    const uint64_t passes = m_loopCount == 0 ? 1u : m_loopCount;
    const uint64_t play = static_cast<uint64_t>(m_loopEnd - m_loopStart + 1) * (passes - 1) + m_total;
    // Capped so that a very long play cannot overflow the 32-bit frame.
    return static_cast<uint32_t>(
        std::min<double>(share * static_cast<double>(play), std::numeric_limits<uint32_t>::max()));
}

SXRESULT CSxSrcBaseEx::StopLooping() {
    m_loopCount = m_loopsRemaining = 1;
    return SX_Success;
}

}  // namespace SX
