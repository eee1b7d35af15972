// The engine's sound system without a game: its subsystems' order, the sound-object handles,
// the sound-engine IDs it hands out, the emitters' distance parameter, its configuration and its
// summary.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ConfigFile.h"
#include "core/RunFailures.h"
#include "core/Vector.h"
#include "engine/GameObject.h"
#include "engine/ObjectPool.h"
#include "sound/system/GhostEngine.h"
#include "support/CapturedLog.h"
#include "tests/platform/AudioDeviceControl.h"
#include "tests/sound/system/SoundSystemFixture.h"
#include "tests/sound/system/SoundSystemProbes.h"
#include "sound/engine/CSxEngine.h"
#include "sound/engine/audio/CSxAudioMgr.h"
#include "sound/engine/bank/CSxBankMgr.h"
#include "sound/engine/registry/CSxRegisteredObj.h"
#include "sound/engine/registry/CSxRegistryMgr.h"
#include "sound/engine/rtpc/CSxRTPCMgr.h"

using namespace soundtest;

namespace {

// Each Recorder call appends a word here; SetUp clears it, so one test's calls are compared in the
// order the ghost engine made them.
std::vector<std::string> g_calls;

// A game-side subsystem that only writes down when it is called and what the engine held at that
// moment, so a test can check the order of the game side against the Manager.
class Recorder : public SD::IGhostSubsystem {
public:
    const char* GetName() const override { return "Recorder"; }
    void Init() override { g_calls.push_back("init"); }
    // The game side ends while the Manager still holds the banks.
    void Term() override {
        // Term looks the Manager up through the engine's instance and writes "term" only when that
        // Manager still lists loaded banks; a game side ended after the banks went writes "term
        // without banks".
        SD::Manager* manager = SD::GhostEngine_::GetInstance().GetManager();
        g_calls.push_back(manager && !qvtest::SoundManagerProbe::LoadedBanks(*manager).empty() ? "term"
                                                                                               : "term without banks");
    }
    // Writing "?" when there is no Manager makes an "update" in the record prove that the Manager
    // existed during the update.
    void Update(float) override { g_calls.push_back(SD::GhostEngine_::GetInstance().GetManager() ? "update" : "?"); }
};

class GhostEngineRun : public ::testing::Test {
protected:
    // Each test starts from reset device control and an empty record, with Init.bnk and Game.bnk
    // written under Audio/, the folder the settings' base path names.
    void SetUp() override {
        platform::audio::control::Reset();
        g_calls.clear();
        tree.Write("Audio/Init.bnk", InitBank());
        tree.Write("Audio/Game.bnk", GameBank());
    }
    // Resetting the device control again keeps one test's capture state from reaching the next
    // test.
    void TearDown() override { platform::audio::control::Reset(); }
    qvtest::TempTree tree;
};

TEST_F(GhostEngineRun, RunsTheManagerThenTheGameSideEndsThemTheOtherWayAndReportsThePlayedSounds) {
    SD::GhostEngine_ ghost;
    ASSERT_EQ(SD::GhostEngine_::Existing(), &ghost);
    ghost.SetSettings(SD::Manager::Settings{tree.Path("Audio/"), "Game.bnk", ""});
    ghost.SetGameSubsystem(std::make_unique<Recorder>());
    ghost.Initialize();
    ASSERT_NE(ghost.GetManager(), nullptr);
    // Two banks are Init.bnk plus the Game.bnk the settings name; seeing both before the game
    // side's first update shows the Manager started first.
    EXPECT_EQ(qvtest::SoundManagerProbe::LoadedBanks(*ghost.GetManager()).size(), 2u)
        << "the game side starts after the banks are in";
    ghost.GetManager()->PostEvent("Play_Tone", 0);
    ghost.Update(0.02f);
    ghost.Shutdown();
    // "term" rather than "term without banks" shows that Shutdown ended the game side while the
    // Manager still held its banks, the reverse of the start order.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"init", "update", "term"}));
    // The one Play_Tone posted before the update is the one sound counted.
    EXPECT_EQ(ghost.Summary(), "sounds played 1");
}

TEST_F(GhostEngineRun, TheSummarySaysWhatFailedAtStartUp) {
    SD::GhostEngine_ ghost;
    // Gone.bnk is never written, so the Manager's start-up failure is the only thing the summary
    // adds after the played count.
    ghost.SetSettings(SD::Manager::Settings{tree.Path("Audio/"), "Gone.bnk", ""});
    ghost.Initialize();
    ghost.Shutdown();
    EXPECT_EQ(ghost.Summary(),
              "sounds played 0, sound failures 1 (bank \"Gone.bnk\" did not load: the file is missing)");
}

// A bank the settings name that does not load is noted with the settings that name it.
TEST_F(GhostEngineRun, AnUnloadedBankIsNotedWithTheSettingsThatNameIt) {
    // The noted failure is kept beyond this engine, so it is cleared before the run to drop any
    // earlier note and after it so this note does not reach other tests.
    SD::ForgetNotedFailures();
    SD::Manager::Settings settings{tree.Path("Audio/"), "Gone.bnk", ""};
    // The settings' source comes back in parentheses after the failure, followed by the keys that
    // name the bank, here BasePath and Banks.
    settings.source = "config.ini [GhostEngine]";
    SD::GhostEngine_ ghost;
    ghost.SetSettings(settings);
    ghost.Initialize();
    ghost.Shutdown();
    EXPECT_EQ(SD::NotedFailure(), "needed data could not be read: sound bank \"" + tree.Path("Audio/") +
                                      "Gone.bnk\": the file is missing (config.ini [GhostEngine] BasePath, Banks)");
    SD::ForgetNotedFailures();
}

// A folder where a bank should be is told as a folder, not as a missing file.
TEST_F(GhostEngineRun, ABankThatIsAFolderIsToldAsOne) {
    // The directory carries the bank's name, so the path exists but is not a file, and the message
    // must say so rather than call the file missing.
    std::filesystem::create_directories(tree.Path("Audio/Folder.bnk"));
    SD::GhostEngine_ ghost;
    ghost.SetSettings(SD::Manager::Settings{tree.Path("Audio/"), "Folder.bnk", ""});
    ghost.Initialize();
    ghost.Shutdown();
    EXPECT_EQ(ghost.Summary(),
              "sounds played 0, sound failures 1 (bank \"Folder.bnk\" did not load: it is a folder, not a file)");
}

// A bank the bank reader refuses for a record of its hierarchy is told in the reader's words, in
// the failures, the summary and the note of data not read alike, with the record it refused and
// why; nothing says only that it failed.
TEST_F(GhostEngineRun, ABankRefusedForAPartOfItSaysSoInWords) {
    bankwriter::BankFile broken;
    broken.id = ID("Broken");
    // An attenuation that asks for a curve beyond those it has.
    broken.records = {bankwriter::Record(SX::SxHirc_Attenuation, {0x92, 0x10, 0, 0, 0, 9, 255, 255, 255, 255, 0})};
    tree.Write("Audio/Broken.bnk", BankBytes(broken));
    SD::ForgetNotedFailures();
    SD::Manager::Settings settings{tree.Path("Audio/"), "Broken.bnk", ""};
    settings.source = "config.ini [GhostEngine]";
    Debug::GlobalLogger logger;
    // The logger and the capture let the test count what was logged: the refusal once in each
    // wording and the word "failed" nowhere.
    qvtest::CapturedLog log;
    SD::GhostEngine_ ghost;
    ghost.SetSettings(settings);
    ghost.Initialize();
    ghost.Shutdown();
    const std::string record =
        "hierarchy record 0 at offset 4, an attenuation (ID 4242), is refused: its 11 bytes do not read as one: a "
        "field runs past them or holds a value it cannot take";
    const std::string said = "bank \"Broken.bnk\" did not load: a part of it is refused: " + record;
    EXPECT_EQ(ghost.Summary(), "sounds played 0, sound failures 1 (" + said + ")");
    EXPECT_EQ(SD::NotedFailure(), "needed data could not be read: sound bank \"" + tree.Path("Audio/") +
                                      "Broken.bnk\": a part of it is refused: " + record +
                                      " (config.ini [GhostEngine] BasePath, Banks)");
    EXPECT_EQ(qvtest::Occurrences(log.Text(), "(Broken.bnk) is not loaded: a part of it is refused\n"), 1u)
        << log.Text();
    EXPECT_EQ(qvtest::Occurrences(log.Text(), said), 1u) << log.Text();
    EXPECT_EQ(log.Text().find("failed"), std::string::npos) << log.Text();
    SD::ForgetNotedFailures();
}

// A package or a prepared event the settings name that cannot be had is named among the
// failures with the settings that name it.
TEST_F(GhostEngineRun, APackageOrEventThatCannotBeHadIsNamedWithTheSettingsThatNameIt) {
    // Play_Tone is in Game.bnk and prepares, so only Play_Nothing and the missing package appear,
    // each followed by its settings source and the key that named it.
    SD::Manager::Settings settings{tree.Path("Audio/"), "Game.bnk", "Nothing.sxpk", true, "Play_Tone Play_Nothing"};
    settings.source = "config.ini [GhostEngine]";
    SD::GhostEngine_ ghost;
    ghost.SetSettings(settings);
    ghost.Initialize();
    ASSERT_NE(ghost.GetManager(), nullptr);
    EXPECT_EQ(ghost.GetManager()->Failures(),
              (std::vector<std::string>{"package \"Nothing.sxpk\" did not load: the file is missing (config.ini "
                                        "[GhostEngine] Packages)",
                                        "event \"Play_Nothing\" was not prepared: no loaded bank holds it "
                                        "(config.ini [GhostEngine] PreparedEvents)"}));
    ghost.Shutdown();
}

// Each emitter's object is given how fast its distance to the listener changes, in units a
// second whatever the frame's length, negative while it nears: nothing yet on the first frame it
// is heard, nor when the listener changes; a frame with no time (the game paused) sends nothing.
TEST_F(GhostEngineRun, EmittersAreGivenHowFastTheirDistanceToTheListenerChanges) {
    // The parameter the engine is told to send each emitter's distance rate on, read back per
    // object below.
    constexpr SX::SxUniqueID kParameter = 0x2A2FAD34;
    SD::GhostEngine_ ghost;
    ghost.SetSettings(SD::Manager::Settings{tree.Path("Audio/"), "Game.bnk", ""});
    ghost.Initialize();
    ASSERT_TRUE(ghost.GetManager()->Started());
    // With the audio thread stopped, each frame's batch is performed on this thread, so the value
    // read after Perform is the one that frame sent; the thread is started again before Shutdown.
    SX::SxEngine().AudioMgr().StopThread();
    SD::ObjectPool pool(4);
    SD::GameObject first, second, object;
    // The second listener stands 50 units along z, so switching to it changes the distance without
    // any movement of the object.
    second.GetTransform().SetPos(SD::Vec3(0.0f, 0.0f, 50.0f));
    const SD::GameObjectHandle listeners[] = {pool.Acquire(&first), pool.Acquire(&second)};
    ghost.RegisterSoundObject(&object);
    SD::SoundEmitter emitter;
    emitter.object = &object;
    ghost.AddEmitter(&emitter);
    ghost.SetDistanceParameter(kParameter);
    // Rates traced: 100 to 99 in 1/60 s gives -1 × 60 = -60; 99 to 101 in 1/30 s gives 2 × 30 =
    // 60; a frame with dt 0 leaves 60; 150 to 149 in 1/60 s gives -60 again, so the paused frame
    // still took 150 as its distance; a new listener restarts at 0.
    const struct {
        const char* what;
        float x, dt;
        int listener;
        float rate;
    } frames[] = {
        {"the first frame heard", 100.0f, 1.0f / 60.0f, 0, 0.0f},
        {"nearing a unit in a 60th of a second", 99.0f, 1.0f / 60.0f, 0, -60.0f},
        {"drawing away two units in a 30th", 101.0f, 1.0f / 30.0f, 0, 60.0f},
        {"paused: the value before stays", 150.0f, 0.0f, 0, 60.0f},
        {"a unit on from where the pause left it", 149.0f, 1.0f / 60.0f, 0, -60.0f},
        {"heard by another listener", 149.0f, 1.0f / 60.0f, 1, 0.0f},
    };
    for (const auto& frame : frames) {
        ghost.GetManager()->SetListener(listeners[frame.listener]);
        object.GetTransform().SetPos(SD::Vec3(frame.x, 0.0f, 0.0f));
        ghost.Update(frame.dt);
        // The emitters' values follow the frame's batch: the next one carries them.
        SX::SoundEngine::RenderAudio();
        SX::SxEngine().AudioMgr().Perform();
        // The registry lookup adds a reference, so the Release after the check is needed to give
        // it back.
        SX::CSxRegisteredObj* registered = SX::SxEngine().RegistryMgr().GetObjAndAddref(ghost.SoundObjectID(&object));
        ASSERT_NE(registered, nullptr);
        EXPECT_NEAR(SX::SxEngine().RTPCMgr().GetRTPCValue(kParameter, registered), frame.rate, 0.05f) << frame.what;
        registered->Release();
    }
    ghost.RemoveEmitter(&emitter);
    ghost.UnregisterSoundObject(&object);
    // The audio thread must run again before Shutdown, since it was stopped for the hand-driven
    // frames.
    ASSERT_EQ(SX::SxEngine().AudioMgr().Start(SX::SxThreadProperties()), SX::SX_Success);
    ghost.Shutdown();
}

// Three configurations in turn: one with only BasePath, one with only Banks, and one setting every
// other key; each absent key leaves an empty or default setting, and each absent name that matters
// is logged once.
TEST(GhostEngine, ReadsItsSectionAndUsesTheMarkForAbsentKeys) {
    qvtest::TempTree tree;
    tree.Write("Assets/Config/config.ini", "[GhostEngine]\nBasePath=../Assets/Sound/\n");
    SD::ConfigFile config(tree.Path("Assets/Config/config.ini"));
    config.SetSection("GhostEngine");
    SD::GhostEngine_ ghost;
    Debug::GlobalLogger logger;
    qvtest::CapturedLog log;
    ghost.ReadConfig(config);
    EXPECT_STREQ(ghost.GetName(), "GhostEngine");
    EXPECT_EQ(ghost.GetSettings().basePath, "../Assets/Sound/");
    // The source recorded is the file's path with its section, the text failure notes later put in
    // parentheses.
    EXPECT_EQ(ghost.GetSettings().source, tree.Path("Assets/Config/config.ini") + " [GhostEngine]");
    EXPECT_EQ(ghost.GetSettings().banks, "") << "no bank of a placeholder's name";
    EXPECT_EQ(qvtest::Occurrences(log.Text(), "config.ini: [GhostEngine] names no Banks: only Init.bnk is loaded"), 1u)
        << log.Text();
    EXPECT_EQ(ghost.GetSettings().packages, "");
    EXPECT_FALSE(ghost.GetSettings().gameSyncPreparation) << "off unless the configuration turns it on";
    EXPECT_EQ(ghost.GetSettings().preparedEvents, "");
    EXPECT_FALSE(ghost.GetSettings().deferredStreams) << "a blocking device unless the configuration asks otherwise";
    EXPECT_EQ(ghost.GetSettings().bankReadThroughput, SX::CSxBankMgr::kDefaultBankThroughput);
    EXPECT_EQ(ghost.GetSettings().bankReadPriority, SX::CSxBankMgr::kDefaultBankPriority);
    tree.Write("Assets/Config/config.ini", "[GhostEngine]\nBanks=Game.bnk\n");
    SD::ConfigFile folderless(tree.Path("Assets/Config/config.ini"));
    folderless.SetSection("GhostEngine");
    ghost.ReadConfig(folderless);
    EXPECT_EQ(ghost.GetSettings().basePath, "") << "no folder of a placeholder's name";
    EXPECT_EQ(qvtest::Occurrences(log.Text(),
                                  "config.ini: [GhostEngine] names no BasePath: the sound banks are "
                                  "looked for in the folder the game runs in"),
              1u)
        << log.Text();
    tree.Write("Assets/Config/config.ini",
               "[GhostEngine]\nGameSyncPreparation=true\nPreparedEvents=Play_A Play_B\nStreamDevice=Deferred\n"
               "BankReadThroughput=2048\nBankReadPriority=70\n");
    SD::ConfigFile prepared(tree.Path("Assets/Config/config.ini"));
    prepared.SetSection("GhostEngine");
    ghost.ReadConfig(prepared);
    EXPECT_TRUE(ghost.GetSettings().gameSyncPreparation);
    EXPECT_EQ(ghost.GetSettings().preparedEvents, "Play_A Play_B");
    EXPECT_TRUE(ghost.GetSettings().deferredStreams);
    EXPECT_EQ(ghost.GetSettings().bankReadThroughput, 2048.0f);
    EXPECT_EQ(ghost.GetSettings().bankReadPriority, 70);
}

// The destroyed handle's slot is reused with a new generation, so the first handle no longer
// matches: moving or destroying through it leaves the new object unnamed at the origin.
TEST(GhostEngine, AStaleSoundObjectHandleNeitherMovesNorDestroysTheNewObject) {
    SD::GhostEngine_ ghost;
    const SD::SoundObjectHandle first = ghost.CreateSoundObject();
    ghost.DestroySoundObject(first);
    const SD::SoundObjectHandle second = ghost.CreateSoundObject();
    ASSERT_EQ(second.index, first.index);
    ASSERT_NE(second.generation, first.generation);
    const SD::Vec3 at(1.0f, 2.0f, 3.0f);
    ghost.SetSoundObjectPosition("stale", first, &at);
    ghost.DestroySoundObject(first);
    const SD::SoundObject* object = ghost.FindSoundObject(second);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->name, "");
    EXPECT_EQ(object->position[0], 0.0f);
    ghost.SetSoundObjectPosition("rain", second, &at);
    EXPECT_EQ(object->name, "rain");
    EXPECT_EQ(object->position[2], 3.0f);
    // A handle to a slot never created finds no object.
    EXPECT_EQ(ghost.FindSoundObject(SD::SoundObjectHandle{99, 0}), nullptr);
}

TEST(GhostEngine, SoundObjectIDsComeFromATableAndAvoidTheReservedIDs) {
    SD::GhostEngine_ ghost;
    // The 300 ints only provide distinct addresses to use as object keys.
    std::vector<int> objects(300);
    std::vector<SX::SxGameObjectID> ids;
    for (const int& object : objects) {
        const auto* key = reinterpret_cast<const SD::GameObject*>(&object);
        const SX::SxGameObjectID id = ghost.SoundObjectID(key);
        EXPECT_EQ(ghost.SoundObjectID(key), id) << "an object keeps its ID";
        EXPECT_NE(id, 0u);
        EXPECT_NE(id, SD::kDefaultSoundObject);
        EXPECT_NE(id, SX::SxAllGameObjects);
        ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    // After sorting, std::unique finds no adjacent duplicates, so all 300 IDs differ.
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "no two objects share an ID";
    // A null object maps to the default sound object, the one ID that no real object is handed.
    EXPECT_EQ(ghost.SoundObjectID(nullptr), SD::kDefaultSoundObject);
}

}  // namespace
