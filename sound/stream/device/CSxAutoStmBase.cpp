/*
 * Implements an automatic stream shared by two threads: the client calls Start, NextBuffer,
 * ReturnBuffer and Seek, while the IO thread calls PrepareTransfer and then Update; every entry
 * point takes lock_. ready_ holds read-ahead buffers in file order, and its first handedOut_
 * entries are with the client. buffered_ counts the bytes of untaken buffers plus the transfer in
 * flight. UpdateSchedulingStatus turns that count and the state into the NeedsScheduling, Waiting
 * and EndOfFile flags. A stream has at most one transfer out; inFlightDropped_ tells Update to
 * discard its result.
 */
#include "sound/stream/device/CSxAutoStmBase.h"

#include <algorithm>
#include <numeric>

#include "sound/stream/device/CSxDeviceBase.h"

namespace SX::StreamMgr {

using Guard = std::unique_lock<platform::CriticalSection>;

CSxAutoStmBase::CSxAutoStmBase(CSxDeviceBase* device, const SxFileDesc& desc, uint32_t blockSize, uint32_t fileID)
    : CSxStmTask(device, desc, blockSize), fileID_(fileID) {}

SXRESULT CSxAutoStmBase::Init(const SxAutoStmHeuristics& heuristics, const SxAutoStmBufSettings* bufferSettings) {
    if (heuristics.priority < 0 || heuristics.priority > 100 || heuristics.throughput < 0.0f)
        return SX_InvalidParameter;
    // The effective block size is the lcm of the device's and the client's block sizes; for
    // example, 2048 and 3072 give 6144, which must not exceed the granularity.
    const uint32_t granularity = device_->Granularity();
    uint64_t effective = blockSize_;
    if (bufferSettings && bufferSettings->blockSize)
        effective = std::lcm<uint64_t>(blockSize_, bufferSettings->blockSize);
    if (effective > granularity) return SX_Fail;
    effectiveBlockSize_ = static_cast<uint32_t>(effective);
    if (bufferSettings && bufferSettings->bufferSize) {
        if (bufferSettings->bufferSize > granularity || bufferSettings->bufferSize % effectiveBlockSize_ != 0)
            return SX_Fail;
        transferSize_ = minBufferSize_ = bufferSettings->bufferSize;
    } else {
        // Without a fixed buffer size, each transfer is the largest multiple of the effective
        // block that fits the granularity; for example, 65536 with 6144 gives 61440.
        transferSize_ = granularity - granularity % effectiveBlockSize_;
        uint64_t minimum = effectiveBlockSize_;
        if (bufferSettings && bufferSettings->minBufferSize) {
            // The requested minimum is rounded up to whole effective blocks; for example, 5000
            // with 2048 becomes 6144.
            minimum = (uint64_t(bufferSettings->minBufferSize) + effectiveBlockSize_ - 1) / effectiveBlockSize_ *
                      effectiveBlockSize_;
        }
        if (minimum > transferSize_) return SX_Fail;
        minBufferSize_ = static_cast<uint32_t>(minimum);
    }
    SetFlag(SxTask_Auto);
    ApplyHeuristics(heuristics);
    return SX_Success;
}

void CSxAutoStmBase::ApplyHeuristics(const SxAutoStmHeuristics& heuristics) {
    heuristics_ = heuristics;
    // Throughput is floored at 1 so that DeadlineMs never divides by zero and Target never shrinks
    // below the device length.
    if (heuristics_.throughput < 1.0f) heuristics_.throughput = 1.0f;
    if (heuristics_.minNumBuffers == 0) heuristics_.minNumBuffers = 1;
    // The loop start is aligned down to a block; for example, 5000 with block 2048 becomes 4096.
    heuristics_.loopStart -= heuristics_.loopStart % blockSize_;
    // The loop end can only be clipped once the file size is known, which is why OnFileOpened
    // applies the heuristics again.
    if (Is(SxTask_FileOpen) && heuristics_.loopEnd > desc_.fileSize)
        heuristics_.loopEnd = static_cast<uint32_t>(desc_.fileSize);
    SetPriority(static_cast<uint8_t>(heuristics_.priority));
}

void CSxAutoStmBase::OnFileOpened() {
    ApplyHeuristics(heuristics_);
    UpdateSchedulingStatus();
}

uint32_t CSxAutoStmBase::Target() const {
    const double bytes = device_->TargetAutoStmBufferLength() * heuristics_.throughput;
    // The product saturates at the uint32 maximum instead of overflowing the conversion.
    return bytes >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes);
}

int64_t CSxAutoStmBase::CurrentPosition() const {
    // This is the position of the first buffer the client has not taken, or the next expected
    // position when there is none.
    return ready_.size() > handedOut_ ? ready_[handedOut_].position : nextExpected_;
}

int64_t CSxAutoStmBase::NextReadPosition() const {
    if (ready_.size() > handedOut_) return ready_.back().position + ready_.back().size;
    return nextExpected_;
}

void CSxAutoStmBase::Flush() {
    while (ready_.size() > handedOut_) {
        const ReadyBuffer& buffer = ready_.back();
        buffered_ -= buffer.counted;
        device_->ReleaseIOBlock(buffer.block);
        ready_.pop_back();
    }
    // A transfer still out is not cancelled; it is marked so that Update releases its block
    // instead of queueing it.
    inFlightDropped_ = inFlight_;
}

void CSxAutoStmBase::UpdateSchedulingStatus() {
    // A looping stream never reaches end of file, because PrepareTransfer wraps to the loop start.
    const bool endOfFile = heuristics_.loopEnd == 0 && Is(SxTask_FileOpen) && NextReadPosition() >= desc_.fileSize;
    if (endOfFile)
        SetFlag(SxTask_EndOfFile);
    else
        ClearFlag(SxTask_EndOfFile);
    const bool needed = started_ && !error_ && !endOfFile && !Is(SxTask_ToBeDestroyed);
    // Waiting means the stream is wanted and still below its target; the device counts waiting
    // streams.
    const bool waiting = needed && buffered_ < Target();
    if (needed)
        SetFlag(SxTask_NeedsScheduling);
    else
        ClearFlag(SxTask_NeedsScheduling);
    // The device counter moves only when the flag changes, so each stream adds at most one to it.
    if (waiting && !Is(SxTask_Waiting)) {
        SetFlag(SxTask_Waiting);
        device_->IncrementAutoWaiting();
    } else if (!waiting && Is(SxTask_Waiting)) {
        ClearFlag(SxTask_Waiting);
        device_->DecrementAutoWaiting();
    }
}

void CSxAutoStmBase::Destroy() {
    // Once marked and unlocked, the task is the IO thread's to delete. The device is told before
    // the lock goes: a device being destroyed deletes its released tasks, and then itself, only
    // after taking this lock, so it is there for the whole of the notice.
    platform::Lock lock(lock_);
    SetFlag(SxTask_ToBeDestroyed);
    Flush();
    // The client's buffers go with the stream.
    for (; handedOut_ > 0; --handedOut_) {
        device_->ReleaseIOBlock(ready_.front().block);
        ready_.pop_front();
    }
    UpdateSchedulingStatus();
    device_->NotifyTaskReleased();
}

void CSxAutoStmBase::QueryInfo(SxStreamInfo& info) {
    platform::Lock lock(lock_);
    FillInfo(info);
}

void CSxAutoStmBase::Heuristics(SxAutoStmHeuristics& heuristics) {
    platform::Lock lock(lock_);
    heuristics = heuristics_;
}

SXRESULT CSxAutoStmBase::ChangeHeuristics(const SxAutoStmHeuristics& heuristics) {
    if (heuristics.priority < 0 || heuristics.priority > 100) return SX_InvalidParameter;
    platform::Lock lock(lock_);
    const uint32_t oldStart = heuristics_.loopStart, oldEnd = heuristics_.loopEnd;
    ApplyHeuristics(heuristics);
    const uint32_t loopEnd = heuristics_.loopEnd;
    // Trimming happens only with a loop set and only when its bounds changed.
    if (loopEnd != 0 && (heuristics_.loopStart != oldStart || loopEnd != oldEnd)) {
        // What was read ahead past the new loop end will not be played from there.
        while (ready_.size() > handedOut_ && ready_.back().position >= loopEnd) {
            buffered_ -= ready_.back().counted;
            device_->ReleaseIOBlock(ready_.back().block);
            ready_.pop_back();
        }
        if (inFlight_ && inFlightPosition_ >= loopEnd) inFlightDropped_ = true;
    }
    UpdateSchedulingStatus();
    return SX_Success;
}

SXRESULT CSxAutoStmBase::ChangeMinimumBufferSize(uint32_t minBufferSize) {
    platform::Lock lock(lock_);
    uint64_t minimum = effectiveBlockSize_;
    if (minBufferSize)
        minimum = (uint64_t(minBufferSize) + effectiveBlockSize_ - 1) / effectiveBlockSize_ * effectiveBlockSize_;
    if (minimum > transferSize_) {
        // The error stops scheduling and makes NextBuffer fail; the signal wakes a client blocked
        // in NextBuffer.
        error_ = true;
        UpdateSchedulingStatus();
        SignalClient();
        return SX_Fail;
    }
    minBufferSize_ = static_cast<uint32_t>(minimum);
    return SX_Success;
}

SXRESULT CSxAutoStmBase::BufferingState(uint32_t& outBuffering) {
    platform::Lock lock(lock_);
    outBuffering = static_cast<uint32_t>(std::min<uint64_t>(buffered_, 0xFFFFFFFFu));
    if (error_) return SX_Fail;
    // The stream counts as stalled when it is started but neither waiting nor reading (target
    // reached or end of file), or when the device's IO memory is full.
    const bool stalled = started_ && ((!Is(SxTask_Waiting) && !inFlight_) || device_->MemoryFull());
    if (stalled) return SX_NoMoreData;
    return ready_.size() > handedOut_ ? SX_DataReady : SX_NoDataReady;
}

uint32_t CSxAutoStmBase::TargetBufferSize() {
    platform::Lock lock(lock_);
    return Target();
}

SXRESULT CSxAutoStmBase::Start() {
    platform::Lock lock(lock_);
    if (error_) return SX_Fail;
    started_ = true;
    UpdateSchedulingStatus();
    return SX_Success;
}

SXRESULT CSxAutoStmBase::Stop() {
    platform::Lock lock(lock_);
    started_ = false;
    Flush();
    UpdateSchedulingStatus();
    return SX_Success;
}

uint64_t CSxAutoStmBase::Tell(bool* endOfFile) {
    platform::Lock lock(lock_);
    const int64_t position = CurrentPosition();
    if (endOfFile) *endOfFile = Is(SxTask_FileOpen) && position >= desc_.fileSize;
    return static_cast<uint64_t>(position);
}

SXRESULT CSxAutoStmBase::Seek(int64_t offset, SxMoveMethod method, int64_t* realOffset) {
    platform::Lock lock(lock_);
    int64_t origin = 0, target = 0;
    if (SeekTarget(offset, method, CurrentPosition(), origin, target) != SX_Success) return SX_InvalidParameter;
    if (realOffset) *realOffset = target - origin;
    // Read-ahead is kept only when the first untaken buffer starts exactly at the target; for
    // example, a seek to 8192 with an untaken buffer at 8192 keeps it.
    if (!(ready_.size() > handedOut_ && ready_[handedOut_].position == target)) Flush();
    nextExpected_ = target;
    UpdateSchedulingStatus();
    return SX_Success;
}

SXRESULT CSxAutoStmBase::NextBuffer(void*& buffer, uint32_t& size, bool wait) {
    Guard lock(lock_);
    buffer = nullptr;
    size = 0;
    for (;;) {
        if (error_) return SX_Fail;
        if (ready_.size() > handedOut_) {
            const ReadyBuffer& ready = ready_[handedOut_];
            // Only a buffer starting where the client expects data is handed out; any other forces
            // the re-read below.
            if (ready.position == nextExpected_) {
                ++handedOut_;
                nextExpected_ += ready.size;
                buffered_ -= ready.counted;
                buffer = ready.block->data + ready.offset;
                size = ready.size;
                UpdateSchedulingStatus();
                // The last buffer of the file comes with SX_NoMoreData rather than SX_DataReady.
                const bool last = Is(SxTask_FileOpen) && ready.position + ready.size >= desc_.fileSize;
                return last ? SX_NoMoreData : SX_DataReady;
            }
            // The client left the read-ahead path (did not follow the loop, or moved): read
            // from where it is, without wrapping any more.
            heuristics_.loopEnd = 0;
            Flush();
            UpdateSchedulingStatus();
        }
        if (Is(SxTask_FileOpen) && nextExpected_ >= desc_.fileSize) return SX_NoMoreData;
        if (!wait) return SX_NoDataReady;
        // Nothing will come: not reading, no IO memory at all, or the IO memory is full while
        // this client holds buffers it has yet to give back.
        const bool starved = device_->MemoryFull() && (handedOut_ > 0 || !device_->HasIOMemory());
        // Waiting is refused when no transfer is wanted or out, or when memory is starved, because
        // no signal would come.
        if ((!Is(SxTask_NeedsScheduling) && !inFlight_) || starved) return SX_NoDataReady;
        // WaitForSignal gives up the lock while waiting; the loop re-checks everything after
        // waking.
        WaitForSignal(lock);
    }
}

SXRESULT CSxAutoStmBase::ReturnBuffer() {
    platform::Lock lock(lock_);
    if (handedOut_ == 0) return SX_Fail;
    // Buffers come back in the order they were handed out, from the front.
    device_->ReleaseIOBlock(ready_.front().block);
    ready_.pop_front();
    --handedOut_;
    UpdateSchedulingStatus();
    return SX_Success;
}

bool CSxAutoStmBase::TransferInFlight() {
    platform::Lock lock(lock_);
    return inFlight_;
}

bool CSxAutoStmBase::CanBeDestroyed() {
    platform::Lock lock(lock_);
    return !inFlight_;
}

void CSxAutoStmBase::ForceFinalState() {
    platform::Lock lock(lock_);
    started_ = false;
    Flush();
    UpdateSchedulingStatus();
    SignalClient();
}

SXRESULT CSxAutoStmBase::PrepareTransfer(SxTransfer& transfer) {
    platform::Lock lock(lock_);
    if (!Is(SxTask_NeedsScheduling) || Is(SxTask_ToBeDestroyed) || error_) return SX_NoMoreData;
    int64_t position = NextReadPosition();
    // A read that reaches the loop end wraps; for example, with loop 4096..100000, a next read at
    // 100000 restarts at 4096.
    if (heuristics_.loopEnd != 0 && position >= heuristics_.loopEnd) position = heuristics_.loopStart;
    uint32_t size = transferSize_;
    if (Is(SxTask_FileOpen)) {
        const int64_t left = desc_.fileSize - position;
        if (left <= 0) {
            UpdateSchedulingStatus();
            return SX_NoMoreData;
        }
        if (size > left) size = static_cast<uint32_t>(left);
    }
    const int64_t loopEnd = heuristics_.loopEnd;
    uint32_t counted = size;
    // Only bytes before the loop end count toward buffered_; for example, position 98304, size
    // 61440 and loop end 100000 count 1696.
    if (loopEnd != 0 && position + size > loopEnd) counted = position < loopEnd ? uint32_t(loopEnd - position) : 0;
    if (SxIOBlock* cached = device_->FindCachedIOBlock(fileID_, position, size)) {
        // Another stream of this file read it already: no transfer.
        ready_.push_back({cached, 0, position, size, counted});
        buffered_ += counted;
        UpdateSchedulingStatus();
        SignalClient();
        return SX_NoMoreData;
    }
    SxIOBlock* block = device_->GetIOBlock();  // raises memory-full when none is left
    if (!block) {
        SignalClient();  // a waiting client may have nothing left to wait for
        return SX_NoMoreData;
    }
    block->position = position;
    buffered_ += counted;
    transfer.buffer = block->data;
    transfer.block = block;
    transfer.countedBytes = counted;
    // The hook's position adds the descriptor's sector offset, in block units, to the stream
    // position.
    transfer.info.filePosition = uint64_t(desc_.sector) * blockSize_ + uint64_t(position);
    transfer.info.bufferSize = device_->Granularity();
    transfer.info.requestedSize = size;
    inFlight_ = true;
    inFlightDropped_ = false;
    inFlightPosition_ = position;
    // The stamp is what the scheduler compares to favour the stream served longer ago.
    StampService();
    UpdateSchedulingStatus();
    return SX_Success;
}

void CSxAutoStmBase::Update(SxTransfer& transfer, SXRESULT result) {
    platform::Lock lock(lock_);
    // The drop mark must be read before it is cleared so that this result can be discarded.
    const bool dropped = inFlightDropped_;
    inFlight_ = false;
    inFlightDropped_ = false;
    if (!transfer.block) {
        error_ = true;  // the file could not be opened, or no transfer could be prepared
    } else if (dropped || Is(SxTask_ToBeDestroyed) || result != SX_Success) {
        buffered_ -= transfer.countedBytes;
        // A failed read is an error only when its data was still wanted.
        if (result != SX_Success && !dropped && !Is(SxTask_ToBeDestroyed)) error_ = true;
        device_->ReleaseIOBlock(transfer.block);
    } else {
        // Caching the block under this file's ID lets another stream of the same file find it
        // through FindCachedIOBlock.
        device_->CacheIOBlock(transfer.block, fileID_, transfer.info.requestedSize);
        ready_.push_back({transfer.block, 0, inFlightPosition_, transfer.info.requestedSize, transfer.countedBytes});
    }
    UpdateSchedulingStatus();
    SignalClient();
}

float CSxAutoStmBase::DeadlineMs() {
    platform::Lock lock(lock_);
    // Buffered bytes divided by throughput give the deadline; for example, 8192 bytes at
    // throughput 4 give 2048.
    return static_cast<float>(double(buffered_) / heuristics_.throughput);
}

}  // namespace SX::StreamMgr
