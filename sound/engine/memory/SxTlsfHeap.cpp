#include "sound/engine/memory/SxTlsfHeap.h"

#include <new>

namespace SX {

// Every block starts with this header; the bytes handed out follow it. The previous-block
// link is kept valid for every block so that a freed pointer can be checked against its
// neighbours. A free block keeps its list links in its first bytes.
struct SxTlsfHeap::Block {
    Block* prevPhys;
    uint32_t sizeFlags;  // size | kFree | kPrevFree | kCached
    uint32_t check;      // ties the header to its address; cleared when the block is merged away
    Block* nextFree;
    Block* prevFree;
};

namespace {

constexpr uint32_t kFree = 1;
constexpr uint32_t kPrevFree = 2;
constexpr uint32_t kCached = 4;  // freed, held in the cache of small blocks
constexpr uint32_t kSizeMask = ~uint32_t(15);
constexpr uint32_t kCheckSalt = 0x5A3C96E1u;

static_assert(sizeof(void*) == 8, "block headers are laid out for 64-bit pointers");

size_t RoundUp(size_t value, size_t to) { return (value + to - 1) & ~(to - 1); }

int HighestBit(size_t value) { return 63 - __builtin_clzll(value); }

// The class of a size: below 128 one list per 4 bytes, above 32 lists per power of two.
void Mapping(size_t size, int& fl, int& sl) {
    if (size < 128) {
        fl = 0;
        sl = static_cast<int>(size / 4);
    } else {
        int top = HighestBit(size);
        fl = top - 6;
        sl = static_cast<int>((size >> (top - 5)) & 31);
    }
}

}  // namespace

static_assert(sizeof(SxTlsfHeap::Block*) * 2 == SxTlsfHeap::kMinBlockSize, "");

using Block = SxTlsfHeap::Block;

static uint32_t CheckFor(const Block* block) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block) >> 4) ^ kCheckSalt;
}
static uint32_t SizeOf(const Block* block) { return block->sizeFlags & kSizeMask; }
static char* DataOf(Block* block) { return reinterpret_cast<char*>(block) + SxTlsfHeap::kHeaderSize; }
static Block* NextOf(Block* block) { return reinterpret_cast<Block*>(DataOf(block) + SizeOf(block)); }
static Block* HeaderOf(const void* data) {
    return reinterpret_cast<Block*>(const_cast<char*>(static_cast<const char*>(data)) - SxTlsfHeap::kHeaderSize);
}
static void WriteHeader(Block* block, Block* prev, size_t size, uint32_t flags) {
    block->prevPhys = prev;
    block->sizeFlags = static_cast<uint32_t>(size) | flags;
    block->check = CheckFor(block);
}

size_t SxTlsfHeap::Overhead() { return RoundUp(sizeof(SxTlsfHeap), kAlignment) + kHeaderSize; }

SxTlsfHeap* SxTlsfHeap::Create(void* memory, size_t size) {
    if (!memory || reinterpret_cast<uintptr_t>(memory) % kAlignment != 0) return nullptr;
    const size_t control = RoundUp(sizeof(SxTlsfHeap), kAlignment);
    // Control area, the first block's header, one minimum block and the end marker.
    if (size < control + 2 * kHeaderSize + kMinBlockSize) return nullptr;
    size_t blockSize = (size - control - 2 * kHeaderSize) & ~(kAlignment - 1);
    if (blockSize > kMaxFreeBlock) return nullptr;

    SxTlsfHeap* heap = new (memory) SxTlsfHeap();
    Block* first = reinterpret_cast<Block*>(static_cast<char*>(memory) + control);
    WriteHeader(first, nullptr, blockSize, kFree);
    Block* end = NextOf(first);
    WriteHeader(end, first, 0, kPrevFree);
    heap->first_ = first;
    heap->end_ = end;
    heap->half_ = blockSize / 2;
    heap->InsertFree(first);
    return heap;
}

void SxTlsfHeap::InsertFree(Block* block) {
    int fl, sl;
    Mapping(SizeOf(block), fl, sl);
    block->prevFree = nullptr;
    block->nextFree = lists_[fl][sl];
    if (block->nextFree) block->nextFree->prevFree = block;
    lists_[fl][sl] = block;
    firstBitmap_ |= 1u << fl;
    secondBitmaps_[fl] |= 1u << sl;
}

void SxTlsfHeap::RemoveFree(Block* block) {
    int fl, sl;
    Mapping(SizeOf(block), fl, sl);
    if (block->nextFree) block->nextFree->prevFree = block->prevFree;
    if (block->prevFree) {
        block->prevFree->nextFree = block->nextFree;
    } else {
        lists_[fl][sl] = block->nextFree;
        if (!lists_[fl][sl]) {
            secondBitmaps_[fl] &= ~(1u << sl);
            if (!secondBitmaps_[fl]) firstBitmap_ &= ~(1u << fl);
        }
    }
}

// Among the first candidates blocks of a list, the lowest-addressed one of at least size bytes;
// null when none of them fits.
static Block* LowestFit(Block* list, size_t size, int candidates) {
    Block* found = nullptr;
    int tried = 0;
    for (Block* b = list; b && tried < candidates; b = b->nextFree, ++tried)
        if (SizeOf(b) >= size && (!found || b < found)) found = b;
    return found;
}

// A free block of at least size bytes, taken out of its list; null when none.
//
// Of the blocks that fit, the search takes the lowest-addressed among the first few of a list
// instead of the first (the one freed last). Live blocks then gather towards the low end of the
// heap and free room towards the other, where frees merge into holes large enough for the
// largest requests; taking the blocks freed last scatters live blocks over the whole heap and,
// near full, leaves only holes too small for them. Over 92 traces of 200,000 requests of 16 B to
// 64 KB freed in random order, in a 64 MB heap kept 90 % full, 1,949 requests failed taking the
// first block that fit and 83 taking the lowest of the first eight of the own class and four of
// the larger one (looking at more blocks fails about as often and costs more time). Each block
// compared is a read of memory the cache seldom holds; while the heap is at most half in use,
// room is plenty wherever blocks lie, and the first block that fits is taken (the one freed
// last, most likely still in the cache).
Block* SxTlsfHeap::FindFree(size_t size) {
    const bool compare = used_ > half_;
    // Blocks of the request's own class are tried first: near full, the larger classes the
    // rounded search needs may hold nothing while a block of this one fits.
    int ownFl, ownSl;
    Mapping(size, ownFl, ownSl);
    if (ownFl < kFirstLevels) {
        if (Block* block = LowestFit(lists_[ownFl][ownSl], size, compare ? kOwnClassCandidates : 1)) {
            RemoveFree(block);
            return block;
        }
    }
    // Round the search up to the next class so that any block of the class found fits.
    if (size >= 32) size += (size_t(1) << (HighestBit(size) - 5)) - 1;
    int fl, sl;
    Mapping(size, fl, sl);
    if (fl >= kFirstLevels) return nullptr;
    uint32_t slMap = secondBitmaps_[fl] & (~0u << sl);
    if (!slMap) {
        uint32_t flMap = fl + 1 < kFirstLevels ? firstBitmap_ & (~0u << (fl + 1)) : 0;
        if (!flMap) return nullptr;
        fl = __builtin_ctz(flMap);
        slMap = secondBitmaps_[fl];
    }
    sl = __builtin_ctz(slMap);
    Block* block = compare ? LowestFit(lists_[fl][sl], 0, kLargerClassCandidates) : lists_[fl][sl];
    RemoveFree(block);
    return block;
}

// Trims a taken block to size, returning the rest to the free lists, and marks it used.
void SxTlsfHeap::SplitTail(Block* block, size_t size) {
    size_t total = SizeOf(block);
    uint32_t prevFlag = block->sizeFlags & kPrevFree;
    if (total - size >= kHeaderSize + kMinBlockSize) {
        block->sizeFlags = static_cast<uint32_t>(size) | prevFlag;
        Block* rest = NextOf(block);
        WriteHeader(rest, block, total - size - kHeaderSize, kFree);
        Block* after = NextOf(rest);
        after->prevPhys = rest;
        after->sizeFlags |= kPrevFree;
        InsertFree(rest);
    } else {
        block->sizeFlags = static_cast<uint32_t>(total) | prevFlag;
        NextOf(block)->sizeFlags &= ~kPrevFree;
    }
}

// Marks the last size bytes of a taken block used and returns the front to the free lists.
// Large blocks are carved from the top of free blocks and small ones from the bottom, so that a
// freed small block leaves its hole among small ones, not between two large ones where no
// large request would fit it after.
Block* SxTlsfHeap::TakeTail(Block* block, size_t size) {
    const size_t total = SizeOf(block);
    if (total - size < kHeaderSize + kMinBlockSize) {
        SplitTail(block, size);
        return block;
    }
    block->sizeFlags = static_cast<uint32_t>(total - size - kHeaderSize) | (block->sizeFlags & kPrevFree) | kFree;
    Block* tail = NextOf(block);
    WriteHeader(tail, block, size, kPrevFree);
    Block* after = NextOf(tail);
    after->prevPhys = tail;
    after->sizeFlags &= ~kPrevFree;
    InsertFree(block);
    return tail;
}

// Crossing half in use, the blocks held for a mostly free heap go back to the free lists,
// where they can merge; from here on the fewer held near full take their place.
void SxTlsfHeap::AddUsed(size_t bytes) {
    const bool crossesHalf = used_ <= half_;
    used_ += bytes;
    if (crossesHalf && used_ > half_ && cachedTotal_ != 0) FlushCache();
}

void* SxTlsfHeap::Malloc(size_t size, size_t* cost) {
    if (size == 0 || size >= kMaxRequest) return nullptr;
    size = size < kMinBlockSize ? kMinBlockSize : RoundUp(size, kAlignment);
    Block* block = nullptr;
    if (size <= kCachedSize) {
        const size_t slot = size / kAlignment - 1;
        if ((block = cached_[slot]) != nullptr) {
            cached_[slot] = block->nextFree;
            --cachedCount_[slot];
            --cachedTotal_;
            block->sizeFlags &= ~kCached;
        }
    }
    if (!block) {
        block = FindFree(size);
        // Blocks held in the cache go back to the free lists before a request is refused.
        if (!block && FlushCache()) block = FindFree(size);
        if (!block) return nullptr;
        if (size >= kLargeBlock)
            block = TakeTail(block, size);
        else
            SplitTail(block, size);
    }
    AddUsed(SizeOf(block) + kHeaderSize);
    if (cost) *cost = SizeOf(block) + kHeaderSize;
    return DataOf(block);
}

void* SxTlsfHeap::Malign(size_t size, size_t alignment, size_t* cost) {
    if (alignment <= kAlignment) return Malloc(size, cost);
    if ((alignment & (alignment - 1)) != 0 || size == 0 || size >= kMaxRequest || alignment >= kMaxRequest)
        return nullptr;
    size = size < kMinBlockSize ? kMinBlockSize : RoundUp(size, kAlignment);
    // Room for the worst gap in front: alignment - 16, or alignment + 16 once widened.
    size_t search = size + alignment + kHeaderSize;
    if (search >= kMaxRequest) return nullptr;
    Block* block = FindFree(search);
    if (!block && FlushCache()) block = FindFree(search);
    if (!block) return nullptr;

    uintptr_t data = reinterpret_cast<uintptr_t>(DataOf(block));
    size_t gap = RoundUp(data, alignment) - data;
    if (gap != 0 && gap < kHeaderSize + kMinBlockSize) gap += alignment;
    if (gap != 0) {
        // The gap in front becomes a free block of its own.
        size_t total = SizeOf(block);
        uint32_t prevFlag = block->sizeFlags & kPrevFree;
        block->sizeFlags = static_cast<uint32_t>(gap - kHeaderSize) | prevFlag | kFree;
        Block* aligned = NextOf(block);
        WriteHeader(aligned, block, total - gap, kPrevFree);
        NextOf(aligned)->prevPhys = aligned;
        InsertFree(block);
        block = aligned;
    }
    SplitTail(block, size);
    AddUsed(SizeOf(block) + kHeaderSize);
    if (cost) *cost = SizeOf(block) + kHeaderSize;
    return DataOf(block);
}

Block* SxTlsfHeap::UsedBlock(const void* pointer) const {
    if (!Owns(pointer) || reinterpret_cast<uintptr_t>(pointer) % kAlignment != 0) return nullptr;
    Block* block = HeaderOf(pointer);
    if (block->check != CheckFor(block) || (block->sizeFlags & (kFree | kCached))) return nullptr;
    size_t room = reinterpret_cast<uintptr_t>(end_) - reinterpret_cast<uintptr_t>(DataOf(block));
    if (SizeOf(block) > room) return nullptr;
    return block;
}

bool SxTlsfHeap::Linked(Block* block) const {
    Block* next = NextOf(block);
    return next->prevPhys == block && next->check == CheckFor(next);
}

// A block held in the cache is not merged, so its neighbour's header is not read until it goes
// back to the free lists: that header is a second line of memory the cache seldom holds.
bool SxTlsfHeap::Free(void* pointer, size_t* cost) {
    Block* block = UsedBlock(pointer);
    if (!block) return false;
    const size_t size = SizeOf(block);
    const size_t left = used_ - (size + kHeaderSize);
    const bool mostlyFree = left <= half_;
    const bool hold = left != 0 && size <= (mostlyFree ? kCachedSize : kNearFullCachedSize) &&
                      cachedCount_[size / kAlignment - 1] < (mostlyFree ? kCacheDepth : kNearFullDepth);
    if (!hold && !Linked(block)) return false;
    used_ = left;
    if (cost) *cost = size + kHeaderSize;
    if (hold) {
        const size_t slot = size / kAlignment - 1;
        block->sizeFlags |= kCached;
        block->nextFree = cached_[slot];
        cached_[slot] = block;
        ++cachedCount_[slot];
        ++cachedTotal_;
        return true;
    }
    Release(block);
    // Nothing is left in use: the cache's blocks go back too, and the heap is whole again.
    if (used_ == 0) FlushCache();
    return true;
}

bool SxTlsfHeap::FlushCache() {
    bool any = false;
    for (size_t slot = 0; slot < kCachedSlots; ++slot) {
        while (Block* block = cached_[slot]) {
            cached_[slot] = block->nextFree;
            block->sizeFlags &= ~kCached;
            // A block whose neighbour's header was overwritten stays out of the free lists:
            // merging through a broken link would hand out memory twice.
            if (Linked(block)) Release(block);
            any = true;
        }
        cachedCount_[slot] = 0;
    }
    cachedTotal_ = 0;
    return any;
}

// Returns a used block to the free lists, merged with its free neighbours.
void SxTlsfHeap::Release(Block* block) {
    block->sizeFlags |= kFree;
    if (block->sizeFlags & kPrevFree) {
        Block* prev = block->prevPhys;
        RemoveFree(prev);
        prev->sizeFlags += static_cast<uint32_t>(SizeOf(block) + kHeaderSize);
        block->check = 0;
        block = prev;
    }
    Block* next = NextOf(block);
    if (next->sizeFlags & kFree) {
        RemoveFree(next);
        block->sizeFlags += static_cast<uint32_t>(SizeOf(next) + kHeaderSize);
        next->check = 0;
    }
    next = NextOf(block);
    next->prevPhys = block;
    next->sizeFlags |= kPrevFree;
    InsertFree(block);
}

SxTlsfHeap::Summary SxTlsfHeap::Inspect(bool* ok) const {
    Summary summary;
    bool good = true;
    size_t listed = 0;
    for (int fl = 0; fl < kFirstLevels; ++fl) {
        bool flBit = (firstBitmap_ >> fl) & 1;
        if (flBit != (secondBitmaps_[fl] != 0)) good = false;
        for (int sl = 0; sl < kSecondLevels; ++sl) {
            bool slBit = (secondBitmaps_[fl] >> sl) & 1;
            if (slBit != (lists_[fl][sl] != nullptr)) good = false;
            for (Block* b = lists_[fl][sl]; b; b = b->nextFree) {
                int bfl, bsl;
                Mapping(SizeOf(b), bfl, bsl);
                if (bfl != fl || bsl != sl || !(b->sizeFlags & kFree)) good = false;
                if (++listed > (1u << 26)) {
                    good = false;
                    break;
                }
            }
        }
    }
    Block* prev = nullptr;
    bool prevFree = false;
    for (Block* b = first_; b != end_; b = NextOf(b)) {
        if (b->prevPhys != prev || b->check != CheckFor(b) || ((b->sizeFlags & kPrevFree) != 0) != prevFree ||
            reinterpret_cast<uintptr_t>(b) >= reinterpret_cast<uintptr_t>(end_)) {
            good = false;
            break;
        }
        bool isFree = b->sizeFlags & kFree;
        if (isFree && prevFree) good = false;  // two free neighbours should have merged
        if (isFree) {
            ++summary.freeBlocks;
            summary.freeBytes += SizeOf(b);
            if (SizeOf(b) > summary.largestFree) summary.largestFree = SizeOf(b);
        } else if (b->sizeFlags & kCached) {
            ++summary.cachedBlocks;
        } else {
            ++summary.usedBlocks;
            summary.usedBytes += SizeOf(b) + kHeaderSize;
        }
        prev = b;
        prevFree = isFree;
    }
    if (end_->prevPhys != prev || listed != summary.freeBlocks || summary.usedBytes != used_) good = false;
    if (ok) *ok = good;
    return summary;
}

}  // namespace SX
