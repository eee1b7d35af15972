// Look-ups with a reference in an object index table holding 10,000 objects.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "sound/engine/CSxEngine.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/memory/SxMemoryMgr.h"

namespace {

using namespace SX;

class Item : public CSxIndexable {
public:
    explicit Item(SxUniqueID id) : CSxIndexable(id, SxIndex_Node) {}
};

struct Fixture {
    CSxEngine engine;
    CSxObjectIndex& index = engine.ObjectIndex();
    std::vector<SxUniqueID> ids;
    Fixture() {
        SxMemoryMgrSettings settings{2};
        MemoryMgr::Init(&settings);
        g_DefaultPoolId = MemoryMgr::CreatePool(nullptr, 8u << 20, 16, SxMemPool_Heap);
        index.Init();
        // The fixed seed gives the same IDs on every run. Masking to 31 bits keeps every ID below
        // 0x80000000.
        std::mt19937 rng(7);
        for (int i = 0; i < 10000; ++i) {
            SxUniqueID id = rng() & 0x7FFFFFFF;
            // A duplicate ID is skipped, and the reference its lookup added is released.
            if (CSxIndexable* existing = index.GetPtrAndAddRef(SxIndex_Node, id)) {
                existing->Release();
                continue;
            }
            index.AddToIndex(SxNew<Item>(g_DefaultPoolId, id));
            // Only IDs actually added are recorded, so ids can hold fewer than 10,000.
            ids.push_back(id);
        }
    }
    ~Fixture() {
        for (SxUniqueID id : ids) {
            CSxIndexable* item = index.GetPtrAndAddRef(SxIndex_Node, id);
            // The first release drops the lookup's reference; the second drops the one held since
            // SxNew.
            item->Release();
            item->Release();
        }
        MemoryMgr::Term();
        g_DefaultPoolId = SxInvalidPoolId;
    }
};

void BM_ObjectIndexLookupAndRelease(benchmark::State& state) {
    Fixture f;
    std::mt19937 rng(11);
    size_t i = 0;
    for (auto _ : state) {
        // A stride of 7919, wrapped modulo the count, scatters the look-ups over the table.
        CSxIndexable* item = f.index.GetPtrAndAddRef(SxIndex_Node, f.ids[(i++ * 7919) % f.ids.size()]);
        benchmark::DoNotOptimize(item);
        item->Release();
    }
    state.counters["objects"] = static_cast<double>(f.ids.size());
}

void BM_ObjectIndexMissingId(benchmark::State& state) {
    Fixture f;
    SxUniqueID id = 0x80000000u;
    // IDs from 0x80000000 up cannot collide with the 31-bit stored IDs, so each look-up misses and
    // there is nothing to release.
    for (auto _ : state) benchmark::DoNotOptimize(f.index.GetPtrAndAddRef(SxIndex_Node, id++));
}

BENCHMARK(BM_ObjectIndexLookupAndRelease);
BENCHMARK(BM_ObjectIndexMissingId);

}  // namespace
