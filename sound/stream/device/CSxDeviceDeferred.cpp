#include "sound/stream/device/CSxDeviceDeferred.h"

#include <new>
#include <vector>

#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/stream/SxStreamMgr.h"

namespace SX::StreamMgr {

namespace {
// How long the IO thread waits for a completion when it found nothing to start; a stream that
// starts needing a transfer meanwhile waits at most this long.
constexpr uint32_t kIdleWaitMs = 5;
}  // namespace

CSxDeviceDeferredLinedUp::~CSxDeviceDeferredLinedUp() {
    for (uint32_t i = 0; i < recordCount_; ++i) records_[i].~Record();
    if (records_) MemoryMgr::Free(GetPoolID(), records_);
}

SXRESULT CSxDeviceDeferredLinedUp::Init(const SxDeviceSettings& settings, uint32_t deviceID) {
    if (settings.maxConcurrentIO == 0 || settings.maxConcurrentIO > kMaxConcurrentIO) return SX_InvalidParameter;
    // The records first: once the thread runs, transfers may start.
    records_ = static_cast<Record*>(MemoryMgr::Malloc(GetPoolID(), sizeof(Record) * settings.maxConcurrentIO));
    if (!records_) return SX_Fail;
    for (; recordCount_ < settings.maxConcurrentIO; ++recordCount_) {
        Record* record = new (&records_[recordCount_]) Record;
        record->device = this;
        record->nextFree = free_;
        free_ = record;
    }
    return CSxDeviceBase::Init(settings, deviceID);
}

CSxDeviceDeferredLinedUp::Record* CSxDeviceDeferredLinedUp::TakeRecord() {
    platform::Lock lock(lockThread_);
    Record* record = free_;
    if (record) {
        free_ = record->nextFree;
        record->inFlight = true;
    }
    return record;
}

void CSxDeviceDeferredLinedUp::GiveBack(Record* record) {
    platform::Lock lock(lockThread_);
    record->task = nullptr;
    record->inFlight = false;
    record->nextFree = free_;
    free_ = record;
}

void CSxDeviceDeferredLinedUp::PerformNextTransfer() {
    float deadline = 0.0f;
    CSxStmTask* task = SchedulerFindNextTask(deadline);
    if (!task) {
        evCompleted_.Wait(kIdleWaitMs);
        return;
    }
    // The IO thread saw fewer transfers in flight than there are records: one is free.
    Record* record = TakeRecord();
    if (!record) {
        EndService();
        return;
    }
    IncrementInFlight();
    record->task = task;
    record->transfer = SxTransfer();
    const bool opened = !task->HasDeferredOpen() || task->OpenDeferred() == SX_Success;
    const SXRESULT prepared = opened ? task->PrepareTransfer(record->transfer) : SX_Fail;
    if (prepared == SX_Success) {
        // The stream counts its transfer as in flight now, so it is not deleted under it.
        EndService();
        SxIoHeuristics heuristics;
        heuristics.deadline = deadline;
        heuristics.priority = task->Priority();
        SxTransfer& transfer = record->transfer;
        const SXRESULT started =
            transfer.write ? deferredHook_->Write(task->Desc(), heuristics, transfer.buffer, transfer.info, *record)
                           : deferredHook_->Read(task->Desc(), heuristics, transfer.buffer, transfer.info, *record);
        if (started != SX_Success) record->Complete(started);
        return;
    }
    // Nothing goes out: a file that did not open fails the stream, as does a transfer that
    // could not be prepared; a stream with nothing to read saw to itself.
    SxTransfer transfer = record->transfer;
    GiveBack(record);
    DecrementInFlight();
    if (!opened)
        task->Update(transfer, SX_Fail);
    else if (prepared != SX_NoMoreData)
        task->Update(transfer, SX_NoTransferPrepared);
    EndService();
}

void CSxDeviceDeferredLinedUp::Record::Complete(SXRESULT result) {
    // The slot is free again before the stream hears of it: once updated, the stream may be
    // deleted, and with it goes the last thing that keeps the device from being destroyed.
    CSxStmTask* const done = task;
    SxTransfer finished = transfer;
    CSxDeviceDeferredLinedUp* const owner = device;
    owner->GiveBack(this);
    owner->DecrementInFlight();
    owner->evCompleted_.Set();
    done->Update(finished, result == SX_Success ? SX_Success : SX_Fail);
}

bool CSxDeviceDeferredLinedUp::StopAllTasks() {
    // The files of the transfers out, copied under the lock; cancelling completes some at
    // once, which takes the lock again.
    std::vector<SxFileDesc> files;
    {
        platform::Lock lock(lockThread_);
        for (uint32_t i = 0; i < recordCount_; ++i)
            if (records_[i].inFlight && records_[i].task) files.push_back(records_[i].task->Desc());
    }
    for (SxFileDesc& file : files) deferredHook_->Cancel(file);
    return CSxDeviceBase::StopAllTasks();
}

}  // namespace SX::StreamMgr
