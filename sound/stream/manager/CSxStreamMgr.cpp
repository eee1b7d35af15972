/*
 * Keeps the manager's devices, abandoned devices and language observers in arrays taken from its
 * own memory pool, each grown by one element at a time. Creating a stream asks the registered
 * resolver to open or describe the file, finds the device by the descriptor's ID, and has that
 * device make the task. The stream then either marks the file open or stores a deferred-open
 * record for the IO thread. Devices whose threads do not stop in time move to the abandoned list
 * so that Destroy can try them again. While any of them still runs, the pool is kept.
 */
#include "sound/stream/manager/CSxStreamMgr.h"

#include <cstring>

#include "core/Logger.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/stream/device/CSxDeviceBase.h"
#include "sound/stream/device/CSxDeviceDeferred.h"
#include "sound/stream/device/CSxStmTask.h"

namespace SX::StreamMgr {

ISxStreamMgr* Create(const SxStreamMgrSettings& settings) {
    if (!MemoryMgr::IsInitialized()) return nullptr;
    // A second Create returns the existing manager and ignores the new settings.
    if (ISxStreamMgr::m_pStreamMgr) return ISxStreamMgr::m_pStreamMgr;
    SetCurrentLanguage(L"");
    const SxMemPoolId pool = MemoryMgr::CreatePool(nullptr, settings.memorySize, 32, SxMemPool_Heap, 0);
    // The pool ID is recorded before it is checked, so a failed pool leaves SxInvalidPoolId
    // recorded.
    SetPoolID(pool);
    if (pool == SxInvalidPoolId) return nullptr;
    auto* manager = SxNew<CSxStreamMgr>(pool);
    if (!manager) {
        MemoryMgr::DestroyPool(pool);
        SetPoolID(SxInvalidPoolId);
        return nullptr;
    }
    SetManager(manager);
    ISxStreamMgr::m_pStreamMgr = manager;
    return manager;
}

CSxStreamMgr::~CSxStreamMgr() {
    if (devices_) MemoryMgr::Free(GetPoolID(), devices_);
    if (abandoned_) MemoryMgr::Free(GetPoolID(), abandoned_);
    if (observers_) MemoryMgr::Free(GetPoolID(), observers_);
}

SXRESULT CSxStreamMgr::Destroy() {
    // The resolver is cleared first, so no new stream can be opened while the devices go.
    SetFileLocationResolver(nullptr);
    for (uint32_t id = 0; id < numDevices_; ++id)
        if (devices_[id]) DestroyDevice(id);
    uint32_t stillRunning = 0;
    for (uint32_t i = 0; i < numAbandoned_; ++i)
        if (abandoned_[i]->Destroy(kDeviceStopTimeoutMs) != SX_Success) ++stillRunning;
    if (stillRunning) {
        // Their threads still use the pool: it stays, and so does this record of it.
        SD_WARNING(Debug::kLogError, "Stream manager: %u device(s) still have open streams; their memory is not freed",
                   stillRunning);
        // The manager is unregistered even so, and a later Create makes a new one with a new pool.
        RemoveManager(this);
        ISxStreamMgr::m_pStreamMgr = nullptr;
        SetPoolID(SxInvalidPoolId);
        return SX_Fail;
    }
    // The pool is read before SxDelete, and the pool is destroyed only after nothing more will be
    // freed into it.
    const SxMemPoolId pool = GetPoolID();
    RemoveManager(this);
    SxDelete(pool, this);
    ISxStreamMgr::m_pStreamMgr = nullptr;
    const SXRESULT result = MemoryMgr::DestroyPool(pool);
    SetPoolID(SxInvalidPoolId);
    return result;
}

template <typename T>
bool CSxStreamMgr::Grow(T*& array, uint32_t& count) {
    // Each growth copies everything into a new block one element larger, and the copy uses memcpy,
    // so T must be trivially copyable.
    auto* grown = static_cast<T*>(MemoryMgr::Malloc(GetPoolID(), sizeof(T) * (count + 1)));
    // On failure, the old array and the count are left unchanged.
    if (!grown) return false;
    if (count) std::memcpy(static_cast<void*>(grown), array, sizeof(T) * count);
    if (array) MemoryMgr::Free(GetPoolID(), array);
    array = grown;
    ++count;
    return true;
}

uint32_t CSxStreamMgr::CreateDevice(const SxDeviceSettings& settings, ISxLowLevelIOHook* hook) {
    if (!hook) return SX_INVALID_DEVICE_ID;
    std::lock_guard<std::mutex> lock(lockDevices_);
    uint32_t id = 0;
    while (id < numDevices_ && devices_[id]) ++id;
    if (id == numDevices_) {
        if (!Grow(devices_, numDevices_)) return SX_INVALID_DEVICE_ID;
        // The new slot starts empty, so it reads as free if the device cannot be made below.
        devices_[id] = nullptr;
    }
    CSxDeviceBase* device = nullptr;
    // The blocking bit is tested first, so flags with both bits set give a blocking device.
    if (settings.schedulerTypeFlags & SX_SCHEDULER_BLOCKING) {
        // The hook must also implement the interface this scheduler needs; otherwise no device is
        // made and the result is SX_INVALID_DEVICE_ID.
        auto* blocking = dynamic_cast<ISxIOHookBlocking*>(hook);
        if (blocking) device = SxNew<CSxDeviceBlocking>(GetPoolID(), blocking);
    } else if (settings.schedulerTypeFlags & SX_SCHEDULER_DEFERRED_LINED_UP) {
        auto* deferred = dynamic_cast<ISxIOHookDeferred*>(hook);
        if (deferred)
            device = SxNew<CSxDeviceDeferredLinedUp>(GetPoolID(), deferred);
        else
            SD_WARNING(Debug::kLogError,
                       "Stream manager: a deferred lined-up device needs a hook with deferred transfers");
    }
    if (!device) return SX_INVALID_DEVICE_ID;
    // A device that fails Init is destroyed at once, and its slot stays empty.
    if (device->Init(settings, id) != SX_Success) {
        device->Destroy(kDeviceStopTimeoutMs);
        return SX_INVALID_DEVICE_ID;
    }
    devices_[id] = device;
    return id;
}

SXRESULT CSxStreamMgr::DestroyDevice(uint32_t deviceID) {
    CSxDeviceBase* device;
    {
        std::lock_guard<std::mutex> lock(lockDevices_);
        if (deviceID >= numDevices_ || !devices_[deviceID]) return SX_InvalidParameter;
        device = devices_[deviceID];
        // The slot is cleared under the lock but the device is stopped outside it, so a slow stop
        // does not hold up Device or the other lookups.
        devices_[deviceID] = nullptr;
    }
    if (device->Destroy(kDeviceStopTimeoutMs) == SX_Success) return SX_Success;
    std::lock_guard<std::mutex> lock(lockDevices_);
    // A device that did not stop in time is kept for Destroy to try again, but only if the list
    // can grow.
    if (Grow(abandoned_, numAbandoned_)) abandoned_[numAbandoned_ - 1] = device;
    return SX_Fail;
}

void CSxStreamMgr::DeleteReleasedTasks() {
    // Holding lockDevices_ means a device cannot be taken out of its slot during the pass.
    std::lock_guard<std::mutex> lock(lockDevices_);
    for (uint32_t id = 0; id < numDevices_; ++id)
        if (devices_[id]) devices_[id]->DeleteReleasedTasks();
}

bool CSxStreamMgr::Settled() {
    std::lock_guard<std::mutex> lock(lockDevices_);
    for (uint32_t id = 0; id < numDevices_; ++id)
        if (devices_[id] && !devices_[id]->Settled()) return false;
    return true;
}

CSxDeviceBase* CSxStreamMgr::Device(uint32_t deviceID) {
    std::lock_guard<std::mutex> lock(lockDevices_);
    // An ID past the end, or one of a freed slot, gives null.
    return deviceID < numDevices_ ? devices_[deviceID] : nullptr;
}

SXRESULT CSxStreamMgr::AddObserver(SxLanguageChangeHandler handler, void* cookie) {
    if (!Grow(observers_, numObservers_)) return SX_Fail;
    // Adding the same cookie twice keeps both entries, and RemoveObserver then drops every entry
    // with that cookie.
    observers_[numObservers_ - 1] = {handler, cookie};
    return SX_Success;
}

void CSxStreamMgr::RemoveObserver(void* cookie) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < numObservers_; ++i)
        if (observers_[i].cookie != cookie) observers_[kept++] = observers_[i];
    numObservers_ = kept;
}

void CSxStreamMgr::NotifyObservers(const wchar_t* language) {
    // Observers are called from the newest to the oldest.
    for (uint32_t i = numObservers_; i-- > 0;) observers_[i].handler(language, observers_[i].cookie);
}

SXRESULT CSxStreamMgr::CreateStd(uint32_t fileID, SxFileSystemFlags* flags, SxOpenMode openMode, ISxStdStream*& stream,
                                 bool syncOpen) {
    void* made = nullptr;
    // Standard streams pass no heuristics, and because automatic is false, CreateStream never
    // reads them.
    SXRESULT result = CreateStream({true, fileID, nullptr}, flags, openMode, false, nullptr, nullptr, made, syncOpen);
    stream = static_cast<ISxStdStream*>(made);
    return result;
}

SXRESULT CSxStreamMgr::CreateStd(const wchar_t* fileName, SxFileSystemFlags* flags, SxOpenMode openMode,
                                 ISxStdStream*& stream, bool syncOpen) {
    void* made = nullptr;
    SXRESULT result = CreateStream({false, 0, fileName}, flags, openMode, false, nullptr, nullptr, made, syncOpen);
    stream = static_cast<ISxStdStream*>(made);
    return result;
}

SXRESULT CSxStreamMgr::CreateAuto(uint32_t fileID, SxFileSystemFlags* flags, const SxAutoStmHeuristics& heuristics,
                                  const SxAutoStmBufSettings* bufferSettings, ISxAutoStream*& stream, bool syncOpen) {
    void* made = nullptr;
    SXRESULT result = CreateStream({true, fileID, nullptr}, flags, SX_OpenModeRead, true, &heuristics, bufferSettings,
                                   made, syncOpen);
    stream = static_cast<ISxAutoStream*>(made);
    return result;
}

SXRESULT CSxStreamMgr::CreateAuto(const wchar_t* fileName, SxFileSystemFlags* flags,
                                  const SxAutoStmHeuristics& heuristics, const SxAutoStmBufSettings* bufferSettings,
                                  ISxAutoStream*& stream, bool syncOpen) {
    void* made = nullptr;
    SXRESULT result =
        CreateStream({false, 0, fileName}, flags, SX_OpenModeRead, true, &heuristics, bufferSettings, made, syncOpen);
    stream = static_cast<ISxAutoStream*>(made);
    return result;
}

SXRESULT CSxStreamMgr::CreateStream(const Target& target, SxFileSystemFlags* flags, SxOpenMode openMode, bool automatic,
                                    const SxAutoStmHeuristics* heuristics, const SxAutoStmBufSettings* bufferSettings,
                                    void*& stream, bool syncOpen) {
    stream = nullptr;
    // Throughput must not be negative and priority must lie within 0 to 100; a priority of 101
    // gives SX_InvalidParameter before any file is touched.
    if (automatic && (heuristics->throughput < 0.0f || heuristics->priority < 0 || heuristics->priority > 100))
        return SX_InvalidParameter;
    if (!target.byID && !target.name) return SX_InvalidParameter;
    // No path can be built from a name this long.
    if (!target.byID && std::wcslen(target.name) >= SX_MAX_PATH) return SX_Fail;
    // The caller's flags are changed so the resolver can see which kind of stream is opening the
    // file.
    if (flags) flags->isAutomaticStream = automatic;
    ISxFileLocationResolver* resolver = GetFileLocationResolver();
    if (!resolver) return SX_Fail;

    SxFileDesc desc;
    // opened starts as the caller's wish and comes back true when the resolver opened the file
    // now; false means the open waits for the IO thread.
    bool opened = syncOpen;
    SXRESULT result = target.byID ? resolver->Open(target.fileID, openMode, flags, opened, desc)
                                  : resolver->Open(target.name, openMode, flags, opened, desc);
    if (result != SX_Success) return result;

    // An unknown device ID in the descriptor makes the call fail below.
    CSxDeviceBase* device = Device(desc.deviceID);
    CSxStmTask* task = nullptr;
    if (device) {
        if (automatic) {
            // Only streams opened by a file ID of our own may share cached IO blocks.
            const bool keyed = target.byID && !(flags && flags->companyID != 0);
            ISxAutoStream* made = nullptr;
            result = device->CreateAuto(desc, keyed ? target.fileID : SX_INVALID_FILE_ID, *heuristics, bufferSettings,
                                        made, task);
            stream = made;
        } else {
            ISxStdStream* made = nullptr;
            result = device->CreateStd(desc, openMode, made, task);
            stream = made;
        }
    }
    if (!device || result != SX_Success) {
        if (device && opened) device->Hook()->Close(desc);
        stream = nullptr;
        // Any device error becomes SX_Fail; only the resolver's own result is passed through
        // unchanged.
        return SX_Fail;
    }
    if (opened) {
        // From here the task owns the open descriptor.
        task->MarkFileOpen();
        return SX_Success;
    }
    SxDeferredOpen record;
    record.byID = target.byID;
    record.fileID = target.fileID;
    // The name pointer belongs to the caller, and SetDeferredOpen copies it.
    record.name = target.byID ? nullptr : target.name;
    record.hasFlags = flags != nullptr;
    if (flags) record.flags = *flags;
    record.openMode = openMode;
    // If the record cannot be copied, the stream just made is destroyed, so the caller gets no
    // stream and SX_Fail.
    if (!task->SetDeferredOpen(record)) {
        if (automatic)
            static_cast<ISxAutoStream*>(stream)->Destroy();
        else
            static_cast<ISxStdStream*>(stream)->Destroy();
        stream = nullptr;
        return SX_Fail;
    }
    return SX_Success;
}

}  // namespace SX::StreamMgr
