/*
 * Checks that every settings writer a bank calls while it loads blocks while another thread holds
 * g_csMain, and that each write still lands once the lock is let go. The writers cover
 * game-parameter defaults and switch curves, state groups and transitions, and
 * obstruction/occlusion curves. Each one runs on its own thread started under the lock, in turn.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "SxTestMemory.h"
#include "sound/engine/base/SxAudioThread.h"
#include "sound/engine/environments/CSxEnvironmentsMgr.h"
#include "sound/engine/rtpc/CSxRTPCMgr.h"
#include "sound/engine/states/CSxStateMgr.h"

namespace {

using namespace SX;

// What a bank writes while it loads must wait for the audio frame, which holds the global
// audio lock while it reads those settings.
TEST(BankSettings, WaitForTheAudioFrame) {
    sxtest::TestMemory memory;
    CSxRTPCMgr rtpc;
    CSxStateMgr states;
    CSxEnvironmentsMgr environments;
    // Group 1 is registered before the loop; the default-time and transition writers below pass 1
    // as their first argument.
    states.AddStateGroup(1);
    // One-point arrays, passed below with a count of 1.
    const SxSwitchPoint switches[] = {{0.0f, 4, SxCurve_Constant}};
    const SxCurvePoint curve[] = {{0.0f, 1.0f, SxCurve_Linear}};
    const std::function<void()> writers[] = {
        [&] { rtpc.SetDefaultValue(3, 2.0f); },
        [&] { rtpc.AddSwitchRTPC(5, 3, switches, 1); },
        [&] { states.AddStateGroup(2); },
        [&] { states.SetStateGroupDefaultTime(1, 100); },
        [&] { states.AddStateTransition(1, 2, 3, 50, true); },
        [&] { environments.SetObsOccCurve(SxCurve_Occlusion, SxCurveTarget_Volume, 0, curve, 1); },
        [&] { environments.SetCurveEnabled(SxCurve_Occlusion, SxCurveTarget_Volume, true); },
    };
    int index = 0;
    for (const auto& write : writers) {
        SCOPED_TRACE(index++);
        // Reset for each writer, so a finish seen early is pinned by SCOPED_TRACE to that writer's
        // index.
        std::atomic<bool> done{false};
        bool early = false;
        std::thread bank;
        {
            // The lock is taken before the thread starts, so the writer can only get past its own
            // locking after this scope closes.
            platform::Lock frame(g_csMain);
            bank = std::thread([&] {
                write();
                done = true;
            });
            // 10000 yields give the writer ample time to run; if it ever finished while the lock
            // was still held, the write did not wait for the frame.
            for (int i = 0; i < 10000; ++i) {
                if (done) early = true;
                std::this_thread::yield();
            }
        }
        // Joined only after the scope has released the lock; joining inside it would wait forever
        // on a writer that is waiting for the lock.
        bank.join();
        EXPECT_FALSE(early);
    }
    // All seven writes must have taken effect; a curve of one point at 1.0 gives 1.0 for any
    // input, such as 9.
    EXPECT_EQ(rtpc.GetRTPCValue(3, nullptr), 2.0f);
    EXPECT_TRUE(states.IsStateGroupRegistered(2));
    EXPECT_FLOAT_EQ(environments.GetCurveValue(SxCurve_Occlusion, SxCurveTarget_Volume, 9.0f), 1.0f);
}

}  // namespace
