/*
 * Implements the plain-file hook. Init picks a blocking or a deferred lined-up device; for the
 * deferred kind it puts a CSxDeferredIOWorkers between the device and this object, and the workers
 * then call Read and Write here from their threads. Each Open overload either hands back an
 * unopened descriptor (deferred opening) or builds a full path through CSxFileLocationBase and
 * opens it in OpenPath. Term undoes Init in reverse order: the resolver, then the device, then the
 * workers.
 */
#include "sound/stream/lowlevel/CSxDefaultIOHookBlocking.h"

#include "platform/os/FileIO.h"
#include "sound/stream/SxStreamMgr.h"
#include "sound/stream/lowlevel/SxWideNames.h"

namespace SX {

// The scheduler flags must equal one of the two values exactly, so a value with both bits set, or
// any extra bit, gives SX_Fail.
SXRESULT CSxDefaultIOHookBlocking::Init(const SxDeviceSettings& settings, bool deferredOpen) {
    const bool deferred = settings.schedulerTypeFlags == SX_SCHEDULER_DEFERRED_LINED_UP;
    if (settings.schedulerTypeFlags != SX_SCHEDULER_BLOCKING && !deferred) return SX_Fail;
    deferredOpen_ = deferredOpen;
    // An existing resolver is kept, and Term clears the resolver only when it is still this
    // object.
    if (!StreamMgr::GetFileLocationResolver()) StreamMgr::SetFileLocationResolver(this);
    StreamMgr::ISxLowLevelIOHook* hook = this;
    if (deferred) {
        workers_ = std::make_unique<CSxDeferredIOWorkers>(*this, settings.maxConcurrentIO);
        hook = workers_.get();
    }
    // If no device could be made, the workers are dropped again, which joins their threads, so a
    // failed Init leaves nothing running.
    deviceID_ = StreamMgr::CreateDevice(settings, hook);
    if (deviceID_ != SX_INVALID_DEVICE_ID) return SX_Success;
    workers_.reset();
    return SX_Fail;
}

void CSxDefaultIOHookBlocking::Term() {
    if (StreamMgr::GetFileLocationResolver() == this) StreamMgr::SetFileLocationResolver(nullptr);
    if (deviceID_ != SX_INVALID_DEVICE_ID) StreamMgr::DestroyDevice(deviceID_);
    deviceID_ = SX_INVALID_DEVICE_ID;
    // The device completed its last transfer before it went.
    workers_.reset();
}

// The open is deferred only when the caller allowed a later open and deferred opening is on. The
// descriptor then carries just the device ID and no file, and syncOpen stays false, so the stream
// manager records a deferred open.
bool CSxDefaultIOHookBlocking::DeferOpen(bool& syncOpen, SxFileDesc& desc) {
    if (syncOpen || !deferredOpen_) return false;
    desc = SxFileDesc();
    desc.deviceID = deviceID_;
    return true;
}

SXRESULT CSxDefaultIOHookBlocking::Open(uint32_t fileID, SxOpenMode openMode, SxFileSystemFlags* flags, bool& syncOpen,
                                        SxFileDesc& desc) {
    if (DeferOpen(syncOpen, desc)) return SX_Success;
    wchar_t path[SX_MAX_PATH];
    if (GetFullFilePath(fileID, flags, openMode, path) != SX_Success) return SX_Fail;
    return OpenPath(path, openMode, syncOpen, desc);
}

SXRESULT CSxDefaultIOHookBlocking::Open(const wchar_t* fileName, SxOpenMode openMode, SxFileSystemFlags* flags,
                                        bool& syncOpen, SxFileDesc& desc) {
    if (DeferOpen(syncOpen, desc)) return SX_Success;
    wchar_t path[SX_MAX_PATH];
    if (GetFullFilePath(fileName, flags, openMode, path) != SX_Success) return SX_Fail;
    return OpenPath(path, openMode, syncOpen, desc);
}

SXRESULT CSxDefaultIOHookBlocking::OpenPath(const wchar_t* path, SxOpenMode openMode, bool& syncOpen,
                                            SxFileDesc& desc) {
    platform::FileAccess access;
    switch (openMode) {
        case SX_OpenModeRead:
            access = platform::FileAccess::Read;
            break;
        case SX_OpenModeWrite:
            access = platform::FileAccess::Write;
            break;
        case SX_OpenModeWriteOvrwr:
            access = platform::FileAccess::WriteOverwrite;
            break;
        case SX_OpenModeReadWrite:
            access = platform::FileAccess::ReadWrite;
            break;
        default:
            desc.file = nullptr;
            return SX_InvalidParameter;
    }
    platform::FileOpenStatus status;
    // The status separates a missing file from other failures: only a missing file gives
    // SX_FileNotFound.
    std::unique_ptr<platform::File> file = platform::File::Open(StreamMgr::ToUtf8(path), access, status);
    if (!file) return status == platform::FileOpenStatus::NotFound ? SX_FileNotFound : SX_Fail;
    const int64_t size = file->Size();
    // On a negative size the unique_ptr still owns the file and frees it, because ownership passes
    // to the descriptor only below.
    if (size < 0) return SX_Fail;
    desc = SxFileDesc();
    desc.fileSize = size;
    // From here the descriptor owns the file, and Close deletes it.
    desc.file = file.release();
    desc.deviceID = deviceID_;
    // syncOpen reports that the file is open now, even when the caller had allowed a later open.
    syncOpen = true;
    return SX_Success;
}

SXRESULT CSxDefaultIOHookBlocking::Close(SxFileDesc& desc) {
    if (!desc.file) return SX_Fail;
    delete desc.file;
    desc.file = nullptr;
    return SX_Success;
}

uint32_t CSxDefaultIOHookBlocking::BlockSize(SxFileDesc&) { return 1; }

uint32_t CSxDefaultIOHookBlocking::GetDeviceData() { return deferredOpen_ ? 1 : 0; }

SXRESULT CSxDefaultIOHookBlocking::Read(SxFileDesc& desc, const SxIoHeuristics&, void* buffer, SxIOTransferInfo& info) {
    size_t done = 0;
    // A short read counts as a failure: for example, 4096 bytes requested and 4000 read gives
    // SX_Fail.
    if (!desc.file || !desc.file->ReadAt(info.filePosition, buffer, info.requestedSize, done)) return SX_Fail;
    return done == info.requestedSize ? SX_Success : SX_Fail;
}

SXRESULT CSxDefaultIOHookBlocking::Write(SxFileDesc& desc, const SxIoHeuristics&, void* buffer,
                                         SxIOTransferInfo& info) {
    size_t done = 0;
    // A short write fails the same way; SX_Success means every requested byte was written.
    if (!desc.file || !desc.file->WriteAt(info.filePosition, buffer, info.requestedSize, done)) return SX_Fail;
    return done == info.requestedSize ? SX_Success : SX_Fail;
}

}  // namespace SX
