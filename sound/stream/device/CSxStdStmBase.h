/*
 * The client methods run on the caller's thread and the task methods run on the device's IO
 * thread. Both sides meet under the task's lock through status_, the request counters and
 * inFlight_.
 */
#pragma once
// A standard stream: reads or writes the caller's buffer on request, in transfers of at most
// one granularity, straight into the buffer.
#include "sound/engine/streamapi/ISxStreams.h"
#include "sound/stream/device/CSxStmTask.h"

namespace SX::StreamMgr {

class CSxStdStmBase : public CSxStmTask, public ISxStdStream {
public:
    CSxStdStmBase(CSxDeviceBase* device, const SxFileDesc& desc, uint32_t blockSize);

    // ISxStdStream
    void Destroy() override;
    void QueryInfo(SxStreamInfo& info) override;
    const SxFileDesc* GetFileDescriptor() override { return &desc_; }
    SXRESULT SetName(const wchar_t* name) override { return SetNameInPool(name); }
    uint32_t GetBlockSize() override { return blockSize_; }
    SXRESULT Read(void* buffer, uint32_t size, bool wait, uint8_t priority, float deadlineMs,
                  uint32_t& outSize) override;
    SXRESULT Write(void* buffer, uint32_t size, bool wait, uint8_t priority, float deadlineMs,
                   uint32_t& outSize) override;
    uint64_t Tell(bool* endOfFile) override;
    SXRESULT Seek(int64_t offset, SxMoveMethod method, int64_t* realOffset) override;
    void Cancel() override;
    void* Data(uint32_t& size) override;
    SxStmStatus Status() override;

    // CSxStmTask
    bool CanBeDestroyed() override;
    bool TransferInFlight() override;
    void ForceFinalState() override;
    SXRESULT PrepareTransfer(SxTransfer& transfer) override;
    void Update(SxTransfer& transfer, SXRESULT result) override;
    float DeadlineMs() override;

private:
    SXRESULT Execute(bool write, void* buffer, uint32_t size, bool wait, uint8_t priority, float deadlineMs,
                     uint32_t& outSize);
    // Ends the request: leaves the waiting counters and wakes the client.
    void Finish(SxStmStatus status);
    // Returns with the lock held and no transfer in flight; the lock is let go while it waits.
    void WaitForTransferInFlight(std::unique_lock<platform::CriticalSection>& lock);

    // File position at the start of the current request; it moves by the request's size only when
    // the request completes, or through Seek.
    int64_t position_ = 0;
    void* buffer_ = nullptr;
    uint32_t requested_ = 0;
    // Bytes of the request done so far; the next transfer starts at position_ + transferred_.
    uint32_t transferred_ = 0;
    float deadlineMs_ = 0.0f;
    // Counter stamp of the request, compared with the device clock to spend the deadline.
    int64_t requestStamp_ = 0;
    SxStmStatus status_ = SX_StmStatusIdle;
    bool inFlight_ = false;
};

}  // namespace SX::StreamMgr
