#pragma once
// A stream device: its IO thread, its streams (tasks, newest first), its IO memory and the
// low-level hook that moves the data. The scheduler picks the most urgent stream.
#include <cstdint>

#include "sound/stream/ISxLowLevelIO.h"
#include "sound/engine/streamapi/ISxStreams.h"
#include "sound/stream/device/CSxIOMemMgr.h"
#include "sound/stream/device/CSxIOThread.h"

namespace SX::StreamMgr {

class CSxStmTask;

class CSxDeviceBase : public CSxIOThread {
public:
    explicit CSxDeviceBase(ISxLowLevelIOHook* hook) : hook_(hook) {}
    ~CSxDeviceBase() override;

    virtual SXRESULT Init(const SxDeviceSettings& settings, uint32_t deviceID);
    // Stops the thread and frees everything. SX_Fail, leaving the device running, when its
    // thread has not ended within the time given (streams still held by their clients).
    virtual SXRESULT Destroy(uint32_t timeoutMs);
    // The open mode is for a device that opens its files itself. This device's streams get their
    // file from the resolver, or open it later by the deferred-open record, which holds the mode.
    virtual SXRESULT CreateStd(const SxFileDesc& desc, SxOpenMode openMode, ISxStdStream*& stream, CSxStmTask*& task);
    virtual SXRESULT CreateAuto(const SxFileDesc& desc, uint32_t fileID, const SxAutoStmHeuristics& heuristics,
                                const SxAutoStmBufSettings* bufferSettings, ISxAutoStream*& stream, CSxStmTask*& task);

    ISxLowLevelIOHook* Hook() const { return hook_; }
    uint32_t Granularity() const { return granularity_; }
    double TargetAutoStmBufferLength() const { return targetAutoStmBufferLength_; }
    uint32_t DeviceID() const { return deviceID_; }
    int64_t Clock() const { return clock_; }

    // IO memory, under the device's thread lock. Finding no block raises memory-full and
    // releasing one clears it, in the same lock, so no release can slip between the two.
    SxIOBlock* GetIOBlock();
    void ReleaseIOBlock(SxIOBlock* block);
    SxIOBlock* FindCachedIOBlock(uint32_t fileID, int64_t position, uint32_t size);
    // After a successful transfer: the block's data may serve other streams of the file.
    void CacheIOBlock(SxIOBlock* block, uint32_t fileID, uint32_t dataSize);
    bool HasIOMemory() const { return ioMemory_.NumBlocks() > 0; }

    // Deletes a task that was never linked (its creation failed).
    void DeleteTask(CSxStmTask* task);
    // Deletes the streams their clients released that no transfer holds any more, so that
    // their memory serves a new stream.
    void DeleteReleasedTasks();

protected:
    // The task the device serves next, with its deadline; null when none needs scheduling.
    CSxStmTask* SchedulerFindNextTask(float& deadlineMs);
    // The transfer of the task the scheduler chose is over.
    void EndService();
    bool StopAllTasks() override;
    void StampClock() override;

private:
    void AddTask(CSxStmTask* task);
    // Makes a stream object, deleting released streams of every device once when the
    // manager's pool is full.
    template <typename T, typename... Args>
    T* NewTask(Args&&... args);
    // The block size the hook gives for the file: non-zero, at most the granularity and a
    // divisor of it; 0 when it is not.
    uint32_t CheckedBlockSize(SxFileDesc& desc);

    int64_t clock_ = 0;
    CSxStmTask* tasks_ = nullptr;
    CSxStmTask* inService_ = nullptr;  // the task the IO thread is serving, outside the list lock
    platform::CriticalSection lockTasks_;
    CSxIOMemMgr ioMemory_;
    ISxLowLevelIOHook* hook_;
    uint32_t granularity_ = 0;
    double targetAutoStmBufferLength_ = 0.0;
    uint32_t deviceID_ = SX_INVALID_DEVICE_ID;
    bool threadStarted_ = false;
};

// Transfers are synchronous calls of the hook's Read and Write on the IO thread.
class CSxDeviceBlocking : public CSxDeviceBase {
public:
    explicit CSxDeviceBlocking(ISxIOHookBlocking* hook) : CSxDeviceBase(hook), blockingHook_(hook) {}

protected:
    void PerformNextTransfer() override;

private:
    ISxIOHookBlocking* blockingHook_;
};

}  // namespace SX::StreamMgr
