/*
 * Wraps mmap, mprotect, munmap and madvise so pools can hold address space with no memory behind
 * it. ReserveMemory maps inaccessible, unreserved pages. CommitMemory opens page-rounded parts of
 * them for reading and writing. DecommitMemory maps fresh inaccessible pages over a part, and
 * ReleaseMemory unmaps. Commit, decommit and the large-page hint round their ranges out to whole
 * pages.
 */
#include "platform/os/VirtualMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace platform {
namespace {

// Widens [address, address + size) to whole pages.
void PageSpan(void* address, size_t size, void** start, size_t* length) {
    // Masking with ~(page - 1) rounds down because page sizes are powers of two. With 4096-byte
    // pages, address 0x1010 and size 0x1000 give start 0x1000 and end (0x2010 + 0xFFF) rounded
    // down, which is 0x3000, so length is 0x2000.
    const uintptr_t page = PageSize();
    uintptr_t first = reinterpret_cast<uintptr_t>(address) & ~(page - 1);
    uintptr_t last = (reinterpret_cast<uintptr_t>(address) + size + page - 1) & ~(page - 1);
    *start = reinterpret_cast<void*>(first);
    *length = last - first;
}

}  // namespace

size_t PageSize() {
    // The size is read from sysconf once, and later calls return the cached value.
    static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

void* ReserveMemory(size_t size) {
    if (size == 0) return nullptr;
    // PROT_NONE with MAP_NORESERVE takes address space only. A zero size returns nullptr before
    // mmap is called.
    void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

bool CommitMemory(void* address, size_t size) {
    if (!address || size == 0) return false;
    void* start;
    size_t length;
    PageSpan(address, size, &start, &length);
    return mprotect(start, length, PROT_READ | PROT_WRITE) == 0;
}

bool DecommitMemory(void* address, size_t size) {
    if (!address || size == 0) return false;
    void* start;
    size_t length;
    PageSpan(address, size, &start, &length);
    // Fresh anonymous pages replace the old ones, so their contents go back to the system.
    void* p = mmap(start, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
    return p != MAP_FAILED;
}

bool ReleaseMemory(void* address, size_t size) {
    if (!address || size == 0) return false;
    // The range is not page-rounded: address goes to munmap as given, so it must be page-aligned,
    // as ReserveMemory's result is.
    return munmap(address, size) == 0;
}

void AdviseLargePages(void* address, size_t size) {
    if (!address || size == 0) return;
#ifdef MADV_HUGEPAGE
    void* start;
    size_t length;
    PageSpan(address, size, &start, &length);
    // The result of madvise is ignored. Where MADV_HUGEPAGE is not defined, the whole hint
    // compiles away.
    madvise(start, length, MADV_HUGEPAGE);
#endif
}

}  // namespace platform
