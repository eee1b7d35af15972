/*
 * Carries out a standard stream's requests. Read or Write sets up a pending request under the task
 * lock and counts it with the device. The IO thread then calls PrepareTransfer for each piece and
 * Update when that piece ends, until the request is filled, cut short at the file's end, failed or
 * cancelled. A pending state is left only through Finish, which wakes a client blocked in Execute.
 * Cancel and Destroy wait instead on inFlight_, which Update clears.
 */
#include "sound/stream/device/CSxStdStmBase.h"

#include <algorithm>
#include <cmath>

#include "platform/os/Clock.h"
#include "sound/stream/device/CSxDeviceBase.h"

namespace SX::StreamMgr {

using Guard = std::unique_lock<platform::CriticalSection>;

CSxStdStmBase::CSxStdStmBase(CSxDeviceBase* device, const SxFileDesc& desc, uint32_t blockSize)
    : CSxStmTask(device, desc, blockSize) {}

void CSxStdStmBase::WaitForTransferInFlight(Guard& lock) {
    while (inFlight_) WaitForSignal(lock);
}

void CSxStdStmBase::Destroy() {
    // Once marked and unlocked, the task is the IO thread's to delete: it is marked only after
    // the wait for a transfer in flight (which waits on the task's own event). The device is told
    // before the lock goes: a device being destroyed deletes its released tasks, and then itself,
    // only after taking this lock, so it is there for the whole of the notice.
    Guard lock(lock_);
    if (status_ == SX_StmStatusPending) Finish(SX_StmStatusCancelled);
    // Set even when no request was pending, so that PrepareTransfer sends nothing more and a late
    // Update only wakes the waiter.
    status_ = SX_StmStatusCancelled;
    WaitForTransferInFlight(lock);
    SetFlag(SxTask_ToBeDestroyed);
    device_->NotifyTaskReleased();
}

void CSxStdStmBase::QueryInfo(SxStreamInfo& info) {
    platform::Lock lock(lock_);
    FillInfo(info);
}

SXRESULT CSxStdStmBase::Read(void* buffer, uint32_t size, bool wait, uint8_t priority, float deadlineMs,
                             uint32_t& outSize) {
    return Execute(false, buffer, size, wait, priority, deadlineMs, outSize);
}

SXRESULT CSxStdStmBase::Write(void* buffer, uint32_t size, bool wait, uint8_t priority, float deadlineMs,
                              uint32_t& outSize) {
    return Execute(true, buffer, size, wait, priority, deadlineMs, outSize);
}

SXRESULT CSxStdStmBase::Execute(bool write, void* buffer, uint32_t size, bool wait, uint8_t priority, float deadlineMs,
                                uint32_t& outSize) {
    // Cleared first so that outSize is defined on every return, failures included.
    outSize = 0;
    if (!buffer || priority > 100 || deadlineMs < 0.0f) return SX_InvalidParameter;
    Guard lock(lock_);
    // One request at a time. Nothing clears SX_StmStatusError, so every Read or Write after a
    // failed transfer fails too.
    if (status_ == SX_StmStatusPending || status_ == SX_StmStatusError) return SX_Fail;
    // Sizes are whole blocks: with a block size of 2048, 4096 passes and 5000 fails.
    if (size % blockSize_ != 0) return SX_Fail;
    if (!write && Is(SxTask_FileOpen)) {
        // Reads stop at the file's end when the file is open: at position 8192 in a 10000-byte
        // file, 4096 asked becomes 1808.
        const int64_t left = std::max<int64_t>(0, desc_.fileSize - position_);
        if (size > left) size = static_cast<uint32_t>(left);
    }
    buffer_ = buffer;
    requested_ = size;
    transferred_ = 0;
    if (size == 0) {
        status_ = SX_StmStatusCompleted;
        SetFlag(SxTask_EndOfFile);
        return SX_Success;
    }
    if (write)
        SetFlag(SxTask_Write);
    else
        ClearFlag(SxTask_Write);
    ClearFlag(SxTask_EndOfFile);
    SetPriority(priority);
    deadlineMs_ = deadlineMs;
    requestStamp_ = platform::QueryCounter();
    status_ = SX_StmStatusPending;
    SetFlag(SxTask_NeedsScheduling | SxTask_Waiting);
    device_->IncrementStdWaiting();
    if (!wait) return SX_Success;
    while (status_ == SX_StmStatusPending) WaitForSignal(lock);
    outSize = transferred_;
    // Cancelled and error both give SX_Fail; outSize still tells how much arrived.
    return status_ == SX_StmStatusCompleted ? SX_Success : SX_Fail;
}

uint64_t CSxStdStmBase::Tell(bool* endOfFile) {
    platform::Lock lock(lock_);
    if (endOfFile) *endOfFile = Is(SxTask_EndOfFile);
    return static_cast<uint64_t>(position_);
}

SXRESULT CSxStdStmBase::Seek(int64_t offset, SxMoveMethod method, int64_t* realOffset) {
    platform::Lock lock(lock_);
    if (status_ == SX_StmStatusPending) return SX_Fail;
    int64_t origin = 0, target = 0;
    // With a block size of 2048, SX_MoveCurrent by 3000 from 4096 gives 7096. That is rounded down
    // to 6144, so realOffset is 2048.
    if (SeekTarget(offset, method, position_, origin, target) != SX_Success) return SX_InvalidParameter;
    position_ = target;
    if (realOffset) *realOffset = target - origin;
    if (Is(SxTask_FileOpen) && position_ >= desc_.fileSize)
        SetFlag(SxTask_EndOfFile);
    else
        ClearFlag(SxTask_EndOfFile);
    return SX_Success;
}

void CSxStdStmBase::Cancel() {
    Guard lock(lock_);
    if (status_ == SX_StmStatusPending) Finish(SX_StmStatusCancelled);
    // Once Cancel returns, no transfer writes the buffer any more; the status stays cancelled, so
    // a new request may follow.
    WaitForTransferInFlight(lock);
}

void* CSxStdStmBase::Data(uint32_t& size) {
    platform::Lock lock(lock_);
    size = transferred_;
    return buffer_;
}

SxStmStatus CSxStdStmBase::Status() {
    platform::Lock lock(lock_);
    return status_;
}

bool CSxStdStmBase::TransferInFlight() {
    platform::Lock lock(lock_);
    return inFlight_;
}

bool CSxStdStmBase::CanBeDestroyed() {
    platform::Lock lock(lock_);
    return !inFlight_;
}

void CSxStdStmBase::ForceFinalState() {
    platform::Lock lock(lock_);
    if (status_ == SX_StmStatusPending) Finish(SX_StmStatusCancelled);
}

void CSxStdStmBase::Finish(SxStmStatus status) {
    status_ = status;
    // The Waiting flag keeps the device's counter from being decremented twice for one request.
    if (Is(SxTask_Waiting)) device_->DecrementStdWaiting();
    ClearFlag(SxTask_Waiting | SxTask_NeedsScheduling);
    SignalClient();
}

SXRESULT CSxStdStmBase::PrepareTransfer(SxTransfer& transfer) {
    platform::Lock lock(lock_);
    // SX_NoMoreData tells the device that no transfer goes out and that this stream expects no
    // Update.
    if (status_ != SX_StmStatusPending || !Is(SxTask_NeedsScheduling) || Is(SxTask_ToBeDestroyed)) return SX_NoMoreData;
    const bool write = Is(SxTask_Write);
    // At most one granularity per transfer: with 65536 bytes done of a 100000-byte request and a
    // granularity of 32768, this piece is 32768.
    uint32_t size = std::min(requested_ - transferred_, device_->Granularity());
    const int64_t at = position_ + transferred_;
    // Checked again here because the file may have been opened after Execute, through the
    // deferred-open record.
    if (!write && Is(SxTask_FileOpen)) {
        const int64_t left = std::max<int64_t>(0, desc_.fileSize - at);
        if (size > left) size = static_cast<uint32_t>(left);
    }
    if (size == 0) {
        // The file ended before the request was filled: what was read is the request.
        SetFlag(SxTask_EndOfFile);
        requested_ = transferred_;
        position_ += requested_;
        Finish(SX_StmStatusCompleted);
        return SX_NoMoreData;
    }
    transfer.buffer = static_cast<uint8_t*>(buffer_) + transferred_;
    // sector counts blocks: sector 10 with blocks of 2048 and a stream position of 4096 gives file
    // position 24576.
    transfer.info.filePosition = uint64_t(desc_.sector) * blockSize_ + uint64_t(at);
    transfer.info.bufferSize = size;
    transfer.info.requestedSize = size;
    transfer.write = write;
    inFlight_ = true;
    StampService();
    return SX_Success;
}

void CSxStdStmBase::Update(SxTransfer& transfer, SXRESULT result) {
    platform::Lock lock(lock_);
    const bool wasInFlight = inFlight_;
    inFlight_ = false;
    if (status_ != SX_StmStatusPending) {
        SignalClient();  // a Cancel or Destroy waits for the transfer's end
        return;
    }
    // An Update with no transfer prepared, such as one for a file that did not open, fails the
    // stream.
    if (result != SX_Success || !wasInFlight) {
        Finish(SX_StmStatusError);
        return;
    }
    transferred_ += transfer.info.requestedSize;
    const int64_t reached = position_ + transferred_;
    if (transfer.write && reached > desc_.fileSize) desc_.fileSize = reached;
    // A read that reaches the end shortens the request to what arrived, so the test below
    // completes it.
    if (!transfer.write && Is(SxTask_FileOpen) && reached >= desc_.fileSize) {
        SetFlag(SxTask_EndOfFile);
        requested_ = transferred_;
    }
    if (transferred_ >= requested_) {
        position_ += requested_;
        Finish(SX_StmStatusCompleted);
    }
}

float CSxStdStmBase::DeadlineMs() {
    platform::Lock lock(lock_);
    const uint32_t granularity = device_->Granularity();
    const uint32_t left = requested_ - transferred_;
    // The deadline is shared over the transfers left. At 100 ms with 98304 bytes left and a
    // granularity of 32768, that is 3 transfers of 33.3 ms each. Measured 20 ms after the request,
    // this gives 13.3 ms, and it never goes below 0.
    const double transfers = left ? std::ceil(double(left) / granularity) : 1.0;
    const double ticksPerMs = double(platform::CounterFrequency()) / 1000.0;
    const double elapsed = double(device_->Clock() - requestStamp_) / ticksPerMs;
    return static_cast<float>(std::max(0.0, deadlineMs_ / transfers - elapsed));
}

}  // namespace SX::StreamMgr
