#pragma once
// What the stream manager asks of the game's IO: a resolver that opens files by ID or name,
// and per device a hook that moves the transfers of open files: one at a time and waited for
// (blocking), or several at once, each completing later (deferred).
#include <cstdint>

#include "sound/engine/streamapi/SxStreamTypes.h"

namespace SX::StreamMgr {

class ISxFileLocationResolver {
public:
    virtual ~ISxFileLocationResolver() = default;
    // syncOpen: in, whether the caller needs the file open now; out, whether it was opened.
    virtual SXRESULT Open(uint32_t fileID, SxOpenMode openMode, SxFileSystemFlags* flags, bool& syncOpen,
                          SxFileDesc& desc) = 0;
    virtual SXRESULT Open(const wchar_t* fileName, SxOpenMode openMode, SxFileSystemFlags* flags, bool& syncOpen,
                          SxFileDesc& desc) = 0;
};

class ISxLowLevelIOHook {
public:
    virtual ~ISxLowLevelIOHook() = default;
    virtual SXRESULT Close(SxFileDesc& desc) = 0;
    virtual uint32_t BlockSize(SxFileDesc& desc) = 0;
    virtual uint32_t GetDeviceData() = 0;
};

// One synchronous transfer per call, made on the device's IO thread.
class ISxIOHookBlocking : public ISxLowLevelIOHook {
public:
    virtual SXRESULT Read(SxFileDesc& desc, const SxIoHeuristics& heuristics, void* buffer, SxIOTransferInfo& info) = 0;
    virtual SXRESULT Write(SxFileDesc& desc, const SxIoHeuristics& heuristics, void* buffer,
                           SxIOTransferInfo& info) = 0;
};

// The record of one deferred transfer: the hook calls Complete exactly once, from any thread,
// when the transfer is over. The record is not touched by the hook afterwards.
class ISxIOCompletion {
public:
    virtual void Complete(SXRESULT result) = 0;

protected:
    ~ISxIOCompletion() = default;
};

// Transfers started on the device's IO thread that end later, several at once.
class ISxIOHookDeferred : public ISxLowLevelIOHook {
public:
    // SX_Success: the transfer runs and completion.Complete follows; anything else refuses it
    // and no completion comes. The buffer and info stay valid until the completion.
    virtual SXRESULT Read(SxFileDesc& desc, const SxIoHeuristics& heuristics, void* buffer, SxIOTransferInfo& info,
                          ISxIOCompletion& completion) = 0;
    virtual SXRESULT Write(SxFileDesc& desc, const SxIoHeuristics& heuristics, void* buffer, SxIOTransferInfo& info,
                           ISxIOCompletion& completion) = 0;
    // The file's transfers that have not begun complete at once with SX_Fail; those under way
    // complete as they end.
    virtual void Cancel(SxFileDesc& desc) = 0;
};

}  // namespace SX::StreamMgr
