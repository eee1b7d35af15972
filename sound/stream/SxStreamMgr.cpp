/*
 * Forwards device, language-observer, cleanup and settle calls to the one installed
 * ISxStreamDevices, and answers with a fixed fallback while none is installed. The resolver and
 * the pool ID are kept in atomics. The current language lives in a fixed buffer under
 * g_languageLock. SetCurrentLanguage validates the name, stores it, and then notifies observers
 * through the manager.
 */
#include "sound/stream/SxStreamMgr.h"

#include <atomic>
#include <cwchar>
#include <mutex>

#include "platform/Seam.h"

namespace SX::StreamMgr {

namespace {

platform::Seam<ISxStreamDevices> g_manager("SX::StreamMgr::ISxStreamDevices");
std::atomic<SxMemPoolId> g_poolId{SxInvalidPoolId};
std::atomic<ISxFileLocationResolver*> g_resolver{nullptr};
std::mutex g_languageLock;  // guards g_language
wchar_t g_language[SX_MAX_LANGUAGE_NAME] = {};

}  // namespace

bool SetManager(ISxStreamDevices* manager) { return g_manager.Install(manager); }
void RemoveManager(ISxStreamDevices* manager) { g_manager.Remove(manager); }

void GetDefaultSettings(SxStreamMgrSettings& settings) { settings = SxStreamMgrSettings(); }
void GetDefaultDeviceSettings(SxDeviceSettings& settings) { settings = SxDeviceSettings(); }

ISxFileLocationResolver* GetFileLocationResolver() { return g_resolver.load(); }
void SetFileLocationResolver(ISxFileLocationResolver* resolver) { g_resolver.store(resolver); }

uint32_t CreateDevice(const SxDeviceSettings& settings, ISxLowLevelIOHook* hook) {
    ISxStreamDevices* manager = g_manager.Installed();
    return manager ? manager->CreateDevice(settings, hook) : SX_INVALID_DEVICE_ID;
}

SXRESULT DestroyDevice(uint32_t deviceID) {
    ISxStreamDevices* manager = g_manager.Installed();
    return manager ? manager->DestroyDevice(deviceID) : SX_InvalidParameter;
}

SXRESULT SetCurrentLanguage(const wchar_t* language) {
    if (!language) return SX_Fail;
    const size_t length = std::wcslen(language);
    // The name and its terminator must fit the buffer, so a name of SX_MAX_LANGUAGE_NAME - 1
    // characters is the longest accepted.
    if (length >= SX_MAX_LANGUAGE_NAME) return SX_Fail;
    // An empty name passes; only a non-empty name whose last character is a slash or backslash is
    // refused.
    if (length > 0 && (language[length - 1] == L'/' || language[length - 1] == L'\\')) return SX_Fail;
    // The stack copy lets observers be notified after the lock is released, so handlers never run
    // while g_languageLock is held.
    wchar_t copy[SX_MAX_LANGUAGE_NAME];
    // length + 1 also copies the terminating null.
    std::wmemcpy(copy, language, length + 1);
    {
        std::lock_guard<std::mutex> lock(g_languageLock);
        std::wmemcpy(g_language, copy, length + 1);
    }
    if (ISxStreamDevices* manager = g_manager.Installed()) manager->NotifyObservers(copy);
    return SX_Success;
}

const wchar_t* GetCurrentLanguage() { return g_language; }

void CopyCurrentLanguage(wchar_t (&language)[SX_MAX_LANGUAGE_NAME]) {
    std::lock_guard<std::mutex> lock(g_languageLock);
    std::wmemcpy(language, g_language, SX_MAX_LANGUAGE_NAME);
}

SXRESULT AddLanguageChangeObserver(SxLanguageChangeHandler handler, void* cookie) {
    ISxStreamDevices* manager = g_manager.Installed();
    return manager ? manager->AddObserver(handler, cookie) : SX_Fail;
}

void RemoveLanguageChangeObserver(void* cookie) {
    if (ISxStreamDevices* manager = g_manager.Installed()) manager->RemoveObserver(cookie);
}

SxMemPoolId GetPoolID() { return g_poolId.load(); }
void SetPoolID(SxMemPoolId pool) { g_poolId.store(pool); }

void DeleteReleasedTasksOfAllDevices() {
    if (ISxStreamDevices* manager = g_manager.Installed()) manager->DeleteReleasedTasks();
}

bool AllDevicesSettled() {
    ISxStreamDevices* manager = g_manager.Installed();
    // With no manager there are no devices, so the answer is true.
    return !manager || manager->Settled();
}

}  // namespace SX::StreamMgr
