#pragma once
// The one stream manager object: its devices (indexed by ID, a destroyed device leaves a slot
// that is reused) and the language-change observers, both kept in the manager's pool. Create
// makes it and installs it for the calls of sound/stream/SxStreamMgr.h; its Destroy takes it out.
#include <cstdint>
#include <mutex>

#include "sound/stream/SxStreamMgr.h"

namespace SX::StreamMgr {

class CSxDeviceBase;
class CSxStmTask;

// Null when the memory manager is not initialised or the pool cannot be made; later calls
// give the manager that exists.
ISxStreamMgr* Create(const SxStreamMgrSettings& settings);

class CSxStreamMgr final : public ISxStreamMgr, public ISxStreamDevices {
public:
    ~CSxStreamMgr() override;

    SXRESULT Destroy() override;
    SXRESULT CreateStd(uint32_t fileID, SxFileSystemFlags* flags, SxOpenMode openMode, ISxStdStream*& stream,
                       bool syncOpen) override;
    SXRESULT CreateStd(const wchar_t* fileName, SxFileSystemFlags* flags, SxOpenMode openMode, ISxStdStream*& stream,
                       bool syncOpen) override;
    SXRESULT CreateAuto(uint32_t fileID, SxFileSystemFlags* flags, const SxAutoStmHeuristics& heuristics,
                        const SxAutoStmBufSettings* bufferSettings, ISxAutoStream*& stream, bool syncOpen) override;
    SXRESULT CreateAuto(const wchar_t* fileName, SxFileSystemFlags* flags, const SxAutoStmHeuristics& heuristics,
                        const SxAutoStmBufSettings* bufferSettings, ISxAutoStream*& stream, bool syncOpen) override;

    uint32_t CreateDevice(const SxDeviceSettings& settings, ISxLowLevelIOHook* hook) override;
    SXRESULT DestroyDevice(uint32_t deviceID) override;
    SXRESULT AddObserver(SxLanguageChangeHandler handler, void* cookie) override;
    void RemoveObserver(void* cookie) override;
    void NotifyObservers(const wchar_t* language) override;
    void DeleteReleasedTasks() override;
    bool Settled() override;

private:
    struct Observer {
        SxLanguageChangeHandler handler;
        void* cookie;
    };
    struct Target {
        bool byID;
        uint32_t fileID;
        const wchar_t* name;
    };

    SXRESULT CreateStream(const Target& target, SxFileSystemFlags* flags, SxOpenMode openMode, bool automatic,
                          const SxAutoStmHeuristics* heuristics, const SxAutoStmBufSettings* bufferSettings,
                          void*& stream, bool syncOpen);
    CSxDeviceBase* Device(uint32_t deviceID);
    // Grows a pool array by one element; false when the pool has no room.
    template <typename T>
    bool Grow(T*& array, uint32_t& count);

    std::mutex lockDevices_;
    CSxDeviceBase** devices_ = nullptr;
    uint32_t numDevices_ = 0;
    // Devices whose thread did not stop in time; destroyed again when the manager goes.
    CSxDeviceBase** abandoned_ = nullptr;
    uint32_t numAbandoned_ = 0;
    Observer* observers_ = nullptr;
    uint32_t numObservers_ = 0;
};

}  // namespace SX::StreamMgr
