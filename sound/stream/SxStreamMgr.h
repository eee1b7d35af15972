#pragma once
// The stream manager: every file access of the sound engine. Files are found through the
// file-location resolver, routed to the device their descriptor names, and read through
// standard streams (explicit reads) or automatic streams (read ahead into IO memory). The one
// manager object, which holds the devices, stands above them (manager/CSxStreamMgr.h: Create
// makes it); it installs itself here as ISxStreamDevices, a seam (docs/seams.md), so that the
// devices and the IO hooks below it reach it through these calls.
#include <cstdint>

#include "sound/engine/streamapi/ISxStreams.h"
#include "sound/stream/ISxLowLevelIO.h"

namespace SX::StreamMgr {

using SxLanguageChangeHandler = void (*)(const wchar_t* newLanguage, void* cookie);

// The manager object's devices and language observers, as the calls below reach them.
class ISxStreamDevices {
public:
    virtual uint32_t CreateDevice(const SxDeviceSettings& settings, ISxLowLevelIOHook* hook) = 0;
    virtual SXRESULT DestroyDevice(uint32_t deviceID) = 0;
    virtual SXRESULT AddObserver(SxLanguageChangeHandler handler, void* cookie) = 0;
    virtual void RemoveObserver(void* cookie) = 0;
    virtual void NotifyObservers(const wchar_t* language) = 0;
    virtual void DeleteReleasedTasks() = 0;
    virtual bool Settled() = 0;

protected:
    ~ISxStreamDevices() = default;
};

// The manager object installs itself as it is made (the first installed stays; a second, or
// null, is refused with the seam's line) and takes itself out as it goes. While none is
// installed the calls below act as without a manager.
bool SetManager(ISxStreamDevices* manager);
void RemoveManager(ISxStreamDevices* manager);

void GetDefaultSettings(SxStreamMgrSettings& settings);
void GetDefaultDeviceSettings(SxDeviceSettings& settings);

ISxFileLocationResolver* GetFileLocationResolver();
void SetFileLocationResolver(ISxFileLocationResolver* resolver);

// The new device's ID, or SX_INVALID_DEVICE_ID. The hook must be an ISxIOHookBlocking for a
// blocking device (flag bit 0, which wins over bit 1) and an ISxIOHookDeferred for a deferred
// lined-up device (bit 1), which needs 1 to 1024 concurrent transfers.
uint32_t CreateDevice(const SxDeviceSettings& settings, ISxLowLevelIOHook* hook);
// SX_InvalidParameter for an unknown ID; SX_Fail when the device's thread did not stop in
// time (streams still held by clients): the device keeps running until they are released.
SXRESULT DestroyDevice(uint32_t deviceID);
// How long destroying a device waits for its IO thread.
constexpr uint32_t kDeviceStopTimeoutMs = 2000;

// SX_Fail for a null name, 32 characters or more, or a name ending in a slash.
SXRESULT SetCurrentLanguage(const wchar_t* language);
const wchar_t* GetCurrentLanguage();
// A copy taken under the manager's lock, for the IO thread.
void CopyCurrentLanguage(wchar_t (&language)[SX_MAX_LANGUAGE_NAME]);
SXRESULT AddLanguageChangeObserver(SxLanguageChangeHandler handler, void* cookie);
void RemoveLanguageChangeObserver(void* cookie);

// The manager's pool, which the manager sets as it makes and frees it.
SxMemPoolId GetPoolID();
void SetPoolID(SxMemPoolId pool);
// Every device deletes the streams their clients released (the manager's pool is short).
void DeleteReleasedTasksOfAllDevices();
// Every device is settled (CSxIOThread::Settled): what the streams read ahead is in their
// buffers. One who renders the sound in step with frames of its own, not in real time, waits
// for it before each frame, so that no sound starts late or starves because the device's
// thread was slow. True without a manager.
bool AllDevicesSettled();

}  // namespace SX::StreamMgr
