#pragma once
// A stream manager with one blocking device over plain files in a temporary tree, and the
// helpers the streaming tests share: generated file contents and a hook whose reads can be
// held at a gate to catch a transfer in flight.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "sound/engine/SxTestMemory.h"
#include "sound/stream/SxStreamMgr.h"
#include "sound/engine/lower/CSxLEngine.h"
#include "sound/stream/lowlevel/CSxDefaultIOHookBlocking.h"
#include "sound/stream/manager/CSxStreamMgr.h"
#include "support/TempTree.h"
#include "tests/platform/AudioDeviceControl.h"

namespace sxtest {

// Bytes that differ at every position, so that a misplaced block shows.
inline std::string FileBytes(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = static_cast<char>(x);
    }
    return bytes;
}

// Equal bytes, or where they first differ (the streams are too long to print).
inline ::testing::AssertionResult SameBytes(const std::string& got, const std::string& expected) {
    size_t i = 0;
    while (i < got.size() && i < expected.size() && got[i] == expected[i]) ++i;
    if (i == got.size() && i == expected.size()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "sizes " << got.size() << " and " << expected.size()
                                         << ", first difference at byte " << i;
}

inline std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Reads pass a gate that tests may close; a block size may be imposed.
class GatedHook : public SX::CSxDefaultIOHookBlocking {
public:
    SX::SXRESULT Read(SX::SxFileDesc& desc, const SX::SxIoHeuristics& heuristics, void* buffer,
                      SX::SxIOTransferInfo& info) override {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ++entered_;
            buffers_.push_back(buffer);
            changed_.notify_all();
            changed_.wait(lock, [&] { return open_; });
        }
        return CSxDefaultIOHookBlocking::Read(desc, heuristics, buffer, info);
    }
    uint32_t BlockSize(SX::SxFileDesc& desc) override {
        return blockSize_ ? blockSize_ : CSxDefaultIOHookBlocking::BlockSize(desc);
    }
    void CloseGate() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = false;
    }
    void OpenGate() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Waits until the IO thread has entered Read at least count times in all.
    void WaitForReads(int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return entered_ >= count; });
    }
    int Reads() {
        std::lock_guard<std::mutex> lock(mutex_);
        return entered_;
    }
    // The buffers read into, in the order of the transfers.
    std::vector<void*> Buffers() {
        std::lock_guard<std::mutex> lock(mutex_);
        return buffers_;
    }
    uint32_t blockSize_ = 0;

private:
    std::vector<void*> buffers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    int entered_ = 0;
};

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        SX::SxStreamMgrSettings settings;
        settings.memorySize = 1 << 20;
        ASSERT_NE(SX::StreamMgr::Create(settings), nullptr);
    }
    void TearDown() override {
        hook_.Term();
        if (SX::ISxStreamMgr::m_pStreamMgr) SX::ISxStreamMgr::m_pStreamMgr->Destroy();
    }
    // Starts the device; files live under <root>/Audio.
    void StartDevice(SX::SxDeviceSettings settings = DefaultDevice(), bool deferredOpen = true) {
        ASSERT_EQ(hook_.Init(settings, deferredOpen), SX::SX_Success);
        ASSERT_EQ(hook_.SetBasePath(Wide(tree_.Path("Audio/")).c_str()), SX::SX_Success);
    }
    static SX::SxDeviceSettings DefaultDevice() {
        SX::SxDeviceSettings settings;
        SX::StreamMgr::GetDefaultDeviceSettings(settings);
        settings.ioMemorySize = 256 * 1024;
        settings.granularity = 16 * 1024;
        settings.poolAttributes = SX::SxMemPool_Heap;
        return settings;
    }
    SX::ISxStreamMgr* Mgr() { return SX::ISxStreamMgr::m_pStreamMgr; }

    // Reads an automatic stream to its end, giving every buffer back.
    static std::string ReadAll(SX::ISxAutoStream* stream) {
        std::string got;
        for (;;) {
            void* data = nullptr;
            uint32_t size = 0;
            SX::SXRESULT result = stream->NextBuffer(data, size, true);
            if (size) {
                got.append(static_cast<char*>(data), size);
                EXPECT_EQ(stream->ReturnBuffer(), SX::SX_Success);
            }
            if (result != SX::SX_DataReady) {
                EXPECT_EQ(result, SX::SX_NoMoreData);
                return got;
            }
        }
    }

    qvtest::TempTree tree_;
    TestMemory memory_;
    GatedHook hook_;
};

// A stream manager and the lower engine started with the output device refused, as the sources
// that decode streamed media need it: the decoders take their buffers from the engine's cache.
class DecodingStreamTest : public StreamTest {
protected:
    void SetUp() override {
        StreamTest::SetUp();
        platform::audio::control::Reset();
        platform::audio::control::SetOpenFails(true);
        SX::SxPlatformInitSettings settings;
        ASSERT_EQ(SX::CSxLEngine::Init(settings), SX::SX_Success);
    }
    void TearDown() override {
        SX::CSxLEngine::Term();
        platform::audio::control::Reset();
        StreamTest::TearDown();
    }
};

}  // namespace sxtest
