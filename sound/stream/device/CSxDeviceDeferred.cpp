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
    for (uint32_t i = 0; i < m_recordCount; ++i) m_records[i].~Record();
    if (m_records) MemoryMgr::Free(GetPoolID(), m_records);
}

SXRESULT CSxDeviceDeferredLinedUp::Init(const SxDeviceSettings& settings, uint32_t deviceID) {
    if (settings.maxConcurrentIO == 0 || settings.maxConcurrentIO > kMaxConcurrentIO) return SX_InvalidParameter;
    // The records first: once the thread runs, transfers may start.
    m_records = static_cast<Record*>(MemoryMgr::Malloc(GetPoolID(), sizeof(Record) * settings.maxConcurrentIO));
    if (!m_records) return SX_Fail;
    for (; m_recordCount < settings.maxConcurrentIO; ++m_recordCount) {
        Record* record = new (&m_records[m_recordCount]) Record;
        record->device = this;
        record->nextFree = m_free;
        m_free = record;
    }
    return CSxDeviceBase::Init(settings, deviceID);
}

CSxDeviceDeferredLinedUp::Record* CSxDeviceDeferredLinedUp::TakeRecord() {
    platform::Lock lock(m_lockThread);
    Record* record = m_free;
    if (record) {
        m_free = record->nextFree;
        record->inFlight = true;
    }
    return record;
}

void CSxDeviceDeferredLinedUp::GiveBack(Record* record) {
    platform::Lock lock(m_lockThread);
    record->task = nullptr;
    record->inFlight = false;
    record->nextFree = m_free;
    m_free = record;
}

void CSxDeviceDeferredLinedUp::PerformNextTransfer() {
    float deadline = 0.0f;
    CSxStmTask* task = SchedulerFindNextTask(deadline);
    if (!task) {
        m_evCompleted.Wait(kIdleWaitMs);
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
            transfer.write ? m_deferredHook->Write(task->Desc(), heuristics, transfer.buffer, transfer.info, *record)
                           : m_deferredHook->Read(task->Desc(), heuristics, transfer.buffer, transfer.info, *record);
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
    owner->m_evCompleted.Set();
    done->Update(finished, result == SX_Success ? SX_Success : SX_Fail);
}

bool CSxDeviceDeferredLinedUp::StopAllTasks() {
    // The files of the transfers out, copied under the lock; cancelling completes some at
    // once, which takes the lock again.
    std::vector<SxFileDesc> files;
    {
        platform::Lock lock(m_lockThread);
        for (uint32_t i = 0; i < m_recordCount; ++i)
            if (m_records[i].inFlight && m_records[i].task) files.push_back(m_records[i].task->Desc());
    }
    for (SxFileDesc& file : files) m_deferredHook->Cancel(file);
    return CSxDeviceBase::StopAllTasks();
}

}  // namespace SX::StreamMgr
