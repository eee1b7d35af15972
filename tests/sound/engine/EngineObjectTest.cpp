/*
 * Checks the guard rails around the single sound engine object. Public calls made before Init give
 * their failure values, clear their out-parameters and create no engine. In debug builds, three
 * things stop the process with a message: reaching a manager while no engine exists, building a
 * second engine object, or making a waiting bank call from a bank callback on the bank thread.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "SxTestMemory.h"
#include "sound/engine/CSxEngine.h"
#include "sound/engine/SxSoundEngine.h"
#include "sound/engine/bank/CSxBankMgr.h"
#include "sound/engine/bank/SxBankCalls.h"
#include "sound/engine/SxDynamicSequenceApi.h"
#include "sound/engine/dialogue/CSxDynamicSequence.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "tests/platform/AudioDeviceControl.h"
#include "tests/sound/engine/SxNoFileStreams.h"

using namespace SX;
namespace control = platform::audio::control;

namespace {

// The public calls a game may make before Init: each gives its documented failure and touches
// no manager.
TEST(EngineObject, PublicCallsWithoutAnEngineGiveTheirFailure) {
    ASSERT_FALSE(SxEngineExists());
    SxBankID bank = 0;
    // Seeded with 7, so the check can see GetSourcePlayPosition set it to 0 on failure.
    int32_t positionMs = 7;
    // Each entry pairs a call with the failure it must give: 0 for calls that return an ID,
    // SX_Fail for result codes, and null for the playlist lock.
    const std::vector<std::pair<const char*, std::function<bool()>>> calls = {
        {"PostEvent", [] { return SoundEngine::PostEvent(1u, 1) == 0; }},
        {"RenderAudio", [] { return SoundEngine::RenderAudio() == SX_Fail; }},
        {"SetRTPCValue", [] { return SoundEngine::SetRTPCValue(1u, 1.0f) == SX_Fail; }},
        {"RegisterGameObj", [] { return SoundEngine::RegisterGameObj(5) == SX_Fail; }},
        {"ExecuteActionOnEvent", [] { return SoundEngine::ExecuteActionOnEvent(1u, SxActionOnEvent_Stop) == SX_Fail; }},
        {"SetBankLoadIOSettings", [] { return SoundEngine::SetBankLoadIOSettings(1000.0f, 50) == SX_Fail; }},
        {"LoadBank", [&bank] { return SoundEngine::LoadBank("Init.bnk", SxInvalidPoolId, bank) == SX_Fail; }},
        {"ClearBanks", [] { return SoundEngine::ClearBanks() == SX_Fail; }},
        {"GetSourcePlayPosition",
         [&positionMs] { return SoundEngine::GetSourcePlayPosition(1, &positionMs) == SX_Fail && positionMs == 0; }},
        {"DynamicSequence::Open", [] { return SoundEngine::DynamicSequence::Open(1) == 0; }},
        {"DynamicSequence::Play", [] { return SoundEngine::DynamicSequence::Play(1) == SX_Fail; }},
        {"DynamicSequence::LockPlaylist", [] { return SoundEngine::DynamicSequence::LockPlaylist(1) == nullptr; }},
    };
    for (const auto& call : calls) EXPECT_TRUE(call.second()) << call.first;
    // These cancel calls return nothing to check; CancelBankCallbackCookie returns success even
    // with no engine.
    SoundEngine::CancelEventCallback(1);
    SoundEngine::CancelEventCallbackCookie(&bank);
    EXPECT_EQ(SoundEngine::CancelBankCallbackCookie(&bank), SX_Success);
    EXPECT_FALSE(SxEngineExists()) << "no call made an engine";
}

TEST(EngineObjectDeathTest, ManagersReachedWithoutAnEngineOrWithTwoStopAtTheFault) {
#ifdef NDEBUG
    GTEST_SKIP() << "the checks are compiled out of release builds";
#else
    // The check runs in a child process, where the manager access has no engine to reach.
    EXPECT_DEATH(SxEngine().RTPCMgr(), "managers reached while no engine object exists");
    // With test memory in place, the engine object made here is what SxEngine() returns while it
    // lives, so constructing a second one must die.
    sxtest::TestMemory memory;
    CSxEngine engine;
    EXPECT_EQ(&SxEngine(), &engine);
    EXPECT_DEATH({ CSxEngine second; }, "one sound engine object at a time");
#endif
}

// A bank callback runs on the bank thread: a waiting call made there would wait for ever.
TEST(EngineObjectDeathTest, AWaitingBankCallFromABankCallbackStops) {
#ifdef NDEBUG
    GTEST_SKIP() << "the check is compiled out of release builds";
#else
    // The child starts the engine's threads: it runs the test binary afresh rather than fork.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // The previous style was saved just above, so it can be restored once the check is done.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            control::Reset();
            SxMemoryMgrSettings settings;
            settings.maxPools = 8;
            MemoryMgr::Init(&settings);
            sxtest::NoFileStreams streams;
            SoundEngine::Init(nullptr, nullptr);
            SxBankID bank = 0;
            SoundEngine::LoadBank(
                "Missing.bnk",
                [](SxBankID, SXRESULT, SxMemPoolId, void*) {
                    // Runs on the bank thread and makes a waiting LoadBank with no callback there;
                    // this is the call the check must stop.
                    SxBankID again = 0;
                    SoundEngine::LoadBank("Missing.bnk", SxInvalidPoolId, again);
                },
                nullptr, SxInvalidPoolId, bank);
            SoundEngine::UnloadBank(bank);  // waits behind the load and its callback
        },
        "a waiting bank call on the bank thread would wait for itself");
    // Restores the death-test style for the tests that follow.
    GTEST_FLAG_SET(death_test_style, style);
#endif
}

}  // namespace
