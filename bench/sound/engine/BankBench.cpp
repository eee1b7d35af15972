// Bank loading and preparation through the bank thread: a bank of 10,000 objects and 1,000
// media loaded from memory and unloaded (anchor: a copy of the same bytes), and 1,000 events
// prepared and unprepared, their media copied out of a bank file (anchor: one empty command's
// round trip through the bank thread). The work runs on the bank thread: timed by the clock.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "sound/engine/SxSoundEngine.h"
#include "sound/engine/bank/SxBankSource.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/records/SxHircReader.h"
#include "tests/platform/AudioDeviceControl.h"
#include "tests/sound/engine/SxNoFileStreams.h"
#include "tools/bankwriter/BankFile.h"

namespace {

using namespace SX;
namespace bw = bankwriter;

constexpr uint32_t kMedia = 1000, kEvents = 1000;

class Engine {
public:
    Engine() {
        platform::audio::control::SetOpenFails(true);
        SxMemoryMgrSettings memory;
        memory.maxPools = 16;
        MemoryMgr::Init(&memory);
        SxInitSettings settings;
        // 128 << 20 is 134,217,728 bytes, a 128 MiB default pool.
        settings.defaultPoolSize = 128 << 20;
        static sxtest::NoFileStreams noFileStreams;  // the engine starts only with a stream manager
        SoundEngine::Init(&settings, nullptr);
    }
    // The Terms run in the reverse order of the Inits: the sound engine first, then the memory
    // manager that was set up before it.
    ~Engine() {
        SoundEngine::Term();
        MemoryMgr::Term();
        // Reset runs after both Terms, so the control setting made before the engine started stays
        // in force for the engine's whole life.
        platform::audio::control::Reset();
    }
};

// 1,000 sounds with a media item each, then 4,500 play actions and their events: 10,000 objects.
bw::BankFile BigBank(uint32_t bankID, uint32_t mediaBankID) {
    bw::BankFile bank;
    bank.id = bankID;
    for (uint32_t i = 0; i < kMedia; ++i) {
        // Media IDs run from 1000 to 1999. Each item is 512 bytes filled with i truncated to a
        // byte, so i = 300 fills with 44.
        bank.media.push_back({1000 + i, bw::Bytes(512, static_cast<uint8_t>(i))});
        bw::Source source;
        source.mediaID = 1000 + i;
        // Sound 10000 + i refers to media 1000 + i, so each sound has its own media item.
        bank.records.push_back(bw::Record(SxHirc_Sound, bw::SoundBody(10000 + i, source, bw::NodeBase())));
    }
    for (uint32_t i = 0; i < 4500; ++i) {
        // Action 20000 + i plays sound 10000 + i % kMedia, so i = 2345 plays sound 10345.
        // mediaBankID goes into the play parameters.
        bank.records.push_back(bw::Record(SxHirc_Action, bw::ActionBody(20000 + i, 0x0403, 10000 + i % kMedia, {}, {},
                                                                        bw::PlayParams(4, mediaBankID))));
        // Event 30000 + i triggers only action 20000 + i. That gives 1,000 sounds plus 4,500 × 2
        // actions and events, 10,000 records in all.
        bank.records.push_back(bw::Record(SxHirc_Event, bw::EventBody(30000 + i, {20000 + i})));
    }
    return bank;
}

struct Aligned {
    explicit Aligned(const bw::Bytes& bytes) : size(static_cast<uint32_t>(bytes.size())) {
        // aligned_alloc needs a size that is a multiple of the alignment, so the size is rounded
        // up: 1,000 bytes become 1,008. The padding is never written, and only size is passed on.
        data = static_cast<uint8_t*>(std::aligned_alloc(16, (bytes.size() + 15) & ~size_t(15)));
        std::memcpy(data, bytes.data(), bytes.size());
    }
    ~Aligned() { std::free(data); }
    uint8_t* data;
    uint32_t size;
};

void BM_LoadBankOf10000ObjectsFromMemory(benchmark::State& state) {
    Engine engine;
    // The bank and its media bank share ID 7, so every action's media is inside the bank being
    // loaded.
    const Aligned bank(bw::WriteBank(BigBank(7, 7)));
    for (auto _ : state) {
        SxBankID id;
        if (SoundEngine::LoadBank(bank.data, bank.size, id) != SX_Success) state.SkipWithError("load failed");
        SoundEngine::UnloadBank(id);
    }
    // Bytes per iteration equal the anchor's, so the two throughputs can be compared directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * bank.size);
}
BENCHMARK(BM_LoadBankOf10000ObjectsFromMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

// No engine runs here; the work stays on this thread, so CPU time is used rather than real time.
void BM_Anchor_CopyBankBytes(benchmark::State& state) {
    const bw::Bytes bank = bw::WriteBank(BigBank(7, 7));
    std::vector<uint8_t> copy(bank.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bank.data(), bank.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bank.size());
}
BENCHMARK(BM_Anchor_CopyBankBytes)->Unit(benchmark::kMillisecond);

void BM_PrepareAndUnprepare1000Events(benchmark::State& state) {
    Engine engine;
    // mkdtemp rewrites the XXXXXX in place, so folder then holds the created path.
    char folder[] = "/tmp/qv_bankbench_XXXXXX";
    if (!mkdtemp(folder)) return state.SkipWithError("no temporary folder");
    const SxBankID mediaBank = SoundEngine::GetIDFromString("Media");
    bw::BankFile media = BigBank(mediaBank, mediaBank);
    // BigBank pushes the sounds first, so keeping the first kMedia records keeps exactly the
    // sounds along with all their media.
    media.records.resize(kMedia);  // the sounds only
    const std::string path = std::string(folder) + "/Media.bnk";
    const bw::Bytes bytes = bw::WriteBank(media);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    SxSetBankFolder(folder);
    // The event bank keeps only the actions and events, with no media, so preparing its events
    // needs the media from Media.bnk.
    bw::BankFile events = BigBank(8, mediaBank);
    events.media.clear();
    events.records.erase(events.records.begin(), events.records.begin() + kMedia);
    // This maps the media bank's ID to the same name the file was written under.
    events.bankNames = {{mediaBank, "Media"}};
    const Aligned eventBank(bw::WriteBank(events));
    SxBankID id;
    SoundEngine::LoadBank(eventBank.data, eventBank.size, id);
    std::vector<SxUniqueID> ids;
    // The IDs are 30000 to 30999, the first 1,000 of the 4,500 events.
    for (uint32_t i = 0; i < kEvents; ++i) ids.push_back(30000 + i);
    for (auto _ : state) {
        if (SoundEngine::PrepareEvent(SxPreparation_Load, ids.data(), kEvents) != SX_Success)
            state.SkipWithError("prepare failed");
        // Unpreparing in every iteration makes the next prepare repeat the full work.
        SoundEngine::PrepareEvent(SxPreparation_Unload, ids.data(), kEvents);
    }
    SoundEngine::UnloadBank(id);
    SxSetBankFolder("");
    // The file is removed before the folder because rmdir only removes an empty directory.
    std::remove(path.c_str());
    rmdir(folder);
}
BENCHMARK(BM_PrepareAndUnprepare1000Events)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Anchor_EmptyBankCommand(benchmark::State& state) {
    Engine engine;
    // With nothing prepared, each call measures only one command's trip through the bank thread.
    for (auto _ : state) SoundEngine::ClearPreparedEvents();
}
BENCHMARK(BM_Anchor_EmptyBankCommand)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
