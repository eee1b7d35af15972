#pragma once
// The game's low-level IO over plain files: resolves names and IDs to paths under its
// location and moves the transfers of one device: on the device's IO thread for a blocking
// device, on worker threads, several at once, for a deferred lined-up device.
#include <memory>

#include "sound/stream/ISxLowLevelIO.h"
#include "sound/stream/lowlevel/CSxDeferredIOWorkers.h"
#include "sound/stream/lowlevel/CSxFileLocationBase.h"

namespace SX {

class CSxDefaultIOHookBlocking : public StreamMgr::ISxFileLocationResolver,
                                 public StreamMgr::ISxIOHookBlocking,
                                 public CSxFileLocationBase {
public:
    // Creates the device the settings ask for: blocking, or deferred lined-up (its transfers
    // made by worker threads through this hook); SX_Fail for any other scheduler. Registers as
    // the resolver when there is none. With deferred opening, files the caller does not need
    // open at once are opened by the IO thread before their first transfer.
    SXRESULT Init(const SxDeviceSettings& settings, bool deferredOpen = true);
    void Term();
    uint32_t DeviceID() const { return deviceID_; }
    // The workers of a deferred device; null for a blocking one.
    CSxDeferredIOWorkers* Workers() const { return workers_.get(); }

    // ISxFileLocationResolver
    SXRESULT Open(uint32_t fileID, SxOpenMode openMode, SxFileSystemFlags* flags, bool& syncOpen,
                  SxFileDesc& desc) override;
    SXRESULT Open(const wchar_t* fileName, SxOpenMode openMode, SxFileSystemFlags* flags, bool& syncOpen,
                  SxFileDesc& desc) override;

    // ISxIOHookBlocking
    SXRESULT Close(SxFileDesc& desc) override;
    uint32_t BlockSize(SxFileDesc& desc) override;
    uint32_t GetDeviceData() override;
    SXRESULT Read(SxFileDesc& desc, const SxIoHeuristics& heuristics, void* buffer, SxIOTransferInfo& info) override;
    SXRESULT Write(SxFileDesc& desc, const SxIoHeuristics& heuristics, void* buffer, SxIOTransferInfo& info) override;

protected:
    // Fills the descriptor without opening when the open may wait for the IO thread.
    bool DeferOpen(bool& syncOpen, SxFileDesc& desc);
    SXRESULT OpenPath(const wchar_t* path, SxOpenMode openMode, bool& syncOpen, SxFileDesc& desc);

    uint32_t deviceID_ = SX_INVALID_DEVICE_ID;
    bool deferredOpen_ = false;
    std::unique_ptr<CSxDeferredIOWorkers> workers_;  // a deferred device's; it goes after the device
};

}  // namespace SX
