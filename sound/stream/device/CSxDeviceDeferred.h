#pragma once
// The deferred lined-up device: the IO thread starts transfers through a hook that completes
// them later, keeping up to the configured number in flight at once (one per stream). Each
// transfer in flight holds one record from a fixed set made at Init.
#include <cstdint>

#include "sound/stream/device/CSxDeviceBase.h"
#include "sound/stream/device/CSxStmTask.h"

namespace SX::StreamMgr {

class CSxDeviceDeferredLinedUp : public CSxDeviceBase {
public:
    static constexpr uint32_t kMaxConcurrentIO = 1024;

    explicit CSxDeviceDeferredLinedUp(ISxIOHookDeferred* hook) : CSxDeviceBase(hook), deferredHook_(hook) {}
    ~CSxDeviceDeferredLinedUp() override;

    // SX_InvalidParameter unless 1 to 1024 transfers may be in flight; then the common set-up
    // and the transfer records (SX_Fail when they cannot be had).
    SXRESULT Init(const SxDeviceSettings& settings, uint32_t deviceID) override;

protected:
    void PerformNextTransfer() override;
    // The hook is asked to end the transfers still waiting, so that their streams can go.
    bool StopAllTasks() override;

private:
    struct Record final : ISxIOCompletion {
        void Complete(SXRESULT result) override;
        CSxDeviceDeferredLinedUp* device = nullptr;
        CSxStmTask* task = nullptr;
        SxTransfer transfer;
        Record* nextFree = nullptr;
        bool inFlight = false;
    };
    // Under the thread lock.
    Record* TakeRecord();
    void GiveBack(Record* record);

    ISxIOHookDeferred* deferredHook_;
    // Set by each completion: the IO thread waits on it when every stream that needs a
    // transfer has one out, instead of asking the scheduler again at once.
    platform::Event evCompleted_{false, false};
    Record* records_ = nullptr;  // kept until the device goes
    uint32_t recordCount_ = 0;
    Record* free_ = nullptr;
};

}  // namespace SX::StreamMgr
