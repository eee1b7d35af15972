/*
 * Tests CSxPlayingMgr on its own, with no engine running. The fixture's Post registers a post with
 * AddPlayingID, using event ID 0x5000 plus the playing ID, game object 42 and the fixture's
 * cookie. Tests then drive pending and active counts and the Notify methods directly. Record
 * copies each callback into g_calls, then calls the optional g_onCall hook so a test can act from
 * inside a callback. The last tests cover threading: callbacks run with the lock released, and a
 * cancel waits for a running callback unless it is made on the audio thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/os/Threads.h"
#include "sound/engine/base/SxAudioThread.h"
#include "sound/engine/CSxEngine.h"
#include "sound/engine/playing/CSxPlayingMgr.h"
#include "sound/engine/positions/CSxPositionRepository.h"
#include "sound/engine/transitions/SxTimingSettings.h"

namespace {

using namespace SX;

struct Call {
    SxCallbackType type;
    void* cookie;
    uint32_t eventID, playingID, gameObj;
};

std::vector<Call> g_calls;
std::function<void(SxCallbackType, SxCallbackInfo*)> g_onCall;

void Record(SxCallbackType type, SxCallbackInfo* info) {
    // Only types that carry an SxEventCallbackInfo have a game object: music notifications and
    // every type up to SxCallback_SpeakerVolumeMatrix. Other types record 0.
    uint32_t gameObj = type == SxCallback_MusicNotification || type <= SxCallback_SpeakerVolumeMatrix
                           ? static_cast<SxEventCallbackInfo*>(info)->gameObj
                           : 0;
    g_calls.push_back({type, info->pCookie, info->eventID, info->playingID, gameObj});
    // The hook runs after the call is logged, so a hook that cancels still leaves this call in
    // g_calls.
    if (g_onCall) g_onCall(type, info);
}

struct PlayingMgr : ::testing::Test {
    PlayingMgr() {
        g_calls.clear();
        g_onCall = nullptr;
        mgr.Init();
        repo.Init();
    }
    ~PlayingMgr() override {
        g_onCall = nullptr;
        // Reset so a test that marks the main thread as the audio thread does not leak into the
        // next.
        SetCurrentThreadIsAudioThread(false);
    }
    void Post(uint32_t playingID, uint32_t flags, SxCallbackFunc callback = Record) {
        SxPostInfo post;
        // Playing ID 1 reports event 0x5001, which the first test checks.
        post.eventID = 0x5000 + playingID;
        post.playingID = playingID;
        post.gameObj = 42;
        post.callback = callback;
        post.pCookie = &cookie;
        post.flags = flags;
        ASSERT_EQ(mgr.AddPlayingID(post), SX_Success);
    }

    int cookie = 0;
    CSxEngine engine;
    CSxPlayingMgr& mgr = engine.PlayingMgr();
    CSxPositionRepository& repo = engine.PositionRepository();
};

// A post starts with a pending count of its own. An action's pending count and then its active
// count keep it alive, so EndOfEvent fires only when the last active count is removed.
TEST_F(PlayingMgr, EndOfEventComesAfterTheLastCountIsRemoved) {
    Post(1, SxCallback_EndOfEvent);
    mgr.AddPendingCount(1);     // an action waits
    mgr.RemovePendingCount(1);  // the post's own count
    uint32_t flags = 0;
    mgr.AddItemActiveCount(1, &flags);  // the action plays
    // AddItemActiveCount hands back the post's callback flags.
    EXPECT_EQ(flags, uint32_t(SxCallback_EndOfEvent));
    mgr.RemovePendingCount(1);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(mgr.IsActive(1));
    mgr.RemoveItemActiveCount(1);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].type, SxCallback_EndOfEvent);
    EXPECT_EQ(g_calls[0].cookie, &cookie);
    EXPECT_EQ(g_calls[0].eventID, 0x5001u);
    EXPECT_EQ(g_calls[0].playingID, 1u);
    EXPECT_EQ(g_calls[0].gameObj, 42u);
    EXPECT_FALSE(mgr.IsActive(1));
    mgr.RemoveItemActiveCount(1);  // unknown by now: nothing happens
    EXPECT_EQ(g_calls.size(), 1u);
}

// With only the post's own count, removing it ends the event. Post 3 did not ask for EndOfEvent,
// so it ends with no call.
TEST_F(PlayingMgr, AnEventThatPlaysNothingEndsWithItsPost) {
    Post(2, SxCallback_EndOfEvent);
    Post(3, SxCallback_Marker);  // did not ask for the end
    mgr.RemovePendingCount(2);
    mgr.RemovePendingCount(3);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].playingID, 2u);
    EXPECT_FALSE(mgr.IsActive(3));
}

TEST_F(PlayingMgr, FlagsWithoutACallbackKeepOnlyMarkerAndHighBits) {
    struct Case {
        SxCallbackFunc callback;
        uint32_t asked, kept;
    } cases[] = {
        {nullptr, 0xFFFFFFFFu, 0xFFFF0004u},
        {nullptr, 0x1Bu, 0x0u},
        {Record, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    uint32_t id = 10;
    for (const Case& c : cases) {
        Post(id, c.asked, c.callback);
        uint32_t flags = 0xDEADu;
        mgr.AddItemActiveCount(id, &flags);
        EXPECT_EQ(flags, c.kept) << id;
        ++id;
    }
    uint32_t untouched = 0xDEADu;
    // An unknown ID still returns success and leaves the flags untouched.
    EXPECT_EQ(mgr.AddItemActiveCount(999, &untouched), SX_Success);
    EXPECT_EQ(untouched, 0xDEADu);
}

TEST_F(PlayingMgr, NotificationsReachOnlyTheKindsAskedFor) {
    // Marker is not asked for, so neither marker call is delivered, and ID 77 is not registered at
    // all. Only sync type 0x100 is asked, so the 0x200 sync is dropped.
    Post(4, SxCallback_Duration | SxCallback_EndOfDynamicSequenceItem | 0x100);
    mgr.NotifyMarker(4, SxMarker{1, 2, "cue"});
    mgr.NotifyMarker(77, SxMarker{1, 2, "cue"});
    mgr.NotifyDuration(4, 1500.0f, 1500.0f, 9);
    mgr.NotifyEndOfDynamicSequenceItem(4, 9, nullptr);
    mgr.NotifyMusic(4);
    mgr.NotifyMusicSync(4, 0x200, SxMusicGrid{24000, 96000, 48000, 0});  // not asked
    mgr.NotifyMusicSync(4, 0x100, SxMusicGrid{24000, 96000, 48000, 0});
    std::vector<uint32_t> types;
    for (const Call& c : g_calls) types.push_back(c.type);
    EXPECT_EQ(types, (std::vector<uint32_t>{SxCallback_Duration, SxCallback_EndOfDynamicSequenceItem,
                                            SxCallback_MusicNotification, 0x100}));

    // The play-position flag alone does not ask for music, so NotifyMusic adds nothing.
    Post(5, SxCallbackFlag_EnableGetSourcePlayPosition);  // position only: no music
    mgr.NotifyMusic(5);
    EXPECT_EQ(g_calls.size(), 4u);

    g_calls.clear();
    Post(6, SxCallback_Marker);
    // Only post 6 asked for markers, so markers 1 and 3 are delivered and post 4's entry is
    // dropped; the vector is emptied either way.
    std::vector<SxPendingMarker> markers = {{6, {1, 10, "a"}}, {4, {2, 20, "b"}}, {6, {3, 30, "c"}}};
    std::vector<uint32_t> ids;
    g_onCall = [&](SxCallbackType, SxCallbackInfo* info) {
        ids.push_back(static_cast<SxMarkerCallbackInfo*>(info)->marker.identifier);
    };
    mgr.NotifyMarkers(markers);
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 3}));
    EXPECT_TRUE(markers.empty());
}

TEST_F(PlayingMgr, MusicSyncGivesTheGridInSeconds) {
    SxTimingSettings::SetSampleRate(48000);
    Post(6, 0x100);
    SxMusicSyncCallbackInfo got{};
    g_onCall = [&](SxCallbackType, SxCallbackInfo* info) { got = *static_cast<SxMusicSyncCallbackInfo*>(info); };
    // At 48000 Hz, 24000 samples give a 0.5 s beat, 96000 a 2 s bar, 48000 a 1 s grid and 12000 a
    // 0.25 s offset.
    mgr.NotifyMusicSync(6, 0x100, SxMusicGrid{24000, 96000, 48000, 12000});
    EXPECT_EQ(got.syncType, 0x100u);
    EXPECT_FLOAT_EQ(got.beatDuration, 0.5f);
    EXPECT_FLOAT_EQ(got.barDuration, 2.0f);
    EXPECT_FLOAT_EQ(got.gridDuration, 1.0f);
    EXPECT_FLOAT_EQ(got.gridOffset, 0.25f);
}

TEST_F(PlayingMgr, TheEndDropsTheStoredPositionEvenAfterACancel) {
    const int voice = 0;
    for (uint32_t id : {20u, 21u}) {
        Post(id, SxCallback_EndOfEvent | SxCallbackFlag_EnableGetSourcePlayPosition);
        repo.UpdatePosition(id, SxPositionInfo{48000, 1.0f, 96000, 48000}, &voice);
    }
    // Post 21's callback is cancelled, so only post 20's end is reported, yet both stored
    // positions must be gone afterwards.
    mgr.CancelEventCallback(21);
    mgr.RemovePendingCount(20);
    mgr.RemovePendingCount(21);
    EXPECT_EQ(g_calls.size(), 1u);
    EXPECT_FALSE(repo.HasEntries());
}

TEST_F(PlayingMgr, CallbacksRunOutsideTheLock) {
    Post(30, SxCallback_EndOfEvent);
    Post(31, SxCallback_EndOfEvent);
    // Another thread must be able to use the manager while the callback runs.
    g_onCall = [&](SxCallbackType, SxCallbackInfo* info) {
        // The hook joins a thread that uses the manager; if the callback ran under the manager's
        // lock, that thread would block and the join would never return.
        if (info->playingID == 30) std::thread([&] { mgr.RemovePendingCount(31); }).join();
    };
    mgr.RemovePendingCount(30);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].playingID, 30u);
    EXPECT_EQ(g_calls[1].playingID, 31u);
}

TEST_F(PlayingMgr, CancellingFromInsideTheCallbackOnTheAudioThreadDoesNotBlock) {
    // Marks this thread as the audio thread, where a cancel from inside the running callback must
    // return at once; the second marker is then not delivered.
    SetCurrentThreadIsAudioThread(true);
    Post(40, SxCallback_Marker);
    g_onCall = [&](SxCallbackType, SxCallbackInfo* info) { mgr.CancelEventCallbackCookie(info->pCookie); };
    mgr.NotifyMarker(40, SxMarker{1, 0, nullptr});
    mgr.NotifyMarker(40, SxMarker{2, 0, nullptr});
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(PlayingMgr, CancelFromAnotherThreadWaitsForTheRunningCallback) {
    Post(50, SxCallback_Marker | SxCallback_Duration);
    std::atomic<bool> cancelReturned{false};
    std::atomic<bool> cancelWasEarly{false};
    std::atomic<bool> entered{false};
    std::thread canceller;
    g_onCall = [&](SxCallbackType, SxCallbackInfo*) {
        entered = true;
        // Wait until the cancel has cleared the record, then stay a while longer: the
        // cancel must not come back while this callback runs.
        uint32_t flags = SxCallback_Duration;
        // Polls until the cancel has taken effect, when the reported flags no longer contain
        // SxCallback_Duration.
        while (flags & SxCallback_Duration) {
            mgr.AddItemActiveCount(50, &flags);
            std::this_thread::yield();
        }
        // Keeps the callback running after the cancel has cleared the record, and flags any moment
        // at which the cancel already returned.
        for (int i = 0; i < 2000; ++i) {
            if (cancelReturned) cancelWasEarly = true;
            std::this_thread::yield();
        }
    };
    std::thread audio([&] {
        SetCurrentThreadIsAudioThread(true);
        mgr.NotifyMarker(50, SxMarker{1, 0, nullptr});
        SetCurrentThreadIsAudioThread(false);
    });
    while (!entered) std::this_thread::yield();
    canceller = std::thread([&] {
        mgr.CancelEventCallback(50);
        cancelReturned = true;
    });
    canceller.join();
    audio.join();
    EXPECT_FALSE(cancelWasEarly);
    // The cancelled post gets no Duration call, so only the first marker is recorded.
    mgr.NotifyDuration(50, 1.0f, 1.0f, 0);
    EXPECT_EQ(g_calls.size(), 1u);
}

}  // namespace
