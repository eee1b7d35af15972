/*
 * Tests how the audio manager holds delayed event actions until their launch frame. TestAction
 * records each Execute in g_launches as its tag, the manager's frame counter and the pending
 * sample offset. Each test wraps actions in pending records under playing IDs through Schedule. It
 * then advances a manual clock and calls Perform to run frames, and checks the launch order, the
 * frames and the offsets. Pause, resume and stop are driven either directly or through enqueued
 * messages. TearDown checks that every posted playing ID becomes inactive once its post count is
 * removed.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/os/Clock.h"
#include "sound/engine/CSxEngine.h"
#include "sound/engine/audio/CSxAudioMgr.h"
#include "sound/engine/lower/CSxLEngine.h"
#include "sound/engine/playing/CSxPlayingMgr.h"
#include "SxTestMemory.h"
#include "tests/platform/AudioDeviceControl.h"
#include "tests/sound/engine/SxAudioMgrProbe.h"

using namespace SX;
namespace control = platform::audio::control;

namespace {

// The tag indexes the test's case table, frame is the frame counter at Execute, and offset is the
// sampleOffset left on the pending record.
struct Launch {
    int tag;
    uint32_t frame, offset;
};
std::vector<Launch> g_launches;

class TestAction final : public ISxEventAction {
public:
    TestAction(int tag, uint32_t delay, uint16_t type, SxUniqueID target = 0)
        : tag_(tag), delay_(delay), type_(type), target_(target) {}
    // These counts never destroy anything, since the actions live on the test's stack or in its
    // vectors. Tests expect refs to be back at 0 once an action has run or been stopped.
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    uint16_t ActionType() const override { return type_; }
    SxUniqueID ActionID() const override { return 100 + tag_; }
    uint32_t DelaySamples() const override { return delay_; }
    SxUniqueID TargetID() const override { return target_; }
    SXRESULT Execute(SxPendingAction& pending) override {
        g_launches.push_back({tag_, qvtest::AudioMgrProbe::FrameCounter(), pending.sampleOffset});
        return SX_Success;
    }
    int refs = 0;

private:
    int tag_;
    uint32_t delay_;
    uint16_t type_;
    SxUniqueID target_;
};

constexpr uint16_t kPlay = 0x0403;

class PendingActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_launches.clear();
        ASSERT_EQ(playing.Init(), SX_Success);
        control::Reset();
        control::SetOpenFails(true);  // the silent sink paces frames by the tick count
        ASSERT_EQ(CSxLEngine::Init(SxPlatformInitSettings()), SX_Success);
        ASSERT_EQ(mgr.Init(SxInitSettings()), SX_Success);
    }
    void TearDown() override {
        mgr.Term();
        CSxLEngine::Term();
        control::Reset();
        // Every action added a pending count and dropped it: only the post's own count is left.
        for (SxPlayingID id : posted) {
            playing.RemovePendingCount(id);
            EXPECT_FALSE(playing.IsActive(id)) << "playing ID " << id;
        }
        playing.Term();
    }
    // The set's insert reports whether a playing ID is new, so each ID is added to the playing
    // manager only once, however many actions share it.
    void Schedule(TestAction& action, SxPlayingID playingID = 1) {
        if (posted.insert(playingID).second) {
            SxPostInfo post;
            post.playingID = playingID;
            ASSERT_EQ(playing.AddPlayingID(post), SX_Success);
        }
        auto* pending = SxNew<SxPendingAction>(g_DefaultPoolId);
        pending->action = &action;
        pending->playingID = playingID;
        mgr.EnqueueOrExecuteAction(pending);
    }
    // Three frames per call: 64 ms at 48000 Hz.
    void RunThreeFrames() {
        clock.Advance(0.064);
        mgr.Perform();
    }
    sxtest::TestMemory memory;
    platform::ManualClock clock;
    platform::ScopedClock scoped{clock};
    CSxEngine engine;
    // playing and mgr are references into engine, so they must be declared after it.
    CSxPlayingMgr& playing = engine.PlayingMgr();
    std::set<SxPlayingID> posted;
    CSxAudioMgr& mgr = engine.AudioMgr();
};

TEST_F(PendingActionTest, DelaysBecomeALaunchFrameAndAnOffset) {
    struct Case {
        uint32_t delay;
        uint16_t type;
        uint32_t frame, offset;
    } cases[] = {
        {0, kPlay, 0, 0},
        {1023, kPlay, 0, 1023},
        {1024, kPlay, 1, 0},
        {5000, kPlay, 4, 5000 - 4096},
        // Play-and-continue runs up to the look-ahead (1 frame) early, keeping the rest as offset.
        {2047, SxActionType_PlayAndContinue, 0, 2047},
        {2048, SxActionType_PlayAndContinue, 1, 1024},
        {5 * 1024 + 10, SxActionType_PlayAndContinue, 4, 1034},
    };
    // Reserving keeps the actions at fixed addresses. Schedule stores &action, so a reallocating
    // emplace_back would leave the pending records pointing at moved objects.
    std::vector<TestAction> actions;
    actions.reserve(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        actions.emplace_back(static_cast<int>(i), cases[i].delay, cases[i].type);
    for (auto& action : actions) Schedule(action);
    // Nine frames cover the latest launch, which falls in frame 4. For example, delay 5000 divided
    // by 1024 gives frame 4 with offset 904, and play-and-continue 5130 gives frame 4 with offset
    // 1034 (5130 - 4096).
    for (int i = 0; i < 3; ++i) RunThreeFrames();
    ASSERT_EQ(g_launches.size(), std::size(cases));
    for (const Launch& launch : g_launches) {
        const Case& c = cases[launch.tag];
        EXPECT_EQ(launch.frame, c.frame) << "delay " << c.delay;
        EXPECT_EQ(launch.offset, c.offset) << "delay " << c.delay;
    }
    // A count of 0 shows the manager released each reference it took once the action had executed.
    for (auto& action : actions) EXPECT_EQ(action.refs, 0);
}

TEST_F(PendingActionTest, ActionsDueInOneFrameLaunchInPostingOrder) {
    // 3000, 2500 and 2900 samples all fall in frame 2 (samples 2048 to 3071). They therefore
    // launch in posting order rather than in order of delay.
    TestAction late(1, 3000, kPlay), early(2, 2500, kPlay), third(3, 2900, kPlay);
    Schedule(late);
    Schedule(early);
    Schedule(third);
    RunThreeFrames();
    ASSERT_EQ(g_launches.size(), 3u);
    EXPECT_EQ(g_launches[0].tag, 1);
    EXPECT_EQ(g_launches[1].tag, 2);
    EXPECT_EQ(g_launches[2].tag, 3);
}

// Each delay of 10240 samples falls due in frame 10. Pauses are counted, so two pauses and one
// resume still leave action 1 held.
TEST_F(PendingActionTest, PauseTwiceResumeOnceStaysPausedAndMasterResumeShiftsTheLaunch) {
    TestAction action(1, 10 * 1024, kPlay), other(2, 10 * 1024, kPlay);
    Schedule(action, 7);
    Schedule(other, 8);
    CSxAudioMgr::Selection seven;
    seven.playingID = 7;
    mgr.PausePending(seven);
    mgr.PausePending(seven);
    mgr.ResumePending(seven, false);
    EXPECT_EQ(qvtest::AudioMgrProbe::PausedCount(mgr), 1u);
    EXPECT_EQ(qvtest::AudioMgrProbe::PendingCount(mgr), 1u);
    RunThreeFrames();
    // The master resume clears the remaining pause count. Action 1 spent frames 0 to 2 paused, so
    // its launch moves from frame 10 to 13.
    mgr.ResumePending(CSxAudioMgr::Selection(), true);  // master resume
    EXPECT_EQ(qvtest::AudioMgrProbe::PausedCount(mgr), 0u);
    for (int i = 0; i < 5; ++i) RunThreeFrames();
    ASSERT_EQ(g_launches.size(), 2u);
    EXPECT_EQ(g_launches[0].tag, 2);
    EXPECT_EQ(g_launches[0].frame, 10u);
    EXPECT_EQ(g_launches[1].tag, 1);
    EXPECT_EQ(g_launches[1].frame, 13u) << "moved by the three frames spent paused";
}

TEST_F(PendingActionTest, ActionsResumedTogetherLaunchInTheOrderOfTheirTargets) {
    // Posted in one frame with one delay, paused and resumed together: they fall due in one
    // frame again, the lowest target element first, those of one element in posting order.
    struct Case {
        const char* name;
        std::vector<SxUniqueID> targets;  // in posting order
        std::vector<int> launched;        // tags (posting positions) in launch order
    };
    // For "mixed", sorting the targets 20, 30, 10 by target gives tags 2 (target 10), 0 (target
    // 20) and 1 (target 30).
    const Case cases[] = {
        {"descending", {30, 20, 10}, {2, 1, 0}},
        {"mixed", {20, 30, 10}, {2, 0, 1}},
        {"one element twice", {20, 10, 20}, {1, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Launches are cleared for each case, since the fixture is set up only once for the whole
        // loop.
        g_launches.clear();
        std::vector<TestAction> actions;
        actions.reserve(c.targets.size());
        for (size_t i = 0; i < c.targets.size(); ++i)
            actions.emplace_back(static_cast<int>(i), 4096, kPlay, c.targets[i]);
        for (auto& action : actions) Schedule(action);
        mgr.PausePending(CSxAudioMgr::Selection());
        RunThreeFrames();
        mgr.ResumePending(CSxAudioMgr::Selection(), false);
        for (int i = 0; i < 3; ++i) RunThreeFrames();
        std::vector<int> launched;
        for (const Launch& launch : g_launches) launched.push_back(launch.tag);
        EXPECT_EQ(launched, c.launched);
        ASSERT_EQ(g_launches.size(), c.targets.size());
        for (const Launch& launch : g_launches) EXPECT_EQ(launch.frame, g_launches[0].frame) << "one frame";
    }
}

TEST_F(PendingActionTest, MasterPauseHoldsEverythingAndStopDropsIt) {
    // a is due at frame 2 and is held for six frames, so after the master resume it launches at
    // frame 8.
    TestAction a(1, 2048, kPlay), b(2, 4096, kPlay);
    Schedule(a, 1);
    Schedule(b, 2);
    mgr.PausePending(CSxAudioMgr::Selection());
    RunThreeFrames();
    RunThreeFrames();
    EXPECT_TRUE(g_launches.empty());
    EXPECT_EQ(qvtest::AudioMgrProbe::PausedCount(mgr), 2u);
    CSxAudioMgr::Selection two;
    two.playingID = 2;
    // Stopping playing ID 2 drops b while it is paused and releases b's reference, which the check
    // on b.refs confirms.
    mgr.StopPending(two);
    mgr.ResumePending(CSxAudioMgr::Selection(), true);
    RunThreeFrames();
    ASSERT_EQ(g_launches.size(), 1u);
    EXPECT_EQ(g_launches[0].tag, 1);
    EXPECT_EQ(g_launches[0].frame, 8u);
    EXPECT_EQ(b.refs, 0);
}

}  // namespace

namespace {

// A posted event that lists first and second as its actions. refs starts at 1 for the test's own
// reference, and each AddRef before an Enqueue gives the message its reference.
struct TwoActionEvent : ISxPostedEvent {
    TwoActionEvent(TestAction& a, TestAction& b) : actions{&a, &b} {}
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    uint32_t ActionCount() const override { return 2; }
    ISxEventAction* Action(uint32_t i) const override { return actions[i]; }
    TestAction* actions[2];
    int refs = 1;
};

TEST_F(PendingActionTest, MessagesStopAndPauseTheWaitingActionsOfAnEventOrPlayingID) {
    TestAction first(1, 4096, kPlay + 1), second(2, 4096, kPlay + 1), third(3, 4096, kPlay + 1);
    Schedule(first, 5);
    Schedule(second, 5);
    Schedule(third, 6);
    TwoActionEvent event(first, second);

    // The pause names both the event and playing ID 5, so it holds first and second, while the
    // stop of playing ID 6 drops third.
    SxMsgExecuteActionOnEvent pause;
    pause.event = &event;
    pause.kind = SxActionOnEvent_Pause;
    pause.playingID = 5;
    event.AddRef();
    ASSERT_EQ(mgr.Enqueue(pause.header, sizeof pause), SX_Success);
    SxMsgStopPlayingID stop;
    stop.playingID = 6;
    ASSERT_EQ(mgr.Enqueue(stop.header, sizeof stop), SX_Success);
    mgr.RenderAudio();
    mgr.Perform();
    EXPECT_EQ(qvtest::AudioMgrProbe::PausedCount(mgr), 2u);
    EXPECT_EQ(qvtest::AudioMgrProbe::PendingCount(mgr), 0u) << "playing ID 6 stopped";
    EXPECT_EQ(event.refs, 1) << "the record's reference is dropped";
    EXPECT_EQ(third.refs, 0);

    // The copy keeps the event and playing ID 5, so the resume returns both paused actions to the
    // pending list. Nine frames are enough for their 4096-sample delay.
    SxMsgExecuteActionOnEvent resume = pause;
    resume.kind = SxActionOnEvent_Resume;
    event.AddRef();
    ASSERT_EQ(mgr.Enqueue(resume.header, sizeof resume), SX_Success);
    mgr.RenderAudio();
    mgr.Perform();
    EXPECT_EQ(qvtest::AudioMgrProbe::PendingCount(mgr), 2u);
    for (int i = 0; i < 3; ++i) RunThreeFrames();
    EXPECT_EQ(g_launches.size(), 2u);
}

}  // namespace
