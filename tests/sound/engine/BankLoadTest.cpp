/*
 * Drives the bank manager through the SoundEngine API on a running engine and checks the result
 * with bank probes, the object count and the default pool's usage. Loading, unloading and
 * preparation complete on the bank thread. Tests therefore wait with RunUntil wherever objects or
 * callbacks may arrive later than the call returns. The completion records are filled from that
 * thread and read back on the test thread: its thread name, the bank ID it reports and its result.
 * Each fixture resets the bank folder after the engine's teardown, so a folder one test sets does
 * not reach the next.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "SxBankFixture.h"
#include "platform/os/Threads.h"
#include "sound/engine/CSxEngine.h"
#include "sound/engine/base/SxAudioThread.h"
#include "sound/engine/bank/SxBankSource.h"
#include "sound/engine/base/SxAudioThread.h"
#include "sound/engine/environments/CSxEnvironmentsMgr.h"
#include "sound/engine/hierarchy/CSxParentNode.h"
#include "sound/engine/rtpc/CSxRTPCMgr.h"
#include "sound/engine/states/CSxStateMgr.h"
#include "support/TempTree.h"
#include "tests/sound/engine/SxBankProbe.h"

namespace {

using namespace SX;
namespace bw = bankwriter;
using sxtest::AlignedBank;

// Atomic because the end callback may run on another thread. Each test sets it to 0 before
// posting.
std::atomic<int> g_ended{0};
void CountEnd(SxCallbackType type, SxCallbackInfo*) {
    if (type == SxCallback_EndOfEvent) ++g_ended;
}

// Filled in by Record from the bank thread and read by the test through RunUntil. The result
// starts as SX_Fail, so a completion that never ran does not read as success.
struct Completion {
    std::atomic<int> calls{0};
    std::atomic<SXRESULT> result{SX_Fail};
    std::atomic<SxBankID> bankID{0};
    std::string threadName;
};
void Record(SxBankID bankID, SXRESULT result, SxMemPoolId, void* cookie) {
    auto* c = static_cast<Completion*>(cookie);
    // Records the name of the thread the completion ran on, which the tests compare with the bank
    // thread's name.
    c->threadName = platform::CurrentThreadName();
    c->bankID = bankID;
    c->result = result;
    // Incremented last, so a test that sees the new count also sees the fields written before it.
    ++c->calls;
}

class BankLoad : public sxtest::BankEngine {
protected:
    void TearDown() override {
        sxtest::BankEngine::TearDown();
        // Runs after the base teardown, so a folder set by a test does not reach the next one.
        SxSetBankFolder("");
    }
};

// The whole road: a written bank loaded, its media found, its event played to its end, the bank
// unloaded, and every object and byte of the default pool gone again.
TEST_F(BankLoad, LoadedFromMemoryPlaysAndUnloadGivesEverythingBack) {
    // Taken before the load so the end can check that the unload gave back every byte.
    const uint32_t before = PoolUsed();
    // Copied into aligned memory, because a load from memory refuses a misaligned pointer.
    const AlignedBank bank(bw::WriteBank(sxtest::PlayableBank(77)));
    SxBankID bankID = 0;
    ASSERT_EQ(SoundEngine::LoadBank(bank.Data(), bank.Size(), bankID), SX_Success);
    EXPECT_EQ(bankID, 77u);
    EXPECT_TRUE(qvtest::BankProbe::IsBankLoaded(SxEngine().BankMgr(), 77));
    EXPECT_EQ(ObjectCount(), 4u);

    SxMediaRef media;
    ASSERT_TRUE(SxEngine().BankMgr().GetMedia(310, media));
    ASSERT_EQ(media.size, 100u);
    EXPECT_EQ(media.data[99], 10);
    EXPECT_EQ(media.bank->ID(), 77u);
    // Every GetMedia must be matched by a ReleaseMedia. A reference left held keeps the bank's
    // media from going, as a later test shows.
    SxEngine().BankMgr().ReleaseMedia(310, media);

    SoundEngine::RegisterGameObj(5);
    g_ended = 0;
    EXPECT_NE(SoundEngine::PostEvent(12, 5, SxCallback_EndOfEvent, CountEnd), 0u);
    EXPECT_TRUE(RunUntil([] { return g_ended == 1; }));
    SoundEngine::UnregisterGameObj(5);

    SxMemPoolId pool = 0;
    ASSERT_EQ(SoundEngine::UnloadBank(77, &pool), SX_Success);
    // A bank loaded from memory reports no pool of its own.
    EXPECT_EQ(pool, SxInvalidPoolId);
    // Objects may be removed after UnloadBank returns, so the count is polled.
    EXPECT_TRUE(RunUntil([] { return ObjectCount() == 0; }));
    EXPECT_EQ(qvtest::BankProbe::BankCount(SxEngine().BankMgr()), 0u);
    EXPECT_EQ(qvtest::BankProbe::MediaCount(SxEngine().BankMgr()), 0u);
    EXPECT_FALSE(SxEngine().BankMgr().GetMedia(310, media));
    EXPECT_EQ(PoolUsed(), before);
}

// From a file by name: the data gets a pool of its own, which goes with the bank.
TEST_F(BankLoad, LoadedByNameFromAFileKeepsItsMediaInAPoolOfItsOwn) {
    qvtest::TempTree tree;
    // The bank's ID is the hash of "Game", the name the load by file name resolves to.
    sxtest::WriteBankFile(tree, "Game.bnk", bw::WriteBank(sxtest::PlayableBank(SoundEngine::GetIDFromString("Game"))));
    const uint32_t before = PoolUsed();
    SxBankID bankID = 0;
    ASSERT_EQ(SoundEngine::LoadBank("Game.bnk", SxInvalidPoolId, bankID), SX_Success);
    EXPECT_EQ(bankID, SoundEngine::GetIDFromString("Game"));
    SxMediaRef media;
    ASSERT_TRUE(SxEngine().BankMgr().GetMedia(310, media));
    EXPECT_EQ(media.data[0], 10);
    SxEngine().BankMgr().ReleaseMedia(310, media);
    // A missing file fails with FileNotFound and leaves the loaded bank as it is.
    EXPECT_EQ(SoundEngine::LoadBank("Missing.bnk", SxInvalidPoolId, bankID), SX_FileNotFound);

    ASSERT_EQ(SoundEngine::UnloadBank("Game.bnk"), SX_Success);
    // The waiting by-name unload has removed the objects by the time it returns, so no polling is
    // needed.
    EXPECT_EQ(ObjectCount(), 0u);
    EXPECT_EQ(qvtest::BankProbe::MediaCount(SxEngine().BankMgr()), 0u);
    EXPECT_EQ(PoolUsed(), before);
}

TEST_F(BankLoad, ABankLoadedTwiceReportsAlreadyLoadedAndStaysOnce) {
    const AlignedBank bank(bw::WriteBank(sxtest::PlayableBank(77)));
    SxBankID bankID;
    ASSERT_EQ(SoundEngine::LoadBank(bank.Data(), bank.Size(), bankID), SX_Success);
    // The second load is refused and does not add a second copy.
    EXPECT_EQ(SoundEngine::LoadBank(bank.Data(), bank.Size(), bankID), SX_BankAlreadyLoaded);
    EXPECT_EQ(qvtest::BankProbe::BankCount(SxEngine().BankMgr()), 1u);
    EXPECT_EQ(SoundEngine::UnloadBank(77), SX_Success);
    EXPECT_EQ(SoundEngine::UnloadBank(77), SX_Success);  // not loaded: nothing to do
    EXPECT_EQ(ObjectCount(), 0u);
}

TEST_F(BankLoad, MemoryThatIsMisalignedOrTooShortIsRefusedUnqueued) {
    const AlignedBank bank(bw::WriteBank(sxtest::PlayableBank(77)));
    SxBankID bankID;
    EXPECT_EQ(SoundEngine::LoadBank(bank.Data() + 1, bank.Size() - 1, bankID), SX_InvalidParameter);
    // 23 bytes is shorter than any bank the load accepts, and it is refused at the call.
    EXPECT_EQ(SoundEngine::LoadBank(bank.Data(), 23, bankID), SX_InvalidParameter);
    EXPECT_EQ(SoundEngine::LoadBank(static_cast<const void*>(nullptr), 100, bankID), SX_InvalidParameter);
    EXPECT_EQ(qvtest::BankProbe::BankCount(SxEngine().BankMgr()), 0u);
}

TEST_F(BankLoad, ABankNameIsCutAtItsExtensionBeforeHashing) {
    // The extension is cut off, and "init" hashes the same as "Init", so the hash ignores case.
    EXPECT_EQ(SxEngine().BankMgr().BankIDFromName("Init.bnk"), SoundEngine::GetIDFromString("Init"));
    EXPECT_EQ(SxEngine().BankMgr().BankIDFromName("init"), SoundEngine::GetIDFromString("Init"));
}

// Two banks holding one event: the first object stays and each bank holds a reference.
TEST_F(BankLoad, AnEventInTwoBanksStaysUntilBothAreUnloaded) {
    const AlignedBank first(bw::WriteBank(sxtest::PlayableBank(1)));
    const AlignedBank second(bw::WriteBank(sxtest::PlayableBank(2)));
    SxBankID id;
    ASSERT_EQ(SoundEngine::LoadBank(first.Data(), first.Size(), id), SX_Success);
    // The added reference keeps this pointer valid across the second load and the first unload.
    CSxIndexable* event = SxEngine().ObjectIndex().GetPtrAndAddRef(SxIndex_Event, 12);
    ASSERT_NE(event, nullptr);
    ASSERT_EQ(SoundEngine::LoadBank(second.Data(), second.Size(), id), SX_Success);
    ASSERT_EQ(SoundEngine::UnloadBank(1), SX_Success);
    CSxIndexable* still = SxEngine().ObjectIndex().GetPtrAndAddRef(SxIndex_Event, 12);
    // The second bank's copy of event 12 did not replace the first object.
    EXPECT_EQ(still, event);
    {
        // The references are given back with g_csMain held.
        platform::Lock lock(g_csMain);
        still->Release();
        event->Release();
    }
    // The media stay too, from the second bank.
    SxMediaRef media;
    ASSERT_TRUE(SxEngine().BankMgr().GetMedia(310, media));
    // Media 310 is now served from bank 2.
    EXPECT_EQ(media.bank->ID(), 2u);
    SxEngine().BankMgr().ReleaseMedia(310, media);
    ASSERT_EQ(SoundEngine::UnloadBank(2), SX_Success);
    EXPECT_EQ(ObjectCount(), 0u);
}

// A source still playing the bank's media keeps its memory after the unload; the unload
// reports when the last media reference goes, and no new source is given that bank.
TEST_F(BankLoad, MediaInUseKeepTheBankUntilReleased) {
    const AlignedBank bank(bw::WriteBank(sxtest::PlayableBank(77)));
    SxBankID id;
    ASSERT_EQ(SoundEngine::LoadBank(bank.Data(), bank.Size(), id), SX_Success);
    SxMediaRef playing;
    // Held as a playing source would hold it, across the unload.
    ASSERT_TRUE(SxEngine().BankMgr().GetMedia(310, playing));
    Completion done;
    ASSERT_EQ(SoundEngine::UnloadBank(77, Record, &done), SX_Success);
    // The bank's objects go even though its media are still held.
    EXPECT_TRUE(RunUntil([] { return ObjectCount() == 0; }));
    SxMediaRef another;
    // Once the bank is unloading, no new reference to its media is given.
    EXPECT_FALSE(SxEngine().BankMgr().GetMedia(310, another));
    // The completion waits for the held media reference to be released.
    EXPECT_EQ(done.calls, 0);
    EXPECT_EQ(playing.data[0], 10);
    SxEngine().BankMgr().ReleaseMedia(310, playing);
    // Releasing the last reference lets the unload finish and its completion run.
    EXPECT_TRUE(RunUntil([&] { return done.calls == 1; }));
    EXPECT_EQ(done.result, SX_Success);
    EXPECT_EQ(done.threadName, "SX::BankManager");
    EXPECT_EQ(qvtest::BankProbe::BankCount(SxEngine().BankMgr()), 0u);
}

// Completions run on the bank thread with no lock held: a callback may queue more bank work
// and cancel cookies itself.
struct Gate {
    // entered tells the test that the bank thread is inside the callback; open keeps it there
    // until the test sets it.
    platform::Event open{true, false};
    platform::Event entered{true, false};
};
void WaitAtGate(SxBankID, SXRESULT, SxMemPoolId, void* cookie) {
    auto* gate = static_cast<Gate*>(cookie);
    gate->entered.Set();
    // Blocks the bank thread, so the work queued next waits behind this completion.
    gate->open.Wait();
}

TEST_F(BankLoad, CancelledCookiesDropOnlyTheCompletionsAlreadyQueued) {
    const AlignedBank bank(bw::WriteBank(sxtest::PlayableBank(77)));
    Gate gate;
    SxBankID id;
    ASSERT_EQ(SoundEngine::LoadBank(bank.Data(), bank.Size(), WaitAtGate, &gate, id), SX_Success);
    // From here on the bank thread is blocked, so the next unloads are queued and not yet run.
    gate.entered.Wait();
    Completion cancelled;
    // Banks 5 and 6 are not loaded; their unloads still queue completions on the cookie.
    ASSERT_EQ(SoundEngine::UnloadBank(5, Record, &cancelled), SX_Success);
    ASSERT_EQ(SoundEngine::UnloadBank(6, Record, &cancelled), SX_Success);
    // Drops the two completions already queued for this cookie.
    SoundEngine::CancelBankCallbackCookie(&cancelled);
    // Queued after the cancel, so its completion still runs.
    ASSERT_EQ(SoundEngine::UnloadBank(7, Record, &cancelled), SX_Success);
    gate.open.Set();
    // Only bank 7's completion arrives; those for 5 and 6 never do.
    EXPECT_TRUE(RunUntil([&] { return cancelled.calls == 1; }));
    EXPECT_EQ(cancelled.bankID, 7u);
    EXPECT_EQ(cancelled.threadName, "SX::BankManager");
    // No completion for the cookie is left in the callback list.
    EXPECT_EQ(qvtest::BankCallbackProbe::PendingCount(SxEngine().BankMgr().Callbacks(), &cancelled), 0u);
    ASSERT_EQ(SoundEngine::UnloadBank(77), SX_Success);
}

struct Chained {
    std::atomic<int> calls{0};
    Completion inner;
};
void QueueMoreFromCallback(SxBankID, SXRESULT, SxMemPoolId, void* cookie) {
    auto* chained = static_cast<Chained*>(cookie);
    SoundEngine::CancelBankCallbackCookie(&chained->inner);  // takes the callback list's lock
    SoundEngine::UnloadBank(9, Record, &chained->inner);     // and the queue's
    ++chained->calls;
}

TEST_F(BankLoad, ACallbackMayQueueMoreBankWork) {
    Chained chained;
    // Bank 8 is not loaded. Its completion runs QueueMoreFromCallback on the bank thread.
    ASSERT_EQ(SoundEngine::UnloadBank(8, QueueMoreFromCallback, &chained), SX_Success);
    // The unload queued from inside the callback runs and reports bank 9, so the bank thread did
    // not block on its own locks.
    EXPECT_TRUE(RunUntil([&] { return chained.inner.calls == 1; }));
    EXPECT_EQ(chained.calls, 1);
    EXPECT_EQ(chained.inner.bankID, 9u);
}

TEST_F(BankLoad, SettingsAndEnvironmentCurvesReachTheirManagers) {
    bw::BankFile file;
    file.id = 40;
    file.withSettings = true;
    file.settings.volumeThreshold = -40.0f;
    file.settings.maxVoices = 33;
    file.settings.stateGroups = {{500, 250, {{1, 2, 80}}}};
    file.settings.switchMappings = {{600, 601, {{0.0f, 7, SxCurve_Constant}, {50.0f, 8, SxCurve_Constant}}}};
    file.settings.gameParameterDefaults = {{601, 75.0f}, {602, 3.0f}};
    file.withEnvironment = true;
    file.environment[2] = {true, 0, {{0.0f, 0.0f, SxCurve_Linear}, {100.0f, -20.0f, SxCurve_Linear}}};
    const AlignedBank bank(bw::WriteBank(file));
    SxBankID id;
    ASSERT_EQ(SoundEngine::LoadBank(bank.Data(), bank.Size(), id), SX_Success);
    EXPECT_TRUE(SxEngine().StateMgr().IsStateGroupRegistered(500));
    // A null game object reads the parameter's global value, here the bank's default.
    EXPECT_FLOAT_EQ(SxEngine().RTPCMgr().GetRTPCValue(602, nullptr), 3.0f);
    EXPECT_FLOAT_EQ(g_fVolumeThresholdDB, -40.0f);
    EXPECT_EQ(g_u16MaxNumVoices, 33);
    // The curve is linear from 0 dB at 0 to -20 dB at 100, so 50 gives -10 dB.
    EXPECT_FLOAT_EQ(SxEngine().EnvironmentsMgr().GetCurveValue(SxCurve_Occlusion, SxCurveTarget_Volume, 50.0f), -10.0f);
    ASSERT_EQ(SoundEngine::UnloadBank(40), SX_Success);
}

// A bank whose header says it carries feedback data ends every node record with a motion bus
// ID: the mixer keeps its child and its motion bus, and a bank without the flag read after it
// is read without one. A motion bus that is not loaded fails the bank.
TEST_F(BankLoad, ABankWithFeedbackDataReadsTheMotionBusOfEveryNode) {
    // Builds a bank with the feedback flag set: motion bus 22, and sound 20 as the child of mixer
    // 21, whose motion bus is the argument.
    auto feedbackBank = [](uint32_t bankID, uint32_t motionBus) {
        bw::BankFile file;
        file.id = bankID;
        file.feedback = 1;
        bw::Bus bus;
        bus.withFeedbackBus = true;
        bw::NodeBase sound, mixer;
        sound.parentID = 21;
        // With the flag set, every node record carries a motion bus ID field.
        sound.withFeedbackBus = mixer.withFeedbackBus = true;
        mixer.feedbackBusID = motionBus;
        file.records = {bw::Record(SxHirc_FeedbackBus, bw::BusBody(22, bus)),
                        bw::Record(SxHirc_Sound, bw::SoundBody(20, bw::Source(), sound)),
                        bw::Record(SxHirc_ActorMixer, bw::ActorMixerBody(21, mixer, {20}))};
        return bw::WriteBank(file);
    };
    SxBankID id;
    {
        const AlignedBank bank(feedbackBank(42, 22));
        ASSERT_EQ(SoundEngine::LoadBank(bank.Data(), bank.Size(), id), SX_Success);
        CSxIndexable* mixer = SxEngine().ObjectIndex().GetPtrAndAddRef(SxIndex_Node, 21);
        CSxIndexable* sound = SxEngine().ObjectIndex().GetPtrAndAddRef(SxIndex_Node, 20);
        ASSERT_TRUE(mixer && sound);
        // The mixer kept its child, so reading the extra field left the rest of the record in
        // place.
        EXPECT_EQ(static_cast<CSxParentNode*>(mixer)->ChildCount(), 1u);
        EXPECT_EQ(static_cast<CSxParameterNodeBase*>(sound)->Parent(), mixer);
        EXPECT_EQ(static_cast<CSxParameterNodeBase*>(mixer)->FeedbackBusID(), 22u);
        // The sound's own motion bus is left at 0.
        EXPECT_EQ(static_cast<CSxParameterNodeBase*>(sound)->FeedbackBusID(), 0u);
        mixer->Release();
        sound->Release();
    }
    {
        // A bank without the flag, read after the feedback bank, must be read without the field.
        // Its mixer 13 still finds its child.
        const AlignedBank plain(bw::WriteBank(sxtest::PlayableBank(43)));
        ASSERT_EQ(SoundEngine::LoadBank(plain.Data(), plain.Size(), id), SX_Success);
        CSxIndexable* mixer = SxEngine().ObjectIndex().GetPtrAndAddRef(SxIndex_Node, 13);
        ASSERT_TRUE(mixer);
        EXPECT_EQ(static_cast<CSxParentNode*>(mixer)->ChildCount(), 1u);
        mixer->Release();
    }
    ASSERT_EQ(SoundEngine::UnloadBank(42), SX_Success);
    ASSERT_EQ(SoundEngine::UnloadBank(43), SX_Success);
    const AlignedBank unknownBus(feedbackBank(44, 99));
    // Bus 99 is in no loaded bank, so the load fails.
    EXPECT_EQ(SoundEngine::LoadBank(unknownBus.Data(), unknownBus.Size(), id), SX_Fail);
    // The failed load leaves none of its objects behind.
    EXPECT_EQ(ObjectCount(), 0u);
}

// The game's own threshold is not overridden by a bank.
TEST_F(BankLoad, AThresholdTheGameSetWinsOverTheBanks) {
    // Set by the game before the bank is loaded; the bank's -60 dB must not replace it.
    ASSERT_EQ(SoundEngine::SetVolumeThreshold(-30.0f), SX_Success);
    bw::BankFile file;
    file.id = 41;
    file.withSettings = true;
    file.settings.volumeThreshold = -60.0f;
    const AlignedBank bank(bw::WriteBank(file));
    SxBankID id;
    ASSERT_EQ(SoundEngine::LoadBank(bank.Data(), bank.Size(), id), SX_Success);
    EXPECT_FLOAT_EQ(g_fVolumeThresholdDB, -30.0f);
    ASSERT_EQ(SoundEngine::UnloadBank(41), SX_Success);
}

// Preparing an event reads the structure of the bank its play action names and copies the
// media it plays; two preparations need two unpreparations.
TEST_F(BankLoad, PreparedEventsLoadTheirBankAndMediaUntilUnprepared) {
    qvtest::TempTree tree;
    const SxBankID media = SoundEngine::GetIDFromString("Media");
    bw::BankFile mediaBank;
    mediaBank.id = media;
    // Sound 10 plays media 310 from memory, sound 13 streams file 321 with its head, media 320,
    // in the bank.
    mediaBank.media = {{310, bw::Bytes(64, 9)}, {320, bw::Bytes(64, 3)}, {999, bw::Bytes(64, 1)}};
    bw::Source source;
    source.mediaID = 310;
    bw::Source prefetched;
    prefetched.streamType = 2;
    prefetched.mediaID = 320;
    prefetched.fileID = 321;
    mediaBank.records = {bw::Record(SxHirc_Sound, bw::SoundBody(10, source, bw::NodeBase())),
                         bw::Record(SxHirc_Sound, bw::SoundBody(13, prefetched, bw::NodeBase()))};
    sxtest::WriteBankFile(tree, "Media.bnk", bw::WriteBank(mediaBank));
    bw::BankFile events;
    events.id = 50;
    events.bankNames = {{media, "Media"}};
    events.records = {bw::Record(SxHirc_Action, bw::ActionBody(11, 0x0403, 10, {}, {}, bw::PlayParams(4, media))),
                      bw::Record(SxHirc_Action, bw::ActionBody(14, 0x0403, 13, {}, {}, bw::PlayParams(4, media))),
                      bw::Record(SxHirc_Event, bw::EventBody(12, {11, 14}))};
    const AlignedBank eventBank(bw::WriteBank(events));
    SxBankID id;
    ASSERT_EQ(SoundEngine::LoadBank(eventBank.Data(), eventBank.Size(), id), SX_Success);

    const uint32_t before = PoolUsed();
    const SxUniqueID event = 12;
    ASSERT_EQ(SoundEngine::PrepareEvent(SxPreparation_Load, &event, 1), SX_Success);
    EXPECT_TRUE(qvtest::BankProbe::HasMedia(SxEngine().BankMgr(), 310));
    // Streamed sound 13 needs only its head, media 320, copied.
    EXPECT_TRUE(qvtest::BankProbe::HasMedia(SxEngine().BankMgr(), 320)) << "the streamed sound's head";
    EXPECT_FALSE(qvtest::BankProbe::HasMedia(SxEngine().BankMgr(), 999));  // only what the event plays
    // The Media bank's structure is read for the preparation, but the bank is not registered as
    // loaded.
    EXPECT_FALSE(qvtest::BankProbe::IsBankLoaded(SxEngine().BankMgr(), media));
    // Five objects: the events bank's two actions and one event, plus the Media bank's sounds 10
    // and 13.
    EXPECT_EQ(ObjectCount(), 5u);
    ASSERT_EQ(SoundEngine::PrepareEvent(SxPreparation_Load, &event, 1), SX_Success);
    // Preparations are counted per event, so each needs its own unpreparation.
    EXPECT_EQ(qvtest::BankProbe::EventPreparationCount(SxEngine().BankMgr(), 12), 2u);

    ASSERT_EQ(SoundEngine::PrepareEvent(SxPreparation_Unload, &event, 1), SX_Success);
    // One preparation is still held, so the media stay.
    EXPECT_TRUE(qvtest::BankProbe::HasMedia(SxEngine().BankMgr(), 310));
    ASSERT_EQ(SoundEngine::PrepareEvent(SxPreparation_Unload, &event, 1), SX_Success);
    EXPECT_FALSE(qvtest::BankProbe::HasMedia(SxEngine().BankMgr(), 310));
    EXPECT_FALSE(qvtest::BankProbe::HasMedia(SxEngine().BankMgr(), 320));
    // Back to the events bank's own three objects.
    EXPECT_EQ(ObjectCount(), 3u);
    // The copied media's memory is all given back.
    EXPECT_EQ(PoolUsed(), before);

    const SxUniqueID unknown = 4040;
    EXPECT_EQ(SoundEngine::PrepareEvent(SxPreparation_Load, &unknown, 1), SX_IDNotFound);
    // A count of zero is refused.
    EXPECT_EQ(SoundEngine::PrepareEvent(SxPreparation_Load, &event, 0), SX_InvalidParameter);
    ASSERT_EQ(SoundEngine::UnloadBank(50), SX_Success);
}

TEST_F(BankLoad, APreparedBankKeepsItsStructureAndMediaUntilUnprepared) {
    qvtest::TempTree tree;
    const SxBankID game = SoundEngine::GetIDFromString("Game");
    sxtest::WriteBankFile(tree, "Game.bnk", bw::WriteBank(sxtest::PlayableBank(game)));
    SxEngine().BankMgr().BankIDFromName("Game.bnk");
    ASSERT_EQ(SoundEngine::PrepareBank(SxPreparation_Load, game), SX_Success);
    // The bank's objects and media come in as a load would bring them.
    EXPECT_EQ(ObjectCount(), 4u);
    EXPECT_TRUE(qvtest::BankProbe::HasMedia(SxEngine().BankMgr(), 310));
    ASSERT_EQ(SoundEngine::PrepareBank(SxPreparation_Unload, game), SX_Success);
    EXPECT_EQ(ObjectCount(), 0u);
    EXPECT_EQ(qvtest::BankProbe::MediaCount(SxEngine().BankMgr()), 0u);
    EXPECT_EQ(qvtest::BankProbe::BankCount(SxEngine().BankMgr()), 0u);
}

// Every form of the bank calls that names a bank (8-bit or wide name, waiting or with a
// callback) reaches the bank of that name: its objects come and go, and a callback reports the
// bank's ID once.
TEST_F(BankLoad, EveryNamedFormOfTheBankCallsReachesItsBank) {
    qvtest::TempTree tree;
    const SxBankID game = SoundEngine::GetIDFromString("Game");
    sxtest::WriteBankFile(tree, "Game.bnk", bw::WriteBank(sxtest::PlayableBank(game)));
    // A call given a completion uses its callback form; without one, its waiting form.
    using Call = std::function<SXRESULT(Completion*)>;
    SxBankID id = 0;
    // A generic lambda, so the same helper builds the call for both char and wchar_t names.
    const auto load = [&id](const auto* name) {
        return [name, &id](Completion* c) {
            return c ? SoundEngine::LoadBank(name, Record, c, SxInvalidPoolId, id)
                     : SoundEngine::LoadBank(name, SxInvalidPoolId, id);
        };
    };
    const auto unload = [](const auto* name) {
        return [name](Completion* c) {
            return c ? SoundEngine::UnloadBank(name, Record, c) : SoundEngine::UnloadBank(name);
        };
    };
    const auto prepare = [](SxPreparationType type, const auto* name) {
        return [type, name](Completion* c) {
            return c ? SoundEngine::PrepareBank(type, name, Record, c) : SoundEngine::PrepareBank(type, name);
        };
    };
    struct Case {
        const char* form;
        Call in, out;
        bool callback;
    } cases[] = {
        {"load by name", load("Game.bnk"), unload("Game.bnk"), false},
        {"load by name, callback", load("Game.bnk"), unload("Game.bnk"), true},
        {"load by wide name", load(L"Game.bnk"), unload(L"Game.bnk"), false},
        {"load by wide name, callback", load(L"Game.bnk"), unload(L"Game.bnk"), true},
        {"prepare by name", prepare(SxPreparation_Load, "Game.bnk"), prepare(SxPreparation_Unload, "Game.bnk"), false},
        {"prepare by name, callback", prepare(SxPreparation_Load, "Game.bnk"),
         prepare(SxPreparation_Unload, "Game.bnk"), true},
        {"prepare by wide name", prepare(SxPreparation_Load, L"Game.bnk"), prepare(SxPreparation_Unload, L"Game.bnk"),
         false},
        {"prepare by wide name, callback", prepare(SxPreparation_Load, L"Game.bnk"),
         prepare(SxPreparation_Unload, L"Game.bnk"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        // Each case runs its in step, expecting four objects, then its out step, expecting none.
        for (const auto& [step, expected] : {std::pair{&c.in, 4u}, std::pair{&c.out, 0u}}) {
            // Copied into a plain variable because a lambda cannot capture a structured binding
            // before C++20.
            const uint32_t objects = expected;
            Completion done;
            ASSERT_EQ((*step)(c.callback ? &done : nullptr), SX_Success);
            if (c.callback) {
                EXPECT_TRUE(RunUntil([&] { return done.calls == 1; }));
                EXPECT_EQ(done.result, SX_Success);
                EXPECT_EQ(done.bankID, game);
                // No completion is left pending for this cookie.
                EXPECT_EQ(qvtest::BankCallbackProbe::PendingCount(SxEngine().BankMgr().Callbacks(), &done), 0u);
            }
            EXPECT_TRUE(RunUntil([&] { return ObjectCount() == objects; }));
        }
        // Each case leaves no bank behind, so the next case starts from none.
        EXPECT_EQ(qvtest::BankProbe::BankCount(SxEngine().BankMgr()), 0u);
    }
}

// The name forms of the event and game-sync preparations hash 8-bit and wide names alike.
TEST_F(BankLoad, EventAndGameSyncNamesHashAlikeInEveryForm) {
    const char* events[] = {"Play_Missing"};
    const wchar_t* wideEvents[] = {L"Play_Missing"};
    const char* states[] = {"Rain", "Snow"};
    const wchar_t* wideStates[] = {L"Rain", L"Snow"};
    Completion narrow, wide;
    // Whatever failure the waiting form gives is the reference the other forms must match.
    const SXRESULT waited = SoundEngine::PrepareEvent(SxPreparation_Load, events, 1);
    EXPECT_NE(waited, SX_Success) << "no bank holds the event";
    // The wide name gives the same result, so it hashes to the same ID as the 8-bit name.
    EXPECT_EQ(SoundEngine::PrepareEvent(SxPreparation_Load, wideEvents, 1), waited);
    ASSERT_EQ(SoundEngine::PrepareEvent(SxPreparation_Load, events, 1, Record, &narrow), SX_Success);
    ASSERT_EQ(SoundEngine::PrepareEvent(SxPreparation_Load, wideEvents, 1, Record, &wide), SX_Success);
    EXPECT_TRUE(RunUntil([&] { return narrow.calls == 1 && wide.calls == 1; }));
    // The callback forms return success at the call and report the failure through the completion.
    EXPECT_EQ(narrow.result, waited);
    EXPECT_EQ(wide.result, waited);

    EXPECT_EQ(SoundEngine::PrepareGameSyncs(SxPreparation_Load, 1, L"Weather", wideStates, 2), SX_Success);
    Completion unprepared;
    // The 8-bit name undoes what the wide name prepared, so both name the same group and states.
    ASSERT_EQ(SoundEngine::PrepareGameSyncs(SxPreparation_Unload, 1, "Weather", states, 2, Record, &unprepared),
              SX_Success);
    EXPECT_TRUE(RunUntil([&] { return unprepared.calls == 1; }));
    EXPECT_EQ(unprepared.result, SX_Success);
    // A count of zero is refused, as for events.
    EXPECT_EQ(SoundEngine::PrepareGameSyncs(SxPreparation_Load, 1, L"Weather", wideStates, 0), SX_InvalidParameter);
}

TEST_F(BankLoad, ClearBanksReturnsWhenEveryBankIsGone) {
    const AlignedBank first(bw::WriteBank(sxtest::PlayableBank(1, 10)));
    const AlignedBank second(bw::WriteBank(sxtest::PlayableBank(2, 20)));
    SxBankID id;
    ASSERT_EQ(SoundEngine::LoadBank(first.Data(), first.Size(), id), SX_Success);
    ASSERT_EQ(SoundEngine::LoadBank(second.Data(), second.Size(), id), SX_Success);
    // ClearBanks returns once every bank and its media are gone. Objects are still polled.
    ASSERT_EQ(SoundEngine::ClearBanks(), SX_Success);
    EXPECT_EQ(qvtest::BankProbe::BankCount(SxEngine().BankMgr()), 0u);
    EXPECT_EQ(qvtest::BankProbe::MediaCount(SxEngine().BankMgr()), 0u);
    EXPECT_TRUE(RunUntil([] { return ObjectCount() == 0; }));
}

TEST_F(BankLoad, GameSyncPreparationNeedsAList) {
    // A null list with a count of zero is refused.
    EXPECT_EQ(SoundEngine::PrepareGameSyncs(SxPreparation_Load, 1, 5, nullptr, 0), SX_InvalidParameter);
    const uint32_t state = 6;
    // The game-sync group and state given by ID.
    EXPECT_EQ(SoundEngine::PrepareGameSyncs(SxPreparation_Load, 1, 5, &state, 1), SX_Success);
    EXPECT_EQ(SoundEngine::PrepareGameSyncs(SxPreparation_Unload, 1, 5, &state, 1), SX_Success);
}

}  // namespace

namespace {

using namespace SX;

class SampleBanks : public sxtest::BankEngine {
protected:
    void TearDown() override {
        sxtest::BankEngine::TearDown();
        SxSetBankFolder("");
    }
};

// The sample banks of Assets/Sound, as the tool writes them: Init brings the settings and
// names Game, whose event plays once Game is prepared.
TEST_F(SampleBanks, InitAndGameLoadAndTheirEventPlays) {
    // The sample banks are read from the source tree.
    SxSetBankFolder(qvtest::SourceDir() + "/Assets/Sound");
    SxBankID init = 0;
    ASSERT_EQ(SoundEngine::LoadBank("Init.bnk", SxInvalidPoolId, init), SX_Success);
    // The audio season's group, by the ID the game sets it with.
    EXPECT_TRUE(SxEngine().StateMgr().IsStateGroupRegistered(0xA1F25A7F));
    // The maximum voice count comes from Init's settings.
    EXPECT_EQ(g_u16MaxNumVoices, 64);
    // By ID a bank file is "<ID>.bnk"; a preparation opens it by the name Init's string table gave.
    const SxBankID game = SoundEngine::GetIDFromString("Game");
    EXPECT_EQ(SoundEngine::LoadBank(game, SxInvalidPoolId), SX_FileNotFound);
    ASSERT_EQ(SoundEngine::PrepareBank(SxPreparation_Load, game), SX_Success);
    // The media's ID is the hash of "Chime".
    EXPECT_TRUE(qvtest::BankProbe::HasMedia(SxEngine().BankMgr(), SoundEngine::GetIDFromString("Chime")));
    SoundEngine::RegisterGameObj(100);
    g_ended = 0;
    // The event is posted by name.
    EXPECT_NE(SoundEngine::PostEvent("Play_Chime", 100, SxCallback_EndOfEvent, CountEnd), 0u);
    EXPECT_TRUE(RunUntil([] { return g_ended == 1; }));
    ASSERT_EQ(SoundEngine::PrepareBank(SxPreparation_Unload, game), SX_Success);
    ASSERT_EQ(SoundEngine::UnloadBank("Init.bnk"), SX_Success);
    EXPECT_EQ(qvtest::BankProbe::BankCount(SxEngine().BankMgr()), 0u);
}

}  // namespace

namespace {

using namespace SX;
namespace bw = bankwriter;

class BankPreparation : public sxtest::BankEngine {
protected:
    void TearDown() override {
        sxtest::BankEngine::TearDown();
        SxSetBankFolder("");
    }
    // Media.bnk on disk with sounds 10 and 20 (media 310, 320); an events bank in memory whose
    // events 12 and 22 play them, and event 32, which plays sound 30 of a bank that is missing.
    void SetUpBanks() {
        // The bank's ID is the hash of its name, which the events bank's name table maps back to
        // "Media".
        const SxBankID media = SoundEngine::GetIDFromString("Media");
        bw::BankFile mediaBank;
        mediaBank.id = media;
        mediaBank.media = {{310, bw::Bytes(64, 9)}, {320, bw::Bytes(32, 8)}};
        for (uint32_t sound : {10u, 20u}) {
            bw::Source source;
            // Sound 10 plays media 310 and sound 20 plays media 320.
            source.mediaID = 300 + sound;
            mediaBank.records.push_back(bw::Record(SxHirc_Sound, bw::SoundBody(sound, source, bw::NodeBase())));
        }
        sxtest::WriteBankFile(tree, "Media.bnk", bw::WriteBank(mediaBank));
        bw::Source missingSource;
        // Media 330 is in no bank.
        missingSource.mediaID = 330;
        bw::BankFile events;
        events.id = 50;
        // ID 777 is named "Missing", and no file of that name is written, so preparing event 32
        // fails to find it.
        events.bankNames = {{media, "Media"}, {777, "Missing"}};
        events.records = {
            bw::Record(SxHirc_Sound, bw::SoundBody(30, missingSource, bw::NodeBase())),
            bw::Record(SxHirc_Action, bw::ActionBody(11, 0x0403, 10, {}, {}, bw::PlayParams(4, media))),
            bw::Record(SxHirc_Event, bw::EventBody(12, {11})),
            bw::Record(SxHirc_Action, bw::ActionBody(21, 0x0403, 20, {}, {}, bw::PlayParams(4, media))),
            bw::Record(SxHirc_Action, bw::ActionBody(23, 0x0403, 10, {}, {}, bw::PlayParams(4, media))),
            bw::Record(SxHirc_Event, bw::EventBody(22, {21, 23})),
            bw::Record(SxHirc_Action, bw::ActionBody(31, 0x0403, 30, {}, {}, bw::PlayParams(4, 777))),
            bw::Record(SxHirc_Event, bw::EventBody(32, {31})),
        };
        // Kept as a member, so the bank's memory lives on after this helper returns while the bank
        // is loaded.
        eventBank = std::make_unique<sxtest::AlignedBank>(bw::WriteBank(events));
        SxBankID id;
        // A failed ASSERT here returns only from this helper, not from the test that called it.
        ASSERT_EQ(SoundEngine::LoadBank(eventBank->Data(), eventBank->Size(), id), SX_Success);
    }
    qvtest::TempTree tree;
    std::unique_ptr<sxtest::AlignedBank> eventBank;
};

// Events sharing media in one preparation each hold them: the media go with the last one.
TEST_F(BankPreparation, EventsSharingMediaHoldThemUntilTheLastIsUnprepared) {
    SetUpBanks();
    const uint32_t before = PoolUsed();
    const SxUniqueID both[] = {12, 22};
    // Event 12 uses media 310, and event 22 uses both 310 and 320.
    ASSERT_EQ(SoundEngine::PrepareEvent(SxPreparation_Load, both, 2), SX_Success);
    EXPECT_TRUE(qvtest::BankProbe::HasMedia(SxEngine().BankMgr(), 310));
    EXPECT_TRUE(qvtest::BankProbe::HasMedia(SxEngine().BankMgr(), 320));
    // Event 22 still holds media 310.
    ASSERT_EQ(SoundEngine::PrepareEvent(SxPreparation_Unload, &both[0], 1), SX_Success);
    EXPECT_TRUE(qvtest::BankProbe::HasMedia(SxEngine().BankMgr(), 310));
    ASSERT_EQ(SoundEngine::PrepareEvent(SxPreparation_Unload, &both[1], 1), SX_Success);
    EXPECT_EQ(qvtest::BankProbe::MediaCount(SxEngine().BankMgr()), 0u);
    EXPECT_EQ(PoolUsed(), before);
    ASSERT_EQ(SoundEngine::UnloadBank(50), SX_Success);
}

// A preparation that fails part way undoes the events it had prepared, and the callback hears
// the failure with the event's ID when only one was asked for.
TEST_F(BankPreparation, AFailedPreparationUndoesWhatItDid) {
    SetUpBanks();
    const uint32_t before = PoolUsed();
    const SxUniqueID some[] = {12, 22, 32};
    // Event 32's bank is missing, so the whole call fails.
    EXPECT_EQ(SoundEngine::PrepareEvent(SxPreparation_Load, some, 3), SX_FileNotFound);
    EXPECT_EQ(qvtest::BankProbe::EventPreparationCount(SxEngine().BankMgr(), 12), 0u);
    EXPECT_EQ(qvtest::BankProbe::EventPreparationCount(SxEngine().BankMgr(), 22), 0u);
    EXPECT_EQ(qvtest::BankProbe::MediaCount(SxEngine().BankMgr()), 0u);
    // Only the events bank remains; the Media bank read for events 12 and 22 is not left behind.
    EXPECT_EQ(qvtest::BankProbe::BankCount(SxEngine().BankMgr()), 1u);
    EXPECT_EQ(PoolUsed(), before);

    Completion done;
    ASSERT_EQ(SoundEngine::PrepareEvent(SxPreparation_Load, &some[2], 1, Record, &done), SX_Success);
    EXPECT_TRUE(RunUntil([&] { return done.calls == 1; }));
    // With one event asked for, the completion's bank ID field carries the event's ID.
    EXPECT_EQ(done.bankID, 32u);
    EXPECT_EQ(done.result, SX_FileNotFound);
    // Clears any prepared events before the events bank is unloaded.
    ASSERT_EQ(SoundEngine::ClearPreparedEvents(), SX_Success);
    ASSERT_EQ(SoundEngine::UnloadBank(50), SX_Success);
}

}  // namespace
