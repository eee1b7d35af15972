// The deferred lined-up device: its transfers are made by worker threads through the game's
// plain-file IO, several at once (one per stream), and complete later; standard and automatic
// streams read their files whole and in order through it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "StreamFixture.h"
#include "sound/stream/lowlevel/CSxDeferredIOWorkers.h"

namespace {

using namespace SX;
using sxtest::FileBytes;
using sxtest::StreamTest;

class DeferredDeviceTest : public StreamTest {
protected:
    static SxDeviceSettings Deferred(uint32_t concurrent) {
        SxDeviceSettings settings = DefaultDevice();
        settings.schedulerTypeFlags = SX_SCHEDULER_DEFERRED_LINED_UP;
        settings.maxConcurrentIO = concurrent;
        return settings;
    }
    ISxStdStream* OpenBank(uint32_t id) {
        SxFileSystemFlags flags;
        ISxStdStream* stream = nullptr;
        EXPECT_EQ(Mgr()->CreateStd(id, &flags, SX_OpenModeRead, stream, false), SX_Success);
        return stream;
    }
};

TEST_F(DeferredDeviceTest, TheNumberOfConcurrentTransfersIsChecked) {
    struct Case {
        uint32_t concurrent;
        bool made;
    } cases[] = {{0, false}, {1, true}, {1024, true}, {1025, false}};
    for (const Case& c : cases) {
        SX::CSxDefaultIOHookBlocking hook;
        EXPECT_EQ(hook.Init(Deferred(c.concurrent)) == SX_Success, c.made) << c.concurrent << " transfers";
        hook.Term();
    }
}

// Streams of six files read at once with room for four transfers: four reads are under way
// together (a blocking device makes one at a time), never a fifth, and every stream gets its
// own file's bytes.
TEST_F(DeferredDeviceTest, StandardStreamsReadAtOnceUpToTheMaximumInFlight) {
    constexpr uint32_t kFiles = 6, kConcurrent = 4, kSize = 40000;
    std::vector<std::string> files;
    for (uint32_t i = 0; i < kFiles; ++i) {
        files.push_back(FileBytes(kSize, 100 + i));
        tree_.Write("Audio/" + std::to_string(100 + i) + ".bnk", files.back());
    }
    StartDevice(Deferred(kConcurrent));
    hook_.CloseGate();
    struct Reopen {
        sxtest::GatedHook& hook;
        ~Reopen() { hook.OpenGate(); }
    } reopen{hook_};
    std::vector<ISxStdStream*> streams;
    std::vector<std::string> got(kFiles, std::string(kSize, '\0'));
    std::vector<SXRESULT> results(kFiles, SX_Fail);
    std::vector<std::thread> readers;
    for (uint32_t i = 0; i < kFiles; ++i) {
        streams.push_back(OpenBank(100 + i));
        ASSERT_TRUE(streams.back());
    }
    for (uint32_t i = 0; i < kFiles; ++i)
        readers.emplace_back([&, i] {
            uint32_t size = 0;
            results[i] = streams[i]->Read(got[i].data(), kSize, true, 50, 0.0f, size);
        });
    hook_.WaitForReads(kConcurrent);
    EXPECT_EQ(hook_.Reads(), int(kConcurrent)) << "the gate holds every read: no fifth starts";
    hook_.OpenGate();
    for (std::thread& reader : readers) reader.join();
    for (uint32_t i = 0; i < kFiles; ++i) {
        EXPECT_EQ(results[i], SX_Success) << "file " << i;
        EXPECT_TRUE(sxtest::SameBytes(got[i], files[i])) << "file " << i;
        streams[i]->Destroy();
    }
}

TEST_F(DeferredDeviceTest, AutomaticStreamsDeliverTheirFilesInOrder) {
    constexpr uint32_t kFiles = 3;
    std::vector<std::string> files;
    for (uint32_t i = 0; i < kFiles; ++i) {
        files.push_back(FileBytes(150000 + 1000 * i, 200 + i));
        tree_.Write("Audio/" + std::to_string(200 + i) + ".med", files.back());
    }
    StartDevice(Deferred(2));
    SxAutoStmHeuristics heuristics;
    heuristics.throughput = 100.0f;
    std::vector<ISxAutoStream*> streams;
    for (uint32_t i = 0; i < kFiles; ++i) {
        SxFileSystemFlags flags;
        flags.codecID = 1;
        ISxAutoStream* stream = nullptr;
        ASSERT_EQ(Mgr()->CreateAuto(200 + i, &flags, heuristics, nullptr, stream, i % 2 == 0), SX_Success);
        ASSERT_EQ(stream->Start(), SX_Success);
        streams.push_back(stream);
    }
    for (uint32_t i = 0; i < kFiles; ++i) {
        EXPECT_TRUE(sxtest::SameBytes(ReadAll(streams[i]), files[i])) << "file " << i;
        streams[i]->Destroy();
    }
}

// The device goes while more reads are out than there are workers: those still queued are
// cancelled and fail their streams at once; those under way end with their data.
TEST_F(DeferredDeviceTest, StoppingCancelsTheTransfersNotYetBegun) {
    constexpr uint32_t kWorkers = CSxDeferredIOWorkers::kMaxWorkers, kFiles = kWorkers + 2;
    constexpr uint32_t kSize = 4096;
    for (uint32_t i = 0; i < kFiles; ++i) tree_.Write("Audio/" + std::to_string(300 + i) + ".bnk", FileBytes(kSize, i));
    StartDevice(Deferred(kFiles));
    hook_.CloseGate();
    // Whatever fails below, the workers are let go before the fixture ends the device.
    struct Reopen {
        sxtest::GatedHook& hook;
        ~Reopen() { hook.OpenGate(); }
    } reopen{hook_};
    std::vector<ISxStdStream*> streams;
    std::vector<std::vector<char>> buffers(kFiles, std::vector<char>(kSize));
    for (uint32_t i = 0; i < kFiles; ++i) {
        streams.push_back(OpenBank(300 + i));
        ASSERT_TRUE(streams.back());
        uint32_t size = 0;
        ASSERT_EQ(streams.back()->Read(buffers[i].data(), kSize, false, 50, 0.0f, size), SX_Success);
    }
    hook_.WaitForReads(int(kWorkers));
    // Every worker waits at the gate; the IO thread queues the last two behind them.
    for (int i = 0; i < 5000 && hook_.Workers()->QueuedCount() < kFiles - kWorkers; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(hook_.Workers()->QueuedCount(), kFiles - kWorkers);
    std::thread stopping([this] { hook_.Term(); });
    const auto failed = [&] {
        uint32_t count = 0;
        for (ISxStdStream* stream : streams) count += stream->Status() == SX_StmStatusError;
        return count;
    };
    for (int i = 0; i < 5000 && failed() < kFiles - kWorkers; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(failed(), kFiles - kWorkers) << "the queued reads were cancelled";
    hook_.OpenGate();
    for (ISxStdStream* stream : streams) stream->Destroy();
    stopping.join();
    EXPECT_EQ(hook_.Reads(), int(kWorkers));
}

}  // namespace
