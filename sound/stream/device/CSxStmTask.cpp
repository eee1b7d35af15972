/*
 * Holds what every stream task shares: its file, its name and its deferred-open record in the
 * stream manager's pool. It also holds the event through which the IO thread wakes a client
 * blocked on the task. WaitForSignal and SignalClient are both called under the task's lock, which
 * guards the waiting flag.
 */
#include "sound/stream/device/CSxStmTask.h"

#include <cwchar>
#include <new>

#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/stream/SxStreamMgr.h"
#include "sound/stream/device/CSxDeviceBase.h"

namespace SX::StreamMgr {

void CSxClientThreadAware::WaitForSignal(std::unique_lock<platform::CriticalSection>& lock) {
    if (!event_) event_ = std::make_unique<platform::Event>(true, false);
    // Reset and flagged while still locked, so a SignalClient that runs between the unlock and the
    // wait leaves the event set and the wait returns at once.
    event_->Reset();
    clientWaiting_ = true;
    platform::Event* event = event_.get();
    lock.unlock();
    event->Wait();
    lock.lock();
}

void CSxClientThreadAware::SignalClient() {
    // Only a registered waiter is woken, and only once: the flag is cleared along with the Set.
    if (!clientWaiting_) return;
    clientWaiting_ = false;
    event_->Set();
}

CSxStmTask::CSxStmTask(CSxDeviceBase* device, const SxFileDesc& desc, uint32_t blockSize)
    : desc_(desc), device_(device), blockSize_(blockSize) {}

CSxStmTask::~CSxStmTask() {
    if (Is(SxTask_FileOpen)) device_->Hook()->Close(desc_);
    if (deferred_) MemoryMgr::Free(GetPoolID(), deferred_);
    if (name_) MemoryMgr::Free(GetPoolID(), name_);
}

bool CSxStmTask::SetDeferredOpen(const SxDeferredOpen& record) {
    // One allocation holds the record and a copy of the name, with its terminator, right behind
    // it, so the caller's string need not outlive the call.
    const size_t nameLength = record.name ? std::wcslen(record.name) + 1 : 0;
    void* block = MemoryMgr::Malloc(GetPoolID(), sizeof(SxDeferredOpen) + nameLength * sizeof(wchar_t));
    if (!block) return false;
    deferred_ = new (block) SxDeferredOpen(record);
    if (nameLength) {
        auto* name = reinterpret_cast<wchar_t*>(deferred_ + 1);
        std::wmemcpy(name, record.name, nameLength);
        deferred_->name = name;
    }
    return true;
}

SXRESULT CSxStmTask::OpenDeferred() {
    // Needs a deferred-open record. The resolver runs without the task lock; on any failure the
    // record stays and the file remains closed.
    SxDeferredOpen* record = deferred_;
    ISxFileLocationResolver* resolver = GetFileLocationResolver();
    if (!resolver) return SX_Fail;
    SxFileDesc desc;
    bool syncOpen = true;
    SxFileSystemFlags* flags = record->hasFlags ? &record->flags : nullptr;
    SXRESULT result = record->byID ? resolver->Open(record->fileID, record->openMode, flags, syncOpen, desc)
                                   : resolver->Open(record->name, record->openMode, flags, syncOpen, desc);
    if (result != SX_Success) return result;
    std::unique_lock<platform::CriticalSection> lock(lock_);
    desc_ = desc;
    SetFlag(SxTask_FileOpen);
    deferred_ = nullptr;
    MemoryMgr::Free(GetPoolID(), record);
    OnFileOpened();
    return SX_Success;
}

void CSxStmTask::MarkFileOpen() {
    platform::Lock lock(lock_);
    SetFlag(SxTask_FileOpen);
    OnFileOpened();
}

void CSxStmTask::StampService() { serviceStamp_ = device_->Clock(); }

SXRESULT CSxStmTask::SetNameInPool(const wchar_t* name) {
    wchar_t* copy = nullptr;
    if (name) {
        const size_t length = std::wcslen(name);
        // The copy is made before the lock is taken. On SX_InsufficientMemory the old name stays,
        // and a null name clears it.
        copy = static_cast<wchar_t*>(MemoryMgr::Malloc(GetPoolID(), (length + 1) * sizeof(wchar_t)));
        if (!copy) return SX_InsufficientMemory;
        std::wmemcpy(copy, name, length + 1);
    }
    platform::Lock lock(lock_);
    if (name_) MemoryMgr::Free(GetPoolID(), name_);
    name_ = copy;
    return SX_Success;
}

void CSxStmTask::FillInfo(SxStreamInfo& info) {
    info.deviceID = device_->DeviceID();
    info.name = name_;
    info.size = desc_.fileSize;
    info.isOpen = Is(SxTask_FileOpen);
}

SXRESULT CSxStmTask::SeekTarget(int64_t offset, SxMoveMethod method, int64_t current, int64_t& origin,
                                int64_t& target) const {
    switch (method) {
        case SX_MoveBegin:
            origin = 0;
            break;
        case SX_MoveCurrent:
            origin = current;
            break;
        case SX_MoveEnd:
            origin = desc_.fileSize;
            break;
        default:
            return SX_InvalidParameter;
    }
    // A sum beyond the int64 range, or one before the file's start, is refused.
    if (__builtin_add_overflow(origin, offset, &target) || target < 0) return SX_InvalidParameter;
    target -= target % blockSize_;
    return SX_Success;
}

}  // namespace SX::StreamMgr
