#pragma once
// A loaded file package: its header and lookup tables in one block of memory, and, for a
// package on disk, the standard stream that holds the package file open. Streams opened
// from the package keep it alive: it goes when it is unloaded and its last file is closed.
#include <atomic>
#include <cstdint>

#include "sound/engine/streamapi/ISxStreams.h"
#include "sound/stream/package/CSxFilePackageLUT.h"

namespace SX {

template <typename T>
class CSxListAware {
public:
    T* pNextItem = nullptr;
};

class CSxFilePackage : public CSxListAware<CSxFilePackage> {
public:
    CSxFilePackageLUT lut;
    uint32_t packageID = 0;
    uint32_t headerSize = 0;

    void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
    // The last release destroys the package.
    void Release();

protected:
    virtual ~CSxFilePackage() = default;
    virtual void Destroy() = 0;

    // Where the memory came from, so that it goes back the same way.
    SxMemPoolId pool_ = SxInvalidPoolId;
    void* memory_ = nullptr;
    bool ownPool_ = false;
    bool fixedBlock_ = false;

private:
    std::atomic<int> refs_{1};
};

class CSxDiskPackage : public CSxFilePackage {
public:
    // Opens the package file through the stream manager and reads and checks its header.
    // SX_Fail, with the reason logged and nothing kept, for a package that cannot be used.
    static SXRESULT Load(const wchar_t* name, SxMemPoolId pool, CSxDiskPackage*& package);

    platform::File* File() const { return file_; }
    uint32_t BlockSize() const { return blockSize_; }

protected:
    void Destroy() override;

private:
    ISxStdStream* stream_ = nullptr;
    uint32_t blockSize_ = 1;
    platform::File* file_ = nullptr;
};

}  // namespace SX
