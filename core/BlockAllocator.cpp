/*
 * Implements the block allocator's two modes. Heap mode takes each block from malloc. Guard-page
 * mode reserves pages and commits all but the last, so the block ends where an inaccessible page
 * begins. Allocate fills a record, commits its memory and then appends it. Free marks the matching
 * live record dead and releases its memory. The destructor releases whatever is still live, then
 * every reservation.
 */
#include "core/BlockAllocator.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/Logger.h"
#include "platform/os/VirtualMemory.h"

namespace SD {
namespace {

// Logs the address and traps without returning, so a bad free stops at the call that made it.
[[noreturn]] void Stop(const char* why, const void* block) {
    SD_WARNING(Debug::kLogError, "%s: %p", why, block);
    __builtin_trap();
}

}  // namespace

// A function-local static, so the seam is built on first use.
platform::Seam<BlockAllocator>& GlobalBlockAllocator() {
    static platform::Seam<BlockAllocator> seam{"SD::BlockAllocator"};
    return seam;
}

BlockAllocator::BlockAllocator(Mode mode, uint32_t blockSize) : mode_(mode), blockSize_(blockSize) {}

BlockAllocator::~BlockAllocator() {
    for (Record& record : records_) {
        if (record.live) Release(record);
        if (record.reservation)
            platform::ReleaseMemory(record.reservation, size_t(record.pageCount) * platform::PageSize());
    }
}

void* BlockAllocator::Allocate(uintptr_t tag) {
    Record record;
    record.id = RecordCount() + 1;
    record.size = blockSize_;
    record.tag = tag;
    record.mode = mode_;
    record.live = true;
    if (!Commit(record)) return nullptr;
    records_.push_back(record);
    return record.block;
}

void BlockAllocator::Free(void* block) {
    if (!block) return;
    for (Record& record : records_) {
        if (record.block != block) continue;
        // A block freed before may have been handed out again at the same address.
        if (!record.live) continue;
        record.live = false;
        Release(record);
        return;
    }
    Stop("Freeing a block that is not live", block);
}

bool BlockAllocator::Commit(Record& record) {
    if (record.mode == Mode::Heap) {
        // A zero size still asks malloc for one byte, so a null result here only ever means out of
        // memory.
        record.block = std::malloc(record.size == 0 ? 1 : record.size);
        if (!record.block) SD_WARNING(Debug::kLogError, "Out of memory for a block of %u bytes", record.size);
        return record.block != nullptr;
    }
    const size_t page = platform::PageSize();
    // With 4096-byte pages and a 116-byte block: (115 / 4096) + 2 = 2 pages, 8192 bytes reserved,
    // the first 4096 committed, and the block placed at base + 3980 so it ends at base + 4096.
    record.pageCount = record.size == 0 ? 1 : uint32_t((record.size - 1) / page + 2);
    const size_t total = size_t(record.pageCount) * page;
    void* base = platform::ReserveMemory(total);
    if (!base || (record.pageCount > 1 && !platform::CommitMemory(base, total - page))) {
        SD_WARNING(Debug::kLogError, "Could not map a guarded block of %u bytes: %s", record.size,
                   std::strerror(errno));
        if (base) platform::ReleaseMemory(base, total);
        record.pageCount = 0;
        return false;
    }
    record.reservation = base;
    record.block = static_cast<char*>(base) + total - record.size - page;
    return true;
}

void BlockAllocator::Release(Record& record) {
    if (record.mode == Mode::Heap) {
        std::free(record.block);
        return;
    }
    const size_t page = platform::PageSize();
    // Only the committed pages lose their memory; the reservation stays mapped without access
    // until the destructor frees it, so later touches of a freed block fault.
    if (record.pageCount > 1 && !platform::DecommitMemory(record.reservation, size_t(record.pageCount - 1) * page))
        Stop("Could not decommit a guarded block", record.block);
}

}  // namespace SD
