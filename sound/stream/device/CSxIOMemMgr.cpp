/*
 * Cuts one pool into blocks of the device's granularity and keeps the free ones on one list. Empty
 * blocks go to the head and are reused first; blocks whose data may still serve a read go to the
 * tail. Init lays out every block through ReleaseBlock. From then on, GetBlock, FindCached and
 * ReleaseBlock move blocks on and off that list by their reference count.
 */
#include "sound/stream/device/CSxIOMemMgr.h"

#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/stream/SxStreamMgr.h"

namespace SX::StreamMgr {

SXRESULT CSxIOMemMgr::Init(const SxDeviceSettings& settings) {
    // Only whole blocks: 100000 bytes at a granularity of 32768 gives 3 blocks (98304 bytes) and
    // leaves 1696 unused. A granularity of 0 gives none.
    const uint32_t count = settings.granularity ? settings.ioMemorySize / settings.granularity : 0;
    // Having no blocks succeeds only when no memory was asked for; a size below one granularity
    // fails.
    if (count == 0) return settings.ioMemorySize == 0 ? SX_Success : SX_Fail;
    const uint64_t bytes = uint64_t(count) * settings.granularity;
    if (bytes > 0xFFFFFFFFull) return SX_Fail;
    const uint32_t size = static_cast<uint32_t>(bytes);
    // One fixed block as large as the pool: the device cuts it itself.
    pool_ = MemoryMgr::CreatePool(settings.ioMemory, size, size, settings.poolAttributes | SxMemPool_FixedBlocks,
                                  settings.ioMemoryAlignment);
    if (pool_ == SxInvalidPoolId) return SX_Fail;
    memory_ = MemoryMgr::GetBlock(pool_);
    blocks_ = static_cast<SxIOBlock*>(MemoryMgr::Malloc(GetPoolID(), sizeof(SxIOBlock) * count));
    if (!memory_ || !blocks_) {
        Term();
        return SX_Fail;
    }
    numBlocks_ = count;
    caching_ = settings.maxCacheRatio > 1.0f;
    for (uint32_t i = 0; i < count; ++i) {
        SxIOBlock* block = new (&blocks_[i]) SxIOBlock;
        block->data = static_cast<uint8_t*>(memory_) + size_t(i) * settings.granularity;
        // Counted once and then released, each new block takes the path of a returned empty block
        // and goes to the head, so the last block ends up first on the list.
        ReleaseBlock((++block->refCount, block));
    }
    return SX_Success;
}

void CSxIOMemMgr::Term() {
    if (blocks_) MemoryMgr::Free(GetPoolID(), blocks_);
    if (pool_ != SxInvalidPoolId) MemoryMgr::DestroyPool(pool_);
    *this = CSxIOMemMgr();
}

SxIOBlock* CSxIOMemMgr::GetBlock() {
    SxIOBlock* block = freeHead_;
    if (!block) return nullptr;
    freeHead_ = block->next;
    if (!freeHead_) freeTail_ = nullptr;
    block->next = nullptr;
    block->refCount = 1;
    block->fileID = SX_INVALID_FILE_ID;
    return block;
}

SxIOBlock* CSxIOMemMgr::FindCached(uint32_t fileID, int64_t position, uint32_t size) {
    if (!caching_ || fileID == SX_INVALID_FILE_ID) return nullptr;
    for (uint32_t i = 0; i < numBlocks_; ++i) {
        SxIOBlock* block = &blocks_[i];
        // A block still being read has no file ID, since GetBlock cleared it, so only finished
        // data can match.
        if (block->fileID != fileID || block->position != position || block->dataSize < size) continue;
        if (block->refCount == 0) {
            // Take it off the free list.
            SxIOBlock* previous = nullptr;
            // A count of 0 means the block is on the free list, so this walk reaches it before the
            // list ends.
            for (SxIOBlock* free = freeHead_; free != block; free = free->next) previous = free;
            (previous ? previous->next : freeHead_) = block->next;
            if (freeTail_ == block) freeTail_ = previous;
            block->next = nullptr;
        }
        ++block->refCount;
        return block;
    }
    return nullptr;
}

void CSxIOMemMgr::ReleaseBlock(SxIOBlock* block) {
    if (!block || block->refCount == 0 || --block->refCount > 0) return;
    if (block->fileID != SX_INVALID_FILE_ID && freeTail_) {
        freeTail_->next = block;
        block->next = nullptr;
        freeTail_ = block;
        return;
    }
    block->next = freeHead_;
    freeHead_ = block;
    if (!freeTail_) freeTail_ = block;
}

}  // namespace SX::StreamMgr
