/*
 * Opens a file package through the stream manager, checks its header, and keeps the header and the
 * package record together in one block of memory. Load reads the first bytes, checks the tag and
 * the declared header size, picks the memory, places the record after the header, reads the rest
 * of the header and hands it to the lookup tables' Setup. Before the record exists, a failure
 * destroys the stream directly; after that, a failure releases the package, and its Destroy closes
 * the stream and returns the block the way it was taken.
 */
#include "sound/stream/package/CSxFilePackage.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "core/Logger.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/stream/SxStreamMgr.h"
#include "sound/stream/lowlevel/SxWideNames.h"

namespace SX {

namespace {

// Rounds up to a multiple of alignment, e.g. AlignUp(300, 256) = 512; alignment must not be 0.
uint64_t AlignUp(uint64_t value, uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// Reads size bytes at the stream's position; the bytes read, or -1 on failure.
int64_t ReadBlocking(ISxStdStream* stream, void* buffer, uint32_t size) {
    uint32_t done = 0;
    // Any result but SX_Success counts as failure; otherwise the count of bytes done is returned,
    // which may be fewer than size.
    if (stream->Read(buffer, size, true, 50, 0.0f, done) != SX_Success) return -1;
    return done;
}

}  // namespace

void CSxFilePackage::Release() {
    // fetch_sub returns the count before the decrement, so 1 means this call dropped the last
    // reference.
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) Destroy();
}

void CSxDiskPackage::Destroy() {
    if (stream_) stream_->Destroy();
    // These fields are copied out first because the record lives inside the block it frees, so
    // they cannot be read after the destructor runs.
    const SxMemPoolId pool = pool_;
    void* memory = memory_;
    const bool ownPool = ownPool_, fixedBlock = fixedBlock_;
    this->~CSxDiskPackage();
    // A pool that Load made for this package goes with its block. A fixed-block pool from the
    // caller gets its block back. Any other pool from the caller gave the memory through Malign,
    // so that memory is freed.
    if (ownPool) {
        MemoryMgr::ReleaseBlock(pool, memory);
        MemoryMgr::DestroyPool(pool);
    } else if (fixedBlock) {
        MemoryMgr::ReleaseBlock(pool, memory);
    } else {
        MemoryMgr::Free(pool, memory);
    }
}

SXRESULT CSxDiskPackage::Load(const wchar_t* name, SxMemPoolId pool, CSxDiskPackage*& package) {
    package = nullptr;
    ISxStreamMgr* manager = ISxStreamMgr::m_pStreamMgr;
    if (!manager) return SX_Fail;
    const std::string printable = StreamMgr::ToUtf8(name);
    SxFileSystemFlags flags;
    flags.codecID = SXCODECID_FILE_PACKAGE;
    ISxStdStream* stream = nullptr;
    SXRESULT result = manager->CreateStd(name, &flags, SX_OpenModeRead, stream, true);
    if (result != SX_Success) return result;
    auto refuse = [&](const char* why) {
        SD_WARNING(Debug::kLogError, "File package %s refused: %s", printable.c_str(), why);
        stream->Destroy();
        return SX_Fail;
    };

    // The first read: the tag and the header size, or one block when blocks do not divide 8.
    const uint32_t blockSize = stream->GetBlockSize();
    // Reads stay whole blocks: with block size 4, 8 bytes are read; with 2048, 8 % 2048 is 8, so a
    // whole 2048-byte block is read.
    const uint32_t firstSize = 8 % blockSize == 0 ? 8 : blockSize;
    std::unique_ptr<uint8_t[]> first(new (std::nothrow) uint8_t[firstSize + blockSize]);
    if (!first) return refuse("no memory for its first block");
    // The blockSize spare bytes let the start move up to a block boundary, e.g. an address 100
    // past a 2048 boundary moves 1948 bytes; the outer modulo leaves an already aligned address in
    // place.
    uint8_t* firstBytes = first.get() + (blockSize - reinterpret_cast<uintptr_t>(first.get()) % blockSize) % blockSize;
    const int64_t firstRead = ReadBlocking(stream, firstBytes, firstSize);
    if (firstRead < 8) return refuse("shorter than a package's first 8 bytes");
    if (std::memcmp(firstBytes, SxPackageFormat::kTag, 4) != 0) return refuse("not a file package");
    // Little-endian size of the header after the tag and this field, hence the 8 added below.
    const uint32_t headerSize =
        firstBytes[4] | (firstBytes[5] << 8) | (firstBytes[6] << 16) | (uint32_t(firstBytes[7]) << 24);
    if (headerSize == 0) return refuse("header size 0");
    SxStreamInfo info;
    stream->QueryInfo(info);
    const uint64_t headerTotal = uint64_t(headerSize) + 8;
    if (headerTotal > uint64_t(info.size)) return refuse("header larger than the file");

    // The header and the package record in one block.
    const uint64_t headerRoom = AlignUp(headerTotal, blockSize);
    // The header room is rounded to whole blocks for the second read, and the record follows it at
    // the strictest fundamental alignment: a 300-byte header with block 256 gives room 512 and the
    // record at 512.
    const uint64_t recordOffset = AlignUp(headerRoom, alignof(std::max_align_t));
    const uint64_t total = recordOffset + sizeof(CSxDiskPackage);
    if (total > 0xFFFFFFFFull) return refuse("header too large");
    const uint32_t size = static_cast<uint32_t>(total);
    void* memory = nullptr;
    bool ownPool = false, fixedBlock = false;
    // With no pool given, a pool of its own is made for this one block. A valid given pool gives a
    // fixed block only when its blocks are big enough, and aligned memory otherwise. An invalid
    // given pool leaves memory null.
    if (pool == SxInvalidPoolId) {
        pool = MemoryMgr::CreatePool(nullptr, size, size, SxMemPool_Heap | SxMemPool_FixedBlocks, blockSize);
        ownPool = pool != SxInvalidPoolId;
        memory = ownPool ? MemoryMgr::GetBlock(pool) : nullptr;
    } else if (MemoryMgr::CheckPoolId(pool) == SX_Success) {
        fixedBlock = (MemoryMgr::GetPoolAttributes(pool) & SxMemPool_FixedBlocks) != 0;
        if (fixedBlock)
            memory = MemoryMgr::GetBlockSize(pool) >= size ? MemoryMgr::GetBlock(pool) : nullptr;
        else
            memory = MemoryMgr::Malign(pool, size, blockSize);
    }
    if (!memory) {
        if (ownPool) MemoryMgr::DestroyPool(pool);
        return refuse("no memory for its header");
    }
    auto* header = static_cast<uint8_t*>(memory);
    package = new (header + recordOffset) CSxDiskPackage;
    package->pool_ = pool;
    package->memory_ = memory;
    package->ownPool_ = ownPool;
    package->fixedBlock_ = fixedBlock;
    package->stream_ = stream;
    package->blockSize_ = blockSize;
    package->file_ = stream->GetFileDescriptor()->file;
    package->headerSize = headerSize;
    package->packageID = StreamMgr::NameID32(name);
    // From here the package owns the stream and the block, so Release undoes everything, and
    // refuse is no longer used.
    auto drop = [&](const char* why) {
        SD_WARNING(Debug::kLogError, "File package %s refused: %s", printable.c_str(), why);
        package->Release();
        package = nullptr;
        return SX_Fail;
    };

    // The first read may hold bytes past the header, so only the header's part is copied; the rest
    // is read in whole blocks after the first read's bytes, up to the header room.
    const uint64_t copied = std::min<uint64_t>(uint64_t(firstRead), headerTotal);
    std::memcpy(header, firstBytes, copied);
    if (copied < headerTotal) {
        const uint64_t rest = headerRoom - firstSize;
        const int64_t read = ReadBlocking(stream, header + firstSize, static_cast<uint32_t>(rest));
        if (read < 0 || uint64_t(firstSize) + uint64_t(read) < headerTotal) return drop("header cut short");
    }
    std::string error;
    if (!package->lut.Setup(header, headerTotal, uint64_t(info.size), error)) return drop(error.c_str());
    return SX_Success;
}

}  // namespace SX
