#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/memory/SxTlsfHeap.h"

namespace {

using namespace SX;

class MemoryPools : public ::testing::Test {
protected:
    void SetUp() override {
        SxMemoryMgrSettings settings;
        settings.maxPools = 4;
        ASSERT_EQ(MemoryMgr::Init(&settings), SX_Success);
    }
    void TearDown() override { MemoryMgr::Term(); }

    static uint32_t Used(SxMemPoolId pool) {
        SxPoolStats stats;
        EXPECT_EQ(MemoryMgr::GetPoolStats(pool, stats), SX_Success);
        return stats.usedBytes;
    }
    static uint32_t Reserved(SxMemPoolId pool) {
        SxPoolMemInfo info;
        MemoryMgr::GetPoolMemoryUsed(pool, info);
        return info.reservedBytes;
    }
};

TEST_F(MemoryPools, InitOnlyOnceAndNeedsSettings) {
    SxMemoryMgrSettings settings{4};
    EXPECT_EQ(MemoryMgr::Init(&settings), SX_Fail);
    MemoryMgr::Term();
    EXPECT_FALSE(MemoryMgr::IsInitialized());
    EXPECT_EQ(MemoryMgr::Init(nullptr), SX_Fail);
    EXPECT_EQ(MemoryMgr::Init(&settings), SX_Success);
    EXPECT_EQ(MemoryMgr::GetMaxPools(), 4u);
}

TEST_F(MemoryPools, CreatePoolRefusesWhatItCannotUse) {
    alignas(16) static char caller[64 * 1024];
    struct Case {
        const char* what;
        void* memory;
        uint32_t size, blockSize, attributes;
        bool ok;
    } cases[] = {
        {"source 3", nullptr, 65536, 16, 3, false},
        {"caller memory missing", nullptr, 65536, 16, SxMemPool_CallerMemory, false},
        {"block size 0", nullptr, 65536, 0, SxMemPool_Heap, false},
        {"heap smaller than its own overhead", nullptr, 1000, 64, SxMemPool_Heap, false},
        {"fixed block cannot hold a link", nullptr, 1024, 4, SxMemPool_Heap | SxMemPool_FixedBlocks, false},
        {"caller memory", caller, sizeof caller, 16, SxMemPool_CallerMemory, true},
        {"C heap", nullptr, 65536, 16, SxMemPool_Heap, true},
        {"virtual memory", nullptr, 65536, 16, SxMemPool_VirtualMemory, true},
    };
    for (const Case& c : cases) {
        SxMemPoolId id = MemoryMgr::CreatePool(c.memory, c.size, c.blockSize, c.attributes);
        EXPECT_EQ(id >= 0, c.ok) << c.what;
        if (id >= 0) {
            void* p = MemoryMgr::Malloc(id, 100);
            EXPECT_NE(p, nullptr) << c.what;
            std::memset(p, 0xAB, 100);
            EXPECT_EQ(MemoryMgr::Free(id, p), SX_Success);
            EXPECT_EQ(MemoryMgr::DestroyPool(id), SX_Success);
        }
    }
    EXPECT_EQ(MemoryMgr::GetNumPools(), 0u);
}

TEST_F(MemoryPools, FixedPoolReservesWholeBlocksOnly) {
    SxMemPoolId id = MemoryMgr::CreatePool(nullptr, 1000, 64, SxMemPool_Heap | SxMemPool_FixedBlocks);
    ASSERT_GE(id, 0);
    EXPECT_EQ(Reserved(id), 960u);
    EXPECT_EQ(MemoryMgr::GetBlockSize(id), 64u);
    EXPECT_EQ(MemoryMgr::GetPoolAttributes(id), uint32_t(SxMemPool_Heap | SxMemPool_FixedBlocks));
}

TEST_F(MemoryPools, TableFillsAndIdsAreChecked) {
    std::vector<SxMemPoolId> ids;
    for (int i = 0; i < 4; ++i) ids.push_back(MemoryMgr::CreatePool(nullptr, 65536, 16, SxMemPool_Heap));
    EXPECT_EQ(ids, (std::vector<SxMemPoolId>{0, 1, 2, 3}));
    EXPECT_EQ(MemoryMgr::CreatePool(nullptr, 65536, 16, SxMemPool_Heap), -1);
    EXPECT_EQ(MemoryMgr::DestroyPool(1), SX_Success);
    EXPECT_EQ(MemoryMgr::CheckPoolId(1), SX_InvalidID);
    EXPECT_EQ(MemoryMgr::CreatePool(nullptr, 65536, 16, SxMemPool_Heap), 1);  // first free slot

    for (SxMemPoolId bad : {-1, 4, 1000}) {
        EXPECT_EQ(MemoryMgr::CheckPoolId(bad), SX_InvalidID);
        EXPECT_EQ(MemoryMgr::DestroyPool(bad), SX_InvalidID);
        EXPECT_EQ(MemoryMgr::Malloc(bad, 16), nullptr);
        EXPECT_EQ(MemoryMgr::Free(bad, ids.data()), SX_InvalidID);
        EXPECT_EQ(MemoryMgr::GetBlock(bad), nullptr);
        EXPECT_EQ(MemoryMgr::ReleaseBlock(bad, ids.data()), SX_InvalidID);
    }
    SxPoolStats stats;
    EXPECT_EQ(MemoryMgr::GetPoolStats(4, stats), SX_Fail);
}

TEST_F(MemoryPools, AccountingOfSmallAndEmptyRequests) {
    SxMemPoolId id = MemoryMgr::CreatePool(nullptr, 65536, 16, SxMemPool_Heap);
    EXPECT_EQ(Reserved(id), 65536u - SxTlsfHeap::Overhead());
    EXPECT_EQ(MemoryMgr::Malloc(id, 0), nullptr);
    EXPECT_EQ(Used(id), 0u);
    EXPECT_EQ(MemoryMgr::Free(id, nullptr), SX_Success);
    void* p = MemoryMgr::Malloc(id, 1);
    EXPECT_EQ(Used(id), SxTlsfHeap::kMinBlockSize + SxTlsfHeap::kHeaderSize);
    EXPECT_EQ(MemoryMgr::Free(id, p), SX_Success);
    EXPECT_EQ(Used(id), 0u);
    EXPECT_EQ(MemoryMgr::Malloc(id, SxTlsfHeap::kMaxRequest), nullptr);
    EXPECT_EQ(MemoryMgr::Malloc(id, 65536), nullptr);  // more than the pool holds
}

TEST_F(MemoryPools, DoubleForeignAndInteriorFreesAreRefused) {
    SxMemPoolId a = MemoryMgr::CreatePool(nullptr, 65536, 16, SxMemPool_Heap);
    SxMemPoolId b = MemoryMgr::CreatePool(nullptr, 65536, 16, SxMemPool_Heap);
    char* p = static_cast<char*>(MemoryMgr::Malloc(a, 200));
    char* q = static_cast<char*>(MemoryMgr::Malloc(a, 200));
    char* r = static_cast<char*>(MemoryMgr::Malloc(a, 200));
    std::memset(q, 0, 200);
    uint32_t used = Used(a);
    int local = 0;
    struct Case {
        const char* what;
        SxMemPoolId pool;
        void* pointer;
    } cases[] = {
        {"other pool", b, p}, {"interior", a, p + 16},    {"misaligned", a, p + 1},
        {"stack", a, &local}, {"zeroed data", a, q + 32},
    };
    for (const Case& c : cases) EXPECT_EQ(MemoryMgr::Free(c.pool, c.pointer), SX_Fail) << c.what;
    EXPECT_EQ(Used(a), used);
    EXPECT_EQ(MemoryMgr::Free(a, q), SX_Success);
    EXPECT_EQ(MemoryMgr::Free(a, q), SX_Fail);     // still free
    EXPECT_EQ(MemoryMgr::Free(a, p), SX_Success);  // merges with q
    EXPECT_EQ(MemoryMgr::Free(a, q), SX_Fail);     // merged away
    EXPECT_EQ(MemoryMgr::Free(a, r), SX_Success);
    EXPECT_EQ(Used(a), 0u);
}

TEST_F(MemoryPools, PoolAlignmentAndMalignGiveAlignedBlocks) {
    SxMemPoolId plain = MemoryMgr::CreatePool(nullptr, 1 << 20, 16, SxMemPool_Heap);
    SxMemPoolId aligned = MemoryMgr::CreatePool(nullptr, 1 << 20, 16, SxMemPool_Heap, 256);
    for (size_t size : {1u, 17u, 300u, 5000u}) {
        void* p = MemoryMgr::Malloc(aligned, size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 256, 0u) << size;
        for (uint32_t a : {32u, 64u, 4096u}) {
            void* q = MemoryMgr::Malign(plain, size, a);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % a, 0u) << size << " " << a;
            std::memset(q, 1, size);
            EXPECT_EQ(MemoryMgr::Free(plain, q), SX_Success);
        }
        EXPECT_EQ(MemoryMgr::Free(aligned, p), SX_Success);
    }
    EXPECT_EQ(MemoryMgr::Malign(plain, 64, 48), nullptr);  // not a power of two
    EXPECT_EQ(Used(plain), 0u);
    EXPECT_EQ(Used(aligned), 0u);
}

TEST_F(MemoryPools, FixedBlocksExhaustReuseAndRefuseBadReleases) {
    SxMemPoolId id = MemoryMgr::CreatePool(nullptr, 64 * 4, 64, SxMemPool_Heap | SxMemPool_FixedBlocks, 64);
    ASSERT_GE(id, 0);
    std::vector<char*> blocks;
    while (void* b = MemoryMgr::GetBlock(id)) blocks.push_back(static_cast<char*>(b));
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(Used(id), 256u);
    for (char* b : blocks) EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
    std::vector<char*> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, blocks);  // handed out in address order
    for (char* b : blocks) std::memset(b, 0xCD, 64);

    EXPECT_EQ(MemoryMgr::Malloc(id, 16), nullptr);  // not a heap
    EXPECT_EQ(MemoryMgr::ReleaseBlock(id, blocks[1] + 8), SX_Fail);
    EXPECT_EQ(MemoryMgr::ReleaseBlock(id, blocks[3] + 64), SX_Fail);
    EXPECT_EQ(MemoryMgr::ReleaseBlock(id, blocks[0] - 64), SX_Fail);
    EXPECT_EQ(MemoryMgr::ReleaseBlock(id, blocks[1]), SX_Success);
    EXPECT_EQ(MemoryMgr::ReleaseBlock(id, blocks[1]), SX_Fail);  // twice
    EXPECT_EQ(MemoryMgr::ReleaseBlock(id, blocks[2]), SX_Success);
    EXPECT_EQ(Used(id), 128u);
    // Released blocks queue at the tail: first released, first reused.
    EXPECT_EQ(MemoryMgr::GetBlock(id), blocks[1]);
    EXPECT_EQ(MemoryMgr::GetBlock(id), blocks[2]);
    EXPECT_EQ(MemoryMgr::GetBlock(id), nullptr);
}

// Requests of sound-engine sizes: mostly small records, some larger ones, a few stream buffers
// up to 64 KB.
size_t DrawRequest(std::mt19937& rng) {
    const uint32_t r = rng() % 1000;
    if (r < 850) return 16 + rng() % 497;
    if (r < 970) return 513 + rng() % 3584;
    return 4097 + rng() % (60 * 1024);
}

// A pool of 64 MB kept 90 % full, its blocks freed in random order. Every block is counted as
// used by the same bytes when it is freed as when it was handed out, a request fails only when
// no free block is as large, and once all is freed the pool is one free block again. When the
// heap took the block freed last among those that fit, this run failed 29 of its 100,000
// measured requests; taking the lowest-addressed, none.
TEST_F(MemoryPools, HighFillTraceFindsRoomAndCountsExactly) {
    constexpr uint32_t kSize = 64u << 20;
    SxMemPoolId pool = MemoryMgr::CreatePool(nullptr, kSize, 16, SxMemPool_VirtualMemory);
    ASSERT_GE(pool, 0);
    const size_t emptyLargest = MemoryMgr::GetLargestFreeBlock(pool);
    struct Live {
        char* pointer;
        size_t size, cost;
    };
    std::vector<Live> live;
    std::mt19937 rng(20261211);
    size_t requested = 0, measured = 0, failures = 0;
    const size_t target = kSize / 10 * 9;
    constexpr int kSteps = 400000, kWarm = 200000;
    for (int step = 0; step < kSteps; ++step) {
        const uint32_t before = Used(pool);
        if (requested > target) {
            const size_t i = rng() % live.size();
            ASSERT_EQ(static_cast<uint8_t>(live[i].pointer[live[i].size - 1]), live[i].size & 0xFF);
            ASSERT_EQ(MemoryMgr::Free(pool, live[i].pointer), SX_Success);
            ASSERT_EQ(before - Used(pool), live[i].cost);
            requested -= live[i].size;
            live[i] = live.back();
            live.pop_back();
            continue;
        }
        const size_t size = DrawRequest(rng);
        measured += step >= kWarm;
        char* p = static_cast<char*>(MemoryMgr::Malloc(pool, size));
        if (!p) {
            failures += step >= kWarm;
            ASSERT_LT(MemoryMgr::GetLargestFreeBlock(pool), size);
            continue;
        }
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        const size_t cost = Used(pool) - before;
        ASSERT_GE(cost, size + SxTlsfHeap::kHeaderSize);
        ASSERT_LT(cost, size + SxTlsfHeap::kHeaderSize + 48);
        p[0] = 1;
        p[size - 1] = static_cast<char>(size & 0xFF);
        live.push_back({p, size, cost});
        requested += size;
    }
    EXPECT_GT(measured, 90000u);
    EXPECT_LT(failures, measured / 20000);
    for (const Live& l : live) ASSERT_EQ(MemoryMgr::Free(pool, l.pointer), SX_Success);
    EXPECT_EQ(Used(pool), 0u);
    EXPECT_EQ(MemoryMgr::GetLargestFreeBlock(pool), emptyLargest);
}

// The audio, bank and IO threads share pools: blocks taken and freed on four threads at once
// keep their contents, and the pool's counts and free blocks come back whole.
TEST_F(MemoryPools, ThreadsSharingAPoolKeepItWhole) {
    SxMemPoolId pool = MemoryMgr::CreatePool(nullptr, 4 << 20, 16, SxMemPool_Heap);
    ASSERT_GE(pool, 0);
    const size_t emptyLargest = MemoryMgr::GetLargestFreeBlock(pool);
    std::vector<int> damaged(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([pool, t, &damaged] {
            std::mt19937 rng(t);
            std::vector<std::pair<uint8_t*, size_t>> live;
            for (int step = 0; step < 20000; ++step) {
                if (!live.empty() && (live.size() > 200 || rng() % 2)) {
                    const size_t i = rng() % live.size();
                    auto [p, size] = live[i];
                    for (size_t k = 0; k < size; k += 7) damaged[t] += p[k] != uint8_t(t + size);
                    MemoryMgr::Free(pool, p);
                    live[i] = live.back();
                    live.pop_back();
                } else if (step % 100 == 0) {
                    SxPoolStats stats;
                    MemoryMgr::GetPoolStats(pool, stats);
                    damaged[t] += stats.usedBytes > stats.reservedBytes;
                } else {
                    const size_t size = DrawRequest(rng) / 4 + 1;
                    if (auto* p = static_cast<uint8_t*>(MemoryMgr::Malloc(pool, size))) {
                        std::memset(p, uint8_t(t + size), size);
                        live.push_back({p, size});
                    }
                }
            }
            for (auto& [p, size] : live) MemoryMgr::Free(pool, p);
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(damaged, std::vector<int>(4, 0));
    EXPECT_EQ(Used(pool), 0u);
    EXPECT_EQ(MemoryMgr::GetLargestFreeBlock(pool), emptyLargest);
}

// A heap of the given size over a 16-byte aligned buffer of its own.
struct OwnedHeap {
    explicit OwnedHeap(size_t size)
        : memory(size + 16),
          base(reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(memory.data()) + 15) & ~uintptr_t(15))),
          heap(SxTlsfHeap::Create(base, size)) {}
    std::vector<char> memory;
    char* base;
    SxTlsfHeap* heap;
};

// The heap against a shadow model of its live blocks.
TEST(TlsfHeap, RandomTraceKeepsBlocksApartAlignedAndAccounted) {
    constexpr size_t kSize = 4 << 20;
    OwnedHeap owned(kSize);
    char* base = owned.base;
    SxTlsfHeap* heap = owned.heap;
    ASSERT_NE(heap, nullptr);
    bool ok = false;
    const SxTlsfHeap::Summary initial = heap->Inspect(&ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(initial.freeBlocks, 1u);

    struct Live {
        size_t size, cost;
        uint8_t fill;
    };
    std::map<char*, Live> live;
    size_t used = 0;
    std::mt19937 rng(1234);
    auto check = [&](char* p, const Live& l) {
        for (size_t i = 0; i < l.size; i += 1 + l.size / 8) ASSERT_EQ(static_cast<uint8_t>(p[i]), l.fill);
    };
    for (int step = 0; step < 20000; ++step) {
        bool allocate = live.empty() || rng() % 100 < 55;
        if (allocate) {
            size_t size = rng() % 10 == 0 ? 1 + rng() % 40000 : 1 + rng() % 600;
            size_t align = size_t(1) << (rng() % 9);  // 1 .. 256
            size_t cost = 0;
            bool aligned = align > 16 && rng() % 2;
            char* p = static_cast<char*>(aligned ? heap->Malign(size, align, &cost) : heap->Malloc(size, &cost));
            if (!p) continue;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % (aligned ? align : 16), 0u);
            ASSERT_GE(cost, size + SxTlsfHeap::kHeaderSize);
            auto next = live.lower_bound(p);
            if (next != live.end()) {
                ASSERT_LE(p + size, next->first) << "overlaps the next block";
            }
            if (next != live.begin()) {
                auto prev = std::prev(next);
                ASSERT_LE(prev->first + prev->second.size, p) << "overlaps the previous block";
            }
            ASSERT_TRUE(p >= base && p + size <= base + kSize);
            Live l{size, cost, static_cast<uint8_t>(rng())};
            std::memset(p, l.fill, size);
            live[p] = l;
            used += cost;
        } else {
            auto it = live.begin();
            std::advance(it, rng() % live.size());
            check(it->first, it->second);
            size_t cost = 0;
            ASSERT_TRUE(heap->Free(it->first, &cost));
            ASSERT_EQ(cost, it->second.cost);
            used -= cost;
            live.erase(it);
        }
        if (step % 1000 == 0) {
            SxTlsfHeap::Summary s = heap->Inspect(&ok);
            ASSERT_TRUE(ok) << step;
            ASSERT_EQ(s.usedBytes, used);
            ASSERT_EQ(s.usedBlocks, live.size());
        }
    }
    std::vector<char*> order;
    for (auto& [p, l] : live) order.push_back(p);
    std::shuffle(order.begin(), order.end(), rng);
    for (char* p : order) {
        check(p, live[p]);
        ASSERT_TRUE(heap->Free(p, nullptr));
    }
    SxTlsfHeap::Summary end = heap->Inspect(&ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(end.freeBlocks, 1u);
    EXPECT_EQ(end.largestFree, initial.largestFree);
    EXPECT_EQ(end.usedBytes, 0u);
}

TEST(TlsfHeap, AlignedRequestsAtEveryPowerOfTwo) {
    constexpr size_t kSize = 1 << 20;
    OwnedHeap owned(kSize);
    SxTlsfHeap* heap = owned.heap;
    std::vector<void*> blocks;
    for (size_t a = 32; a <= 65536; a *= 2) {
        for (size_t size : {size_t(1), size_t(16), a - 16, a + 16}) {
            void* p = heap->Malign(size, a, nullptr);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % a, 0u);
            blocks.push_back(p);
        }
    }
    bool ok = false;
    heap->Inspect(&ok);
    EXPECT_TRUE(ok);
    for (void* p : blocks) EXPECT_TRUE(heap->Free(p, nullptr));
    EXPECT_EQ(heap->Inspect(&ok).freeBlocks, 1u);
    EXPECT_TRUE(ok);
}

// Of the free blocks that fit, a request takes the lowest-addressed, not the one freed last:
// from its own class, from a larger class, and for a large request carved from a block's top;
// that once the heap is more than half in use. Below, it takes the one freed last.
TEST(TlsfHeap, RequestsTakeTheLowestAddressedBlockThatFitsOnceHalfIsUsed) {
    struct Case {
        const char* what;
        size_t freed, request;
        bool overHalf;
    } cases[] = {
        {"own class", 1000, 1000, true},
        {"larger class", 3000, 1000, true},
        {"large request", 40000, 5000, true},
        {"own class, the heap mostly free", 1000, 1000, false},
        {"large request, the heap mostly free", 40000, 5000, false},
    };
    for (const Case& c : cases) {
        OwnedHeap owned(1 << 20);
        SxTlsfHeap* heap = owned.heap;
        if (c.overHalf) {
            ASSERT_NE(heap->Malloc(600 << 10, nullptr), nullptr);
        }
        // Three blocks kept apart by live ones carved from the same end of the free block, freed
        // so that the lowest is not the one freed last.
        const size_t apart = c.freed >= SxTlsfHeap::kLargeBlock ? SxTlsfHeap::kLargeBlock : 16;
        std::vector<char*> blocks;
        for (int i = 0; i < 3; ++i) {
            blocks.push_back(static_cast<char*>(heap->Malloc(c.freed, nullptr)));
            ASSERT_NE(heap->Malloc(apart, nullptr), nullptr);
        }
        std::sort(blocks.begin(), blocks.end());
        for (int i : {0, 2, 1}) ASSERT_TRUE(heap->Free(blocks[i], nullptr));
        char* p = static_cast<char*>(heap->Malloc(c.request, nullptr));
        char* expected = c.overHalf ? blocks[0] : blocks[1];
        EXPECT_TRUE(p >= expected && p + c.request <= expected + c.freed) << c.what;
    }
}

// A heap of 16 MB kept 90 % full by requests of sound-engine sizes: mostly small records, some
// larger ones, a few stream buffers up to 64 KB, freed in random order. Small blocks carved from
// the same end of free blocks as large ones leave holes among them that no stream buffer fits
// (295 of 66,922 requests failed so). Large blocks are carved from the top of a free block and
// small ones from the bottom, so that holes gather with their own kind, and a request tries a
// few blocks of its own class before rounding up (203 of 66,225 fail); of the blocks that fit it
// takes the lowest-addressed among the first few of a list (146 of 65,457 fail). What still fails
// fails near full (under a tenth of the heap free), for want of one hole as large as the request:
// the heap holds only about 250 of the largest requests.
// A small block freed while the heap is mostly free is held for the next request of its size,
// unmerged: the same block comes back for it, and a block held twice is refused. Held blocks go
// back to the free lists when nothing is in use, except one whose neighbour's header was
// overwritten meanwhile (a write after free), which stays out rather than merge through a
// broken link; the walk then reports the heap damaged.
TEST(TlsfHeap, HeldSmallBlocksComeBackAndABrokenNeighbourKeepsOneOutOfTheFreeLists) {
    OwnedHeap owned(1 << 20);
    SxTlsfHeap* heap = owned.heap;
    void* a = heap->Malloc(64, nullptr);
    void* b = heap->Malloc(64, nullptr);
    void* c = heap->Malloc(64, nullptr);
    ASSERT_TRUE(a && b && c);
    ASSERT_TRUE(heap->Free(a, nullptr));
    EXPECT_FALSE(heap->Free(a, nullptr)) << "held once";
    EXPECT_EQ(heap->Inspect().cachedBlocks, 1u);
    EXPECT_EQ(heap->Malloc(64, nullptr), a);
    ASSERT_TRUE(heap->Free(a, nullptr));
    std::memset(static_cast<char*>(b) - SxTlsfHeap::kHeaderSize, 0, sizeof(void*));  // b's link back to a
    ASSERT_TRUE(heap->Free(c, nullptr));
    ASSERT_TRUE(heap->Free(b, nullptr));
    bool ok = true;
    const SxTlsfHeap::Summary summary = heap->Inspect(&ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(summary.cachedBlocks, 0u);
    EXPECT_NE(heap->Malloc(64, nullptr), a) << "the block left out is not handed out";
}

// More than half in use, the heap holds fewer freed blocks: of each size up to
// kNearFullCachedSize, the first kNearFullDepth freed come back for the next requests of that
// size, last freed first, and the rest go to the free lists; larger blocks are not held. Crossing
// half in use, by a plain or an aligned request, sends the blocks held while the heap was mostly
// free back to the free lists. Where the heap lies decides where an aligned request's gap falls
// and so whether a request takes a block a little larger than it asked (a size of its own, held
// apart): each case runs with the heap at each of the 16 offsets a 256-byte alignment leaves.
TEST(TlsfHeap, NearFullFewerSmallBlocksAreHeld) {
    struct Case {
        const char* what;
        size_t size;
        size_t held;               // of the blocks of the size asked for
        size_t crossingAlignment;  // 0: a plain request crosses half in use
    } cases[] = {
        {"smallest", 16, SxTlsfHeap::kNearFullDepth, 0},
        {"largest held", SxTlsfHeap::kNearFullCachedSize, SxTlsfHeap::kNearFullDepth, 0},
        {"held only while mostly free", SxTlsfHeap::kNearFullCachedSize + 16, 0, 0},
        {"crossed by an aligned request", 64, SxTlsfHeap::kNearFullDepth, 256},
    };
    constexpr size_t kHeapSize = 1 << 20, kSpan = 256;
    std::vector<char> memory(kHeapSize + 2 * kSpan);
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(memory.data()) + kSpan - 1) & ~uintptr_t(kSpan - 1);
    for (const Case& c : cases) {
        for (size_t offset = 0; offset < kSpan; offset += SxTlsfHeap::kAlignment) {
            const std::string what = std::string(c.what) + ", heap at +" + std::to_string(offset);
            SxTlsfHeap* heap = SxTlsfHeap::Create(reinterpret_cast<char*>(aligned + offset), kHeapSize);
            ASSERT_NE(heap, nullptr) << what;
            ASSERT_NE(heap->Malloc(64, nullptr), nullptr) << what << ": keeps the heap from emptying";
            void* early = heap->Malloc(c.size, nullptr);
            ASSERT_NE(early, nullptr);
            ASSERT_TRUE(heap->Free(early, nullptr));
            EXPECT_EQ(heap->Inspect().cachedBlocks, 1u) << what;
            void* crossing = c.crossingAlignment ? heap->Malign(600 << 10, c.crossingAlignment, nullptr)
                                                 : heap->Malloc(600 << 10, nullptr);
            ASSERT_NE(crossing, nullptr);
            EXPECT_EQ(heap->Inspect().cachedBlocks, 0u) << what << ": crossing half";
            // The blocks handed out and what each takes from the heap.
            std::vector<std::pair<void*, size_t>> blocks;
            std::map<size_t, size_t> ofCost;
            for (size_t i = 0; i < SxTlsfHeap::kNearFullDepth + 2; ++i) {
                size_t cost = 0;
                void* block = heap->Malloc(c.size, &cost);
                ASSERT_NE(block, nullptr);
                blocks.emplace_back(block, cost);
                ++ofCost[cost];
            }
            const size_t ownCost = c.size + SxTlsfHeap::kHeaderSize;
            ASSERT_GE(ofCost[ownCost], SxTlsfHeap::kNearFullDepth) << what << ": most take their own size";
            for (const auto& block : blocks) ASSERT_TRUE(heap->Free(block.first, nullptr));
            // A block a little larger than asked is held by its own size's rule.
            size_t held = c.held;
            for (const auto& [cost, count] : ofCost)
                if (cost != ownCost && cost - SxTlsfHeap::kHeaderSize <= SxTlsfHeap::kNearFullCachedSize)
                    held += std::min<size_t>(count, SxTlsfHeap::kNearFullDepth);
            bool ok = false;
            EXPECT_EQ(heap->Inspect(&ok).cachedBlocks, held) << what;
            EXPECT_TRUE(ok) << what;
            if (c.held) {
                // Of the blocks of its own size, the last one held comes back first.
                void* lastHeld = nullptr;
                size_t own = 0;
                for (const auto& block : blocks)
                    if (block.second == ownCost && ++own == c.held) lastHeld = block.first;
                EXPECT_EQ(heap->Malloc(c.size, nullptr), lastHeld) << what;
            }
        }
    }
}

TEST(TlsfHeap, HighFillTraceFindsRoomForLargeRequests) {
    constexpr size_t kSize = 16 << 20;
    OwnedHeap owned(kSize);
    SxTlsfHeap* heap = owned.heap;
    ASSERT_NE(heap, nullptr);
    std::mt19937 rng(20261210);
    struct Live {
        void* pointer;
        size_t size;
    };
    std::vector<Live> live;
    size_t requested = 0, allocations = 0, failures = 0, mostFree = 0;
    const size_t target = kSize / 10 * 9;
    for (int step = 0; step < 120000; ++step) {
        if (requested > target) {
            const size_t i = rng() % live.size();
            ASSERT_TRUE(heap->Free(live[i].pointer, nullptr));
            requested -= live[i].size;
            live[i] = live.back();
            live.pop_back();
            continue;
        }
        const size_t size = DrawRequest(rng);
        ++allocations;
        if (void* p = heap->Malloc(size, nullptr)) {
            live.push_back({p, size});
            requested += size;
            continue;
        }
        ++failures;
        const SxTlsfHeap::Summary s = heap->Inspect();
        EXPECT_LT(s.largestFree, size);
        mostFree = std::max(mostFree, s.freeBytes);
    }
    EXPECT_GT(allocations, 60000u);
    EXPECT_LT(failures, 170u);
    EXPECT_LT(mostFree, kSize / 10);
    bool ok = false;
    heap->Inspect(&ok);
    EXPECT_TRUE(ok);
}

}  // namespace
