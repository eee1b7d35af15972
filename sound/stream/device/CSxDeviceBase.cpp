/*
 * Implements the base of a stream device, which owns the IO memory and a singly linked list of
 * tasks. CreateStd and CreateAuto build tasks and push them on the list under lockTasks_. The IO
 * thread picks a task with SchedulerFindNextTask, which also deletes released tasks, and marks it
 * inService_ until EndService. IO block get, release and cache calls go under lockThread_.
 * CSxDeviceBlocking performs one transfer per call, synchronously, through its blocking hook.
 */
#include "sound/stream/device/CSxDeviceBase.h"

#include <utility>

#include "core/Logger.h"
#include "platform/os/Clock.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/stream/SxStreamMgr.h"
#include "sound/stream/device/CSxAutoStmBase.h"
#include "sound/stream/device/CSxStdStmBase.h"

namespace SX::StreamMgr {

CSxDeviceBase::~CSxDeviceBase() { ioMemory_.Term(); }

SXRESULT CSxDeviceBase::Init(const SxDeviceSettings& settings, uint32_t deviceID) {
    // A granularity of zero is refused because block sizes are checked as divisors of it.
    if (settings.granularity == 0) return SX_InvalidParameter;
    if (settings.ioMemorySize != 0 && settings.targetAutoStmBufferLength < 0.0f) return SX_InvalidParameter;
    granularity_ = settings.granularity;
    targetAutoStmBufferLength_ = settings.targetAutoStmBufferLength;
    deviceID_ = deviceID;
    // A maximum of zero concurrent transfers is treated as one.
    maxConcurrentIO_ = settings.maxConcurrentIO ? settings.maxConcurrentIO : 1;
    if (ioMemory_.Init(settings) != SX_Success) return SX_Fail;
    if (StartThread(settings.threadProperties) != SX_Success) return SX_Fail;
    threadStarted_ = true;
    return SX_Success;
}

SXRESULT CSxDeviceBase::Destroy(uint32_t timeoutMs) {
    // On timeout the device stays alive and undeleted, and the caller gets SX_Fail.
    if (threadStarted_ && !StopThread(timeoutMs)) {
        SD_WARNING(Debug::kLogError,
                   "Stream device %u: the IO thread did not stop within %u ms; streams are still open", deviceID_,
                   timeoutMs);
        return SX_Fail;
    }
    // Tasks left when no thread ever ran (a failed Init) go now.
    while (tasks_) {
        CSxStmTask* task = tasks_;
        tasks_ = task->m_next;
        DeleteTask(task);
    }
    // On success the device frees itself from the manager's pool, so it must not be touched
    // afterwards.
    SxDelete(GetPoolID(), this);
    return SX_Success;
}

uint32_t CSxDeviceBase::CheckedBlockSize(SxFileDesc& desc) {
    const uint32_t blockSize = hook_->BlockSize(desc);
    // The block size must divide the granularity; for example, 2048 passes for 65536, while 3000
    // yields 0.
    if (blockSize == 0 || blockSize > granularity_ || granularity_ % blockSize != 0) return 0;
    return blockSize;
}

template <typename T, typename... Args>
T* CSxDeviceBase::NewTask(Args&&... args) {
    if (T* task = SxNew<T>(GetPoolID(), std::forward<Args>(args)...)) return task;
    // When the pool is short, tasks released on every device are deleted and the allocation is
    // tried once more.
    DeleteReleasedTasksOfAllDevices();
    return SxNew<T>(GetPoolID(), std::forward<Args>(args)...);
}

void CSxDeviceBase::DeleteReleasedTasks() {
    platform::Lock lock(lockTasks_);
    CSxStmTask** link = &tasks_;
    while (CSxStmTask* task = *link) {
        // The task in service is skipped even when released, because the IO thread is still using
        // it.
        if (task != inService_ && task->Is(SxTask_ToBeDestroyed) && task->CanBeDestroyed()) {
            *link = task->m_next;
            DeleteTask(task);
        } else {
            link = &task->m_next;
        }
    }
}

SXRESULT CSxDeviceBase::CreateStd(const SxFileDesc& desc, SxOpenMode /*openMode*/, ISxStdStream*& stream,
                                  CSxStmTask*& task) {
    if (desc.fileSize < 0) return SX_InvalidParameter;
    // The hook receives a mutable copy, while the task is built from desc as given.
    SxFileDesc copy = desc;
    const uint32_t blockSize = CheckedBlockSize(copy);
    if (!blockSize) return SX_Fail;
    auto* stdStm = NewTask<CSxStdStmBase>(this, desc, blockSize);
    if (!stdStm) return SX_Fail;
    AddTask(stdStm);
    stream = stdStm;
    task = stdStm;
    return SX_Success;
}

SXRESULT CSxDeviceBase::CreateAuto(const SxFileDesc& desc, uint32_t fileID, const SxAutoStmHeuristics& heuristics,
                                   const SxAutoStmBufSettings* bufferSettings, ISxAutoStream*& stream,
                                   CSxStmTask*& task) {
    if (desc.fileSize < 0) return SX_InvalidParameter;
    SxFileDesc copy = desc;
    const uint32_t blockSize = CheckedBlockSize(copy);
    if (!blockSize) return SX_Fail;
    auto* autoStm = NewTask<CSxAutoStmBase>(this, desc, blockSize, fileID);
    if (!autoStm) return SX_Fail;
    SXRESULT result = autoStm->Init(heuristics, bufferSettings);
    if (result != SX_Success) {
        // A task whose Init failed is deleted before it is listed, so the scheduler never sees it.
        DeleteTask(autoStm);
        return result;
    }
    AddTask(autoStm);
    stream = autoStm;
    task = autoStm;
    return SX_Success;
}

void CSxDeviceBase::AddTask(CSxStmTask* task) {
    platform::Lock lock(lockTasks_);
    task->m_next = tasks_;
    tasks_ = task;
}

void CSxDeviceBase::DeleteTask(CSxStmTask* task) { SxDelete(GetPoolID(), task); }

SxIOBlock* CSxDeviceBase::GetIOBlock() {
    platform::Lock lock(lockThread_);
    SxIOBlock* block = ioMemory_.GetBlock();
    // The memory-full state is raised when no block is left and cleared on any release.
    if (!block) RaiseMemoryFull();
    return block;
}

void CSxDeviceBase::ReleaseIOBlock(SxIOBlock* block) {
    platform::Lock lock(lockThread_);
    ioMemory_.ReleaseBlock(block);
    ClearMemoryFull();
}

SxIOBlock* CSxDeviceBase::FindCachedIOBlock(uint32_t fileID, int64_t position, uint32_t size) {
    platform::Lock lock(lockThread_);
    return ioMemory_.FindCached(fileID, position, size);
}

void CSxDeviceBase::CacheIOBlock(SxIOBlock* block, uint32_t fileID, uint32_t dataSize) {
    platform::Lock lock(lockThread_);
    // The file ID and data size are recorded only when the IO memory caches blocks.
    if (!ioMemory_.Caching()) return;
    block->fileID = fileID;
    block->dataSize = dataSize;
}

void CSxDeviceBase::StampClock() { clock_ = platform::QueryCounter(); }

CSxStmTask* CSxDeviceBase::SchedulerFindNextTask(float& deadlineMs) {
    platform::Lock lock(lockTasks_);
    StampClock();
    // With the IO memory full only standard streams compete, and waiting does not count.
    const bool memoryFull = MemoryFull();
    CSxStmTask* choice = nullptr;
    float choiceDeadline = 0.0f;
    CSxStmTask** link = &tasks_;
    while (CSxStmTask* task = *link) {
        // Released tasks with no transfer out are unlinked and deleted during the scan itself.
        if (task->Is(SxTask_ToBeDestroyed) && task->CanBeDestroyed()) {
            *link = task->m_next;
            DeleteTask(task);
            continue;
        }
        link = &task->m_next;
        if (!task->Is(SxTask_NeedsScheduling) || (memoryFull && task->Is(SxTask_Auto))) continue;
        // A stream has one transfer at a time: under a deferred device it may still be out.
        if (task->TransferInFlight()) continue;
        const float deadline = task->DeadlineMs();
        bool better;
        if (!choice) {
            better = true;
        } else if (!memoryFull && task->Is(SxTask_Waiting) != choice->Is(SxTask_Waiting)) {
            better = task->Is(SxTask_Waiting);
        } else if (deadline > 0.0f) {
            better = deadline < choiceDeadline;
        } else if (choiceDeadline > 0.0f || task->Priority() > choice->Priority()) {
            better = true;
        } else {
            // Equally late and equally urgent: the one served longer ago.
            better = task->Priority() == choice->Priority() && task->ServiceStamp() < choice->ServiceStamp();
        }
        if (better) {
            choice = task;
            choiceDeadline = deadline;
        }
    }
    deadlineMs = choiceDeadline;
    // Setting inService_ under lockTasks_ keeps DeleteReleasedTasks from deleting the chosen task
    // until EndService.
    inService_ = choice;
    return choice;
}

void CSxDeviceBase::EndService() {
    platform::Lock lock(lockTasks_);
    inService_ = nullptr;
}

bool CSxDeviceBase::StopAllTasks() {
    platform::Lock lock(lockTasks_);
    CSxStmTask** link = &tasks_;
    while (CSxStmTask* task = *link) {
        // Live tasks are forced to their final state; the result is true only when every task
        // could be deleted.
        if (!task->Is(SxTask_ToBeDestroyed)) task->ForceFinalState();
        if (task->Is(SxTask_ToBeDestroyed) && task->CanBeDestroyed()) {
            *link = task->m_next;
            DeleteTask(task);
        } else {
            link = &task->m_next;
        }
    }
    return tasks_ == nullptr;
}

void CSxDeviceBlocking::PerformNextTransfer() {
    float deadline = 0.0f;
    CSxStmTask* task = SchedulerFindNextTask(deadline);
    if (!task) return;
    IncrementInFlight();
    SxTransfer transfer;
    // A failed deferred open is reported through Update with an empty transfer, which an automatic
    // stream records as an error.
    if (task->HasDeferredOpen() && task->OpenDeferred() != SX_Success) {
        task->Update(transfer, SX_Fail);
    } else {
        const SXRESULT prepared = task->PrepareTransfer(transfer);
        if (prepared == SX_Success) {
            SxIoHeuristics heuristics;
            heuristics.deadline = deadline;
            heuristics.priority = task->Priority();
            const SXRESULT result = transfer.write
                                        ? blockingHook_->Write(task->Desc(), heuristics, transfer.buffer, transfer.info)
                                        : blockingHook_->Read(task->Desc(), heuristics, transfer.buffer, transfer.info);
            task->Update(transfer, result);
        } else if (prepared != SX_NoMoreData) {
            task->Update(transfer, SX_NoTransferPrepared);
        }
    }
    // Service ends before the in-flight count drops.
    EndService();
    DecrementInFlight();
}

}  // namespace SX::StreamMgr
