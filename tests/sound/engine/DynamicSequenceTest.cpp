/*
 * Drives dynamic sequences through their public API on game object 5. Each test locks the
 * playlist, enqueues sounds, unlocks it and plays, then counts frames while a timed voice layer
 * records which sounds started and when they ended. The end-of-item callback writes each finished
 * item into the fixture's `ends` vector through a file-level pointer. SetUp sets that pointer
 * before the sequence opens, and TearDown clears it. Frames advances engine frames and voice ticks
 * together, so a test's frame count decides how far both the sequence and its voices move.
 */
#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "SxHierarchyFixture.h"
#include "SxTimedVoices.h"
#include "sound/engine/SxDynamicSequenceApi.h"
#include "sound/engine/dialogue/CSxDynamicSequence.h"
#include "sound/engine/upper/CSxURenderer.h"
#include "tests/sound/engine/SxNodeProbes.h"
#include "tests/sound/engine/SxRenderProbes.h"

using namespace SX;
namespace bw = bankwriter;
namespace DynSeq = SX::SoundEngine::DynamicSequence;

namespace {

constexpr SxGameObjectID kObject = 5;

// The item ends the game hears of: {audio node, custom value}.
std::vector<std::pair<SxUniqueID, void*>>* g_ends = nullptr;
// Ignores any other callback type, and any call made after TearDown has cleared g_ends. For an
// item end it keeps the node and the custom pointer given to Enqueue, so tests can tell items
// apart by the address of a, b or c.
void OnItemEnd(SxCallbackType type, SxCallbackInfo* info) {
    if (type != SxCallback_EndOfDynamicSequenceItem || !g_ends) return;
    auto* item = static_cast<SxDynamicSequenceItemCallbackInfo*>(info);
    g_ends->push_back({item->audioNodeID, item->pCustomInfo});
}

// Sounds 1 to 3 and a sequence opened on game object 5.
class DynamicSequence : public sxtest::HierarchyEngine {
protected:
    void SetUp() override {
        // Installed before the engine starts, the test's voices keep the engine's own out.
        EXPECT_TRUE(CSxLEngineCmds::SetVoiceLayer(&voices));
        HierarchyEngine::SetUp();
        // Pointed at the fixture's vector before Open, so that no item end of the sequence is
        // missed.
        g_ends = &ends;
        SoundEngine::RegisterGameObj(kObject);
        std::vector<bw::Bytes> records;
        // Sounds 1, 2 and 3 with a default source and node: the items the tests enqueue.
        for (uint32_t id = 1; id <= 3; ++id)
            records.push_back(bw::Record(SxHirc_Sound, bw::SoundBody(id, bw::Source(), bw::NodeBase())));
        ASSERT_EQ(Load(records), SX_Success);
        // Open registers OnItemEnd for item ends only and returns 0 on failure. ApplyMessages then
        // lets the engine act on the queued open before any test looks the sequence up.
        id = DynSeq::Open(kObject, SxCallback_EndOfDynamicSequenceItem, OnItemEnd, nullptr);
        ASSERT_NE(id, 0u);
        ApplyMessages();
    }
    void TearDown() override {
        // Two frames after StopAll let the stop be processed before the voice layer is removed.
        // g_ends is cleared before the engine goes, so a late item end is dropped by OnItemEnd.
        SoundEngine::StopAll();
        RunFrame();
        RunFrame();
        CSxLEngineCmds::RemoveVoiceLayer(&voices);
        g_ends = nullptr;
        HierarchyEngine::TearDown();
    }
    // Each engine frame is followed by one tick of the timed voices; the ticks are what let a
    // started voice reach its end.
    void Frames(uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            RunFrame();
            voices.Tick();
        }
    }
    // The sequence does not see the new items until UnlockPlaylist succeeds.
    void Enqueue(std::vector<std::pair<SxUniqueID, void*>> items) {
        SxDynSeqPlaylist* playlist = DynSeq::LockPlaylist(id);
        ASSERT_NE(playlist, nullptr);
        for (const auto& item : items) playlist->Enqueue(item.first, 0, item.second);
        EXPECT_EQ(DynSeq::UnlockPlaylist(id), SX_Success);
    }
    // Null once the sequence has been released from the index, as after a close.
    CSxDynamicSequence* Sequence() { return Find<CSxDynamicSequence>(SxIndex_DynamicSequence, id); }

    sxtest::TimedVoices voices;
    std::vector<std::pair<SxUniqueID, void*>> ends;
    SxPlayingID id = 0;
    // Only their addresses matter: they come back as the custom values of item ends.
    int a = 0, b = 0, c = 0;  // custom values
};

TEST_F(DynamicSequence, AnEmptyPlaylistWaitsUntilItemsAreUnlocked) {
    // Played with nothing enqueued, the sequence sits in State_Waiting rather than stopping.
    EXPECT_EQ(DynSeq::Play(id), SX_Success);
    ApplyMessages();
    ASSERT_NE(Sequence(), nullptr);
    EXPECT_EQ(qvtest::DynamicSequenceProbe::CurrentState(*Sequence()), CSxDynamicSequence::State_Waiting);
    Enqueue({{1, &a}, {2, &b}});
    Frames(30);
    EXPECT_EQ(voices.Order(), (std::vector<SxUniqueID>{1, 2})) << "the unlock let the waiting sequence go on";
    EXPECT_EQ(ends, (std::vector<std::pair<SxUniqueID, void*>>{{1, &a}, {2, &b}}));
    EXPECT_GE(voices.voices[1].startFrame, voices.voices[0].endFrame) << "one item after the other";
    // Back to waiting once items 1 and 2 are used up, so the later enqueue of 3 plays without
    // another Play.
    EXPECT_EQ(qvtest::DynamicSequenceProbe::CurrentState(*Sequence()), CSxDynamicSequence::State_Waiting);
    // More items later go on from there.
    Enqueue({{3, &c}});
    Frames(10);
    EXPECT_EQ(voices.Order(), (std::vector<SxUniqueID>{1, 2, 3}));
}

TEST_F(DynamicSequence, PlaylistEditsWhileAnItemPlaysDecideWhatFollows) {
    // Item 1 gets a length of 300, so it is still playing when the playlist is edited two frames
    // later.
    voices.lengths = {{1, 300.0f}};
    Enqueue({{1, &a}, {2, &b}});
    DynSeq::Play(id);
    Frames(2);
    ASSERT_EQ(voices.Order(), (std::vector<SxUniqueID>{1}));
    // Cleared and refilled while item 1 plays: an item with no node is only reported.
    {
        SxDynSeqPlaylist* playlist = DynSeq::LockPlaylist(id);
        ASSERT_NE(playlist, nullptr);
        // Item 1 has already been taken off the playlist, so only item 2 is left to clear.
        EXPECT_EQ(playlist->Length(), 1u) << "item 2 waits its turn";
        playlist->RemoveAll();
        playlist->Enqueue(0, 0, &c);
        playlist->Enqueue(3, 0, &b);
        EXPECT_EQ(DynSeq::UnlockPlaylist(id), SX_Success);
    }
    Frames(40);
    EXPECT_EQ(voices.Order(), (std::vector<SxUniqueID>{1, 3}));
    // Item 0 has no node, so it starts no voice, yet its end is reported in order between item 1's
    // end and item 3's, with its own custom value.
    EXPECT_EQ(ends, (std::vector<std::pair<SxUniqueID, void*>>{{1, &a}, {0, &c}, {3, &b}}));
}

TEST_F(DynamicSequence, TheLockHoldsTheSequenceAndOnlyItsOwnerUnlocks) {
    EXPECT_EQ(DynSeq::UnlockPlaylist(id), SX_Fail) << "nothing to unlock";
    SxDynSeqPlaylist* playlist = DynSeq::LockPlaylist(id);
    ASSERT_NE(playlist, nullptr);
    SXRESULT fromOtherThread = SX_Success;
    // The lock belongs to the locking thread, so an unlock from a second thread fails and leaves
    // the lock held.
    std::thread other([&] { fromOtherThread = DynSeq::UnlockPlaylist(id); });
    other.join();
    EXPECT_EQ(fromOtherThread, SX_Fail) << "another thread cannot release the lock";
    // Closed while locked: the lock's reference keeps it until the unlock.
    EXPECT_EQ(DynSeq::Close(id), SX_Success);
    ApplyMessages();
    EXPECT_NE(Sequence(), nullptr);
    EXPECT_EQ(DynSeq::Play(id), SX_Fail) << "a closed sequence refuses calls";
    EXPECT_EQ(DynSeq::LockPlaylist(id), nullptr);
    // This enqueue into the held playlist after the close never plays: five frames later no voice
    // has started.
    playlist->Enqueue(1);
    EXPECT_EQ(DynSeq::UnlockPlaylist(id), SX_Success);
    EXPECT_EQ(Sequence(), nullptr) << "the unlock let the closed sequence go";
    EXPECT_EQ(DynSeq::UnlockPlaylist(id), SX_Fail);
    Frames(5);
    EXPECT_TRUE(voices.voices.empty());
}

TEST_F(DynamicSequence, PausesCountAndBreakLetsTheItemFinishAlone) {
    voices.lengths = {{1, 300.0f}};
    Enqueue({{1, &a}, {2, &b}});
    DynSeq::Play(id);
    Frames(2);
    ASSERT_EQ(voices.Order(), (std::vector<SxUniqueID>{1}));
    CSxPBI* first = voices.voices[0].instance;
    // Two pauses count as two, so only the second Resume clears the pause.
    DynSeq::Pause(id);
    DynSeq::Pause(id);
    Frames(2);
    EXPECT_TRUE(first->IsPaused());
    DynSeq::Resume(id);
    Frames(2);
    EXPECT_TRUE(first->IsPaused()) << "two pauses need two resumes";
    DynSeq::Resume(id);
    Frames(2);
    EXPECT_FALSE(first->IsPaused());
    // Break stops the sequence from going past item 1 but lets item 1 play to its end; the state
    // then reads State_Stopped.
    DynSeq::Break(id);
    Frames(40);
    EXPECT_EQ(voices.Order(), (std::vector<SxUniqueID>{1})) << "nothing follows a break";
    EXPECT_TRUE(voices.voices[0].finished) << "the item played to its end";
    EXPECT_EQ(qvtest::DynamicSequenceProbe::CurrentState(*Sequence()), CSxDynamicSequence::State_Stopped);
    // Played again, the sequence goes on with what is left.
    DynSeq::Play(id);
    Frames(10);
    EXPECT_EQ(voices.Order(), (std::vector<SxUniqueID>{1, 2}));
    DynSeq::Stop(id);
    Frames(2);
    EXPECT_EQ(qvtest::URendererProbe::ActiveCount(), 0u);
}

TEST_F(DynamicSequence, ActionsOnEverythingReachTheSequence) {
    // Events 301 and 311 pause and resume everything on their game object.
    ASSERT_EQ(Load({bw::Record(SxHirc_Action, bw::ActionBody(300, 0x0205, 0, {}, {}, bw::ActiveParams(4, 1, {}))),
                    bw::Record(SxHirc_Event, bw::EventBody(301, {300})),
                    bw::Record(SxHirc_Action, bw::ActionBody(310, 0x0305, 0, {}, {}, bw::ActiveParams(4, 0, {}))),
                    bw::Record(SxHirc_Event, bw::EventBody(311, {310}))}),
              SX_Success);
    // Both items are long enough to still be playing across the pause and the stop.
    voices.lengths = {{1, 300.0f}, {2, 300.0f}};
    Enqueue({{1, &a}, {2, &b}, {3, &c}});
    DynSeq::Play(id);
    Frames(2);
    ASSERT_EQ(voices.Order(), (std::vector<SxUniqueID>{1}));
    SoundEngine::PostEvent(301, kObject);
    Frames(30);
    // The pause on everything on object 5 reaches the sequence as one pause count, and item 2 does
    // not start while it holds.
    EXPECT_EQ(Sequence()->PauseCount(), 1u);
    EXPECT_EQ(voices.Order(), (std::vector<SxUniqueID>{1})) << "the paused item holds and nothing follows";
    SoundEngine::PostEvent(311, kObject);
    Frames(20);
    EXPECT_EQ(Sequence()->PauseCount(), 0u);
    ASSERT_EQ(voices.Order(), (std::vector<SxUniqueID>{1, 2}));
    // Stopping everything stops the sequence: the item that plays ends and none follows.
    SoundEngine::StopAll();
    Frames(30);
    EXPECT_EQ(voices.Order(), (std::vector<SxUniqueID>{1, 2}));
    EXPECT_EQ(qvtest::DynamicSequenceProbe::CurrentState(*Sequence()), CSxDynamicSequence::State_Stopped);
    // Played again, it goes on with what is left.
    DynSeq::Play(id);
    Frames(2);
    EXPECT_EQ(voices.Order(), (std::vector<SxUniqueID>{1, 2, 3}));
}

}  // namespace
