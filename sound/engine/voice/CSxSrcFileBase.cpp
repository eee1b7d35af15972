/*
 * Streams a media file through an automatic stream and keeps one stream buffer in hand for the
 * codec subclass to read. StartSource creates the stream and parses the header, either from a
 * prefetched head or from the first stream buffer. BeginData then sets the file position and the
 * header skip. TakeBuffer trims each buffer to the current region and, at the loop end, seeks the
 * stream back to the loop start, counting the passes it runs ahead in m_streamLoops. OnLoopEnd,
 * StopLooping and Seek adjust that count as playback catches up, and FetchBytes returns each
 * buffer before asking for the next.
 */
#include "sound/engine/voice/CSxSrcFileBase.h"

#include <algorithm>

#include "sound/engine/hierarchy/CSxSource.h"
#include "sound/engine/upper/CSxPBI.h"

namespace SX {

namespace {
constexpr uint32_t kMinimumBufferSize = 2048;
}

CSxSrcFileBase::~CSxSrcFileBase() { StopSource(); }

SXRESULT CSxSrcFileBase::StartSource() {
    if (m_started) return SX_Success;
    // An existing stream means an earlier call returned while waiting for the first buffer; only
    // the read below is tried again.
    if (!m_stream) {
        ISxStreamMgr* manager = ISxStreamMgr::m_pStreamMgr;
        const CSxSource* source = m_instance ? m_instance->Source() : nullptr;
        if (!manager) return SX_Fail;
        SxFileSystemFlags flags;
        // Codec and company IDs are cut from the source's plug-in ID; without a source, fixed
        // defaults are used.
        flags.codecID = source ? source->PluginID() >> 16 : 1;
        flags.companyID = source ? (source->PluginID() >> 4) & 0xFFF : SXCOMPANYID_INTERNAL;
        SxAutoStmHeuristics heuristics;
        // Priority is clamped to 0..100 so it fits the signed 8-bit field.
        if (m_instance) heuristics.priority = static_cast<int8_t>(std::clamp(m_instance->Priority(), 0.0f, 100.0f));
        const SxAutoStmBufSettings settings{0, kMinimumBufferSize, 0};
        SXRESULT result = SX_Fail;
        // m_fileID at 0xFFFFFFFF means no file ID was set, so the source's file name is used if it
        // has one, else its file ID; with neither an ID nor a source, result stays SX_Fail.
        if (m_fileID == 0xFFFFFFFFu && source && source->FileName())
            result = manager->CreateAuto(source->FileName(), &flags, heuristics, &settings, m_stream, false);
        else if (m_fileID != 0xFFFFFFFFu || source)
            result = manager->CreateAuto(m_fileID != 0xFFFFFFFFu ? m_fileID : source->FileID(), &flags, heuristics,
                                         &settings, m_stream, false);
        if (result != SX_Success || !m_stream) {
            m_stream = nullptr;
            return SX_Fail;
        }
        const bool fromHead = UsePrefetchedHead();
        // A head that was taken but left the source unstarted means the stream could not move past
        // it, so this fails before Start; in every other case the stream is started here.
        if ((fromHead && !m_started) || m_stream->Start() != SX_Success) return SX_Fail;
        if (fromHead) return SX_Success;
    }
    void* buffer = nullptr;
    uint32_t size = 0;
    const SXRESULT next = m_stream->NextBuffer(buffer, size, false);
    // No buffer yet: the stream is kept and the caller asks again later.
    if (next == SX_NoDataReady) return SX_NotReady;
    if ((next != SX_DataReady && next != SX_NoMoreData) || !buffer || size == 0) return SX_Fail;
    // Marked held before parsing so that ReturnHeld gives the buffer back when the header is
    // refused.
    m_held = true;
    const SXRESULT parsed = ParseHeader(static_cast<const uint8_t*>(buffer), size);
    if (parsed != SX_Success) {
        ReturnHeld();
        return parsed;
    }
    BeginData(static_cast<const uint8_t*>(buffer), size);
    return SX_Success;
}

bool CSxSrcFileBase::UsePrefetchedHead() {
    const CSxSource* source = m_instance ? m_instance->Source() : nullptr;
    const bool prefetched = m_given || (source && (source->Flags() & CSxSource::kPrefetch));
    const uint8_t* head = nullptr;
    uint32_t size = 0;
    // A head that does not hold the whole header is no use: the stream's first buffer decides.
    if (!prefetched || !FindMedia(head, size) || ParseHeader(head, size) != SX_Success) return false;
    // Kept to see whether BeginData's TakeBuffer reached the loop end, which counts a pass and
    // already seeks the stream to the loop start.
    const uint16_t loops = m_streamLoops;
    BeginData(head, size);
    // The stream goes on after the head, unless the head already reached the loop end and
    // moved it back to the loop start. A stream that cannot move leaves the source unstarted.
    if (m_streamLoops == loops && !m_endOfData && MoveStream(size) != SX_Success) {
        m_data = nullptr;
        m_left = 0;
        m_started = false;
    }
    return true;
}

void CSxSrcFileBase::BeginData(const uint8_t* buffer, uint32_t size) {
    m_headerParsed = true;
    // Heuristics are set before TakeBuffer, which may move the stream at a loop end and update
    // them again.
    SetHeuristics();
    m_current = 0;
    m_filePos = 0;
    // The header bytes are skipped in the first buffer: with a data offset of 44 and a 2048-byte
    // buffer, 2004 bytes remain, or fewer if the region ends sooner.
    m_skip = m_media.dataOffset;
    TakeBuffer(buffer, size);
    m_started = true;
}

void CSxSrcFileBase::StopSource() {
    DropCarried();
    if (m_stream) m_stream->Destroy();  // gives back the buffer in hand with the stream
    m_stream = nullptr;
    m_held = false;
    m_data = nullptr;
    m_left = 0;
    m_started = false;
}

// m_loopsRemaining 0 loops without end. With 3 remaining, the stream goes back while m_streamLoops
// is 0 or 1 and stops at 2, so three passes reach the stream.
bool CSxSrcFileBase::StreamLooping() const { return m_loopsRemaining == 0 || m_loopsRemaining - 1 > m_streamLoops; }

void CSxSrcFileBase::SetHeuristics() {
    SxAutoStmHeuristics heuristics;
    m_stream->Heuristics(heuristics);
    heuristics.throughput = std::max(Throughput(), 0.001f);
    // On the last pass (1 remaining), or once the stream stops looping, the loop start and end are
    // sent as 0 so the stream reads straight on.
    const bool looping = StreamLooping() && m_loopsRemaining != 1;
    heuristics.loopStart = looping ? m_loopStartOffset : 0;
    heuristics.loopEnd = looping ? m_loopEndOffset : 0;
    m_stream->ChangeHeuristics(heuristics);
}

void CSxSrcFileBase::TakeBuffer(const uint8_t* buffer, uint32_t size) {
    // position ends as the file offset of the first byte kept after the skip.
    uint32_t position = m_filePos;
    m_filePos += size;
    // A skip longer than the buffer eats it whole and carries the rest to the next buffer, leaving
    // m_left at 0 for FetchBytes to loop on.
    const uint32_t skip = std::min(m_skip, size);
    m_skip -= skip;
    buffer += skip;
    size -= skip;
    position += skip;
    const bool looping = m_loopsRemaining != 1 && StreamLooping();
    const uint32_t regionEnd = looping ? m_loopEndOffset : DataEnd();
    // Example: loop end 10000, position 8192, size 2048: 10240 reaches the end, size becomes 1808,
    // a pass is counted and the stream moves to the loop start.
    m_regionEnd = position + size >= regionEnd && m_skip == 0;
    if (m_regionEnd) {
        size = regionEnd > position ? regionEnd - position : 0;
        if (looping) {
            ++m_streamLoops;
            // When that move begins the stream's last pass, the loop region is taken out of the
            // heuristics.
            if (MoveStream(m_loopStartOffset) == SX_Success && !StreamLooping()) SetHeuristics();
        } else {
            m_endOfData = true;
        }
    }
    m_data = buffer;
    m_left = size;
}

SXRESULT CSxSrcFileBase::MoveStream(uint32_t offset) {
    int64_t moved = 0;
    const SXRESULT result = m_stream->Seek(offset, SX_MoveBegin, &moved);
    if (result != SX_Success) return result;
    m_filePos = static_cast<uint32_t>(moved);
    // The seek may land before the offset asked, and the difference is skipped from the next
    // buffer: asked 5000, landed 4096, skip 904.
    m_skip = offset - m_filePos;
    return SX_Success;
}

void CSxSrcFileBase::ReturnHeld() {
    if (m_held && m_stream) m_stream->ReturnBuffer();
    m_held = false;
    m_data = nullptr;
    m_left = 0;
}

SXRESULT CSxSrcFileBase::FetchBytes() {
    // Loops because a buffer can be skipped whole or trimmed to nothing; each held buffer is
    // returned before the next is asked for.
    while (m_left == 0) {
        ReturnHeld();
        if (m_endOfData) return SX_NoMoreData;
        if (!m_stream) return SX_Fail;
        void* buffer = nullptr;
        uint32_t size = 0;
        const SXRESULT next = m_stream->NextBuffer(buffer, size, false);
        if (next == SX_NoDataReady) return SX_NoDataReady;
        if (next != SX_DataReady && next != SX_NoMoreData) return SX_Fail;
        if (!buffer || size == 0) return SX_Fail;  // the file ends before its data does
        m_held = true;
        TakeBuffer(static_cast<const uint8_t*>(buffer), size);
    }
    return SX_DataReady;
}

void CSxSrcFileBase::OnLoopEnd(bool isLast) {
    // Playback finished a pass the stream had already run, so the stream is one pass less ahead.
    if (!isLast && m_streamLoops > 0) --m_streamLoops;
    CSxSrcBaseEx::OnLoopEnd(isLast);
}

SXRESULT CSxSrcFileBase::StopLooping() {
    // The stream may already run a pass ahead: playback plays that pass too. A seek counts from
    // the start of the pass it is in, as for a source in memory.
    m_loopCount = 1;
    // With m_streamLoops + 1 remaining, StreamLooping turns false at once, since remaining - 1
    // equals m_streamLoops.
    m_loopsRemaining = static_cast<uint16_t>(m_streamLoops + 1);
    if (m_stream && m_headerParsed) SetHeuristics();
    return SX_Success;
}

SXRESULT CSxSrcFileBase::Seek(uint32_t frame) {
    if (!m_started || frame >= m_total) return SX_Fail;
    uint32_t reached = 0, offset = 0;
    LocateFrame(frame, reached, offset);
    DropCarried();
    ReturnHeld();
    // Passes run ahead are dropped, because the stream starts again from offset with no loop
    // counted.
    m_streamLoops = 0;
    m_endOfData = false;
    if (MoveStream(offset) != SX_Success) return SX_Fail;
    SetHeuristics();
    m_current = reached;
    // The frames between the unit's start and the frame are left to skip: frame 1000 in a unit
    // starting at 896 leaves 104.
    m_skipFrames = frame - reached;
    return SX_Success;
}

}  // namespace SX
