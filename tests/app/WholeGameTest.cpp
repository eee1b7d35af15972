// The whole game run headless in this process, driven from outside as a player would: keys go in
// through the input system's injector at the end of each frame, and the run is watched through
// the game-state manager and the factory by name; in the world the vehicle is flown a while and
// its camera watched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "GameScript.h"
#include "app/GameStartup.h"
#include "core/DueSaves.h"
#include "core/EngineCore.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/Level.h"
#include "engine/ObjectPool.h"
#include "engine/SuperialDataMap.h"
#include "engine/SuperialValue.h"
#include "engine/Transform.h"
#include "game/cameras/VernholmCameraLogic.h"
#include "game/components/Spawner.h"
#include "game/editor/LevelEditor.h"
#include "game/editor/ObjectLabel.h"
#include "game/fireflies/Firefly.h"
#include "game/fireflies/FireflyManager.h"
#include "game/hud/HudCollector.h"
#include "game/hud/HudSprites.h"
#include "game/hud/HudSystem.h"
#include "game/player/PlayerLogic.h"
#include "game/states/World.h"
#include "game/world/AudioLogic.h"
#include "game/world/ObjectLooks.h"
#include "graphics/Graphics.h"
#include "graphics/components/Camera.h"
#include "graphics/components/Sprite.h"
#include "graphics/photon/ParticleSystem.h"
#include "graphics/photon/QuadParticleSystem.h"
#include "sound/engine/base/SxAudioThread.h"
#include "sound/engine/CSxEngine.h"
#include "tests/graphics/GraphicsInspector.h"
#include "tests/graphics/GraphicsProbes.h"
#include "platform/os/Clock.h"
#include "platform/window/CloseRequest.h"
#include "platform/window/MessageIds.h"
#include "platform/window/Screen.h"
#include "platform/tweak/TweakBar.h"
#include "platform/tweak/TweakInspect.h"
#include "platform/window/Window.h"
#include "runtime/GameStateManager.h"
#include "runtime/Input.h"
#include "runtime/InputCodes.h"
#include "runtime/Registration.h"
#include "runtime/Window.h"
#include "sound/engine/SxSoundEngine.h"
#include "sound/engine/rtpc/CSxRTPCMgr.h"
#include "support/CapturedLog.h"
#include "support/HeldKeys.h"
#include "support/StepScript.h"
#include "support/TempTree.h"
#include "tests/app/GameDriving.h"
#include "tests/game/FireflyProbe.h"
#include "tests/game/HudProbe.h"
#include "tests/game/LevelEditorProbe.h"
#include "tests/game/WorldProbe.h"
#include "tests/graphics/GraphicsInspector.h"

namespace {

// The "GlobalVolume" game parameter as the sound engine holds it for every object; -1 while it
// holds none.
float EngineGlobalVolume() {
    platform::Lock lock(SX::g_csMain);
    bool found = false;
    const float value =
        SX::SxEngine().RTPCMgr().GetGlobalRTPCValue(SX::SoundEngine::GetIDFromString("GlobalVolume"), &found);
    return found ? value : -1.0f;
}

using qvtest::Running;
using qvtest::SavedPosition;
using qvtest::SetConfig;

using HeldKeys = qvtest::HeldKeys;

int PlayState() {
    SD::GameStateManager_* states = SD::GameStateManager_::GetInstance();
    return states ? states->GetPlayState() : -1;
}

using Player = qvtest::GameScript;

bool Exists(const char* name) { return SD::Factory_::GetGameObjectByName(name) != nullptr; }

bool FullScreen() {
    SD::Window_* window = SD::Window_::GetInstance();
    return window && window->GetFullscreen() && (window->GetPlatformWindow()->Style() & platform::style::kPopup);
}

// The blueprint of the widget that takes the menu keys, empty when none does.
std::string FocusedWidget() {
    QV::HudSystem* hud = QV::HudSystem::GetInstance();
    if (!hud || !hud->HasFocusedWidget()) return "";
    const QV::HudCollector* front = hud->FrontCollector();
    const SD::GameObject* owner = front->Items()[qvtest::HudCollectorProbe::CurrentIndex(*front)]->GetOwner();
    return owner ? owner->GetBlueprintName() : "";
}

// The texture the focused widget's sprite shows.
std::string FocusedTexture() {
    QV::HudSystem* hud = QV::HudSystem::GetInstance();
    if (!hud || !hud->HasFocusedWidget()) return "";
    const QV::HudCollector* front = hud->FrontCollector();
    SD::GameObject* owner = front->Items()[qvtest::HudCollectorProbe::CurrentIndex(*front)]->GetOwner();
    const Aperture::Sprite* sprite = owner ? QV::SpriteOf(*owner) : nullptr;
    return sprite ? sprite->GetTexture() : "";
}

bool Finite(const SD::Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Where the vehicle and its camera stood and how the vehicle faced before a flight.
struct Flight {
    SD::GameObject* player = nullptr;
    SD::Vec3 start;
    SD::Vec3 startFacing;
    SD::Vec3 cameraStart;

    void Note() {
        player = SD::Factory_::GetGameObjectByName("Player");
        SD::GameObject* camera = SD::Factory_::GetGameObjectByName("PlayerCam");
        if (!player || !camera) return;
        start = player->GetTransform().GetPos();
        startFacing = player->GetTransform().GetDir();
        cameraStart = camera->GetTransform().GetPos();
    }
    // The vehicle moved several units and turned; the camera moved with it and stayed near.
    bool FlewAndWasFollowed() const {
        SD::GameObject* camera = SD::Factory_::GetGameObjectByName("PlayerCam");
        if (SD::Factory_::GetGameObjectByName("Player") != player || !camera) return false;
        const SD::Vec3 at = player->GetTransform().GetPos();
        const SD::Vec3 facing = player->GetTransform().GetDir();
        const SD::Vec3 cameraAt = camera->GetTransform().GetPos();
        EXPECT_TRUE(Finite(at) && Finite(cameraAt));
        // Neither sunk through the floor nor carried off into the sky by forces that never die
        // away.
        EXPECT_LT(std::fabs(start.y), 100.0f) << "the vehicle started near the ground";
        EXPECT_LT(std::fabs(at.y), 100.0f) << "and stayed near it";
        EXPECT_GT((at - start).Length(), 2.0f) << "the vehicle flew";
        EXPECT_LT(facing.Dot(startFacing), 0.999f * facing.Length() * startFacing.Length()) << "and turned";
        EXPECT_GT((cameraAt - cameraStart).Length(), 1.0f) << "the camera moved along";
        EXPECT_LT((cameraAt - at).Length(), 40.0f) << "and kept near the vehicle";
        return true;
    }
};

bool EscortSetsAtFive() {
    QV::Firefly_Manager* manager = QV::Firefly_Manager::Existing();
    if (!manager) return false;
    for (int set = 0; set < QV::FireflyGroups::kEscortSets; ++set)
        if (manager->Groups().EscortSet(set).size() != QV::FireflyGroups::kEscortGroups) return false;
    return true;
}

// A spawner of the sample kind started far from the vehicle, which its spawning puts on the
// world's release list, its fireflies noted, then released by the world's summer event.
struct Release {
    SD::GameObject* spawner = nullptr;
    std::vector<SD::GameObjectHandle> fireflies;
    size_t listedBefore = 0;

    QV::Spawner* Logic() const { return static_cast<QV::Spawner*>(spawner->GetComponent(SD::CID_Spawner)); }
    static const char* IdleBehaviour(SD::GameObject* object) {
        auto* firefly = object ? static_cast<QV::Firefly*>(object->GetComponent(SD::CID_Firefly)) : nullptr;
        const SD::SharedString* idle =
            firefly ? qvtest::FireflyProbe::BehaviourOn(*firefly, QV::Firefly::kLaneIdle) : nullptr;
        return idle ? idle->c_str() : "";
    }
    static QV::World* World() { return QV::World::Current(); }
    bool Start() {
        listedBefore = qvtest::WorldProbe::ReleaseSpawners(*World()).size();
        spawner = SD::Factory_::GetInstance()->CreateObject("ObjectTemplates/FireflySpawner", nullptr);
        if (!spawner) return false;
        spawner->GetTransform().SetPos(SD::Vec3(600.0f, 400.0f, 600.0f));
        spawner->Initialize(false);
        Logic()->SetSpawn_rate(0.0f);
        Logic()->SetSpawn_state(true);
        return true;
    }
    // Every firefly the spawner keeps was made waiting for the player.
    bool Spawned() {
        const auto& spawned = Logic()->GetSpawnedObjects();
        if (spawned.size() < static_cast<size_t>(Logic()->GetNum_active_objects())) return false;
        fireflies = spawned;
        for (const SD::GameObjectHandle& handle : fireflies)
            EXPECT_STREQ(IdleBehaviour(handle.get()), "WatchForPlayer");
        return true;
    }
    void Begin() {
        EXPECT_EQ(qvtest::WorldProbe::ReleaseSpawners(*World()).size(), listedBefore + 1)
            << "the spawning spawner is on the release list";
        World()->BeginSummerEvent();
    }
    bool Released() const {
        return !qvtest::WorldProbe::IsReleaseActive(*World()) && Logic()->GetSpawnedObjects().empty();
    }
    bool AllFollowThePath() const {
        for (const SD::GameObjectHandle& handle : fireflies) {
            EXPECT_NE(handle.get(), nullptr) << "a released firefly lives on";
            EXPECT_STREQ(IdleBehaviour(handle.get()), "FollowPath");
        }
        return true;
    }
};

// The sample scenery of the particle effects and of the player's other cameras and data bar,
// each named after its blueprint and carrying the kind whose data it samples (as the factory
// files it).
const std::vector<std::pair<const char*, const char*>> kEffectSamples = {
    {"Flower", "FlowerCollection"},
    {"CircleEffect", "CircleEffect"},
    {"DirtParticles", "DirtParticles"},
    {"MoonGlow", "MoonGlow"},
    {"QuadParticles", "QuadParticleSystem"},
    {"FallingLeaves", "FallingLeaves"},
    {"ParticleTester", "ParticleTester"},
    {"VineTrail", "VineTrail"},
    {"BubbleEffect", "BubbleEffect"},
    {"FireflyCollectionSparkles", "FireflyCollectionSparkles"},
    {"GrassDust", "GrassDust"},
    {"WindStreamer", "WindStreamer"},
    {"PlayerTrail", "PlayerTrail"},
    {"PlayerSuperTrail", "PlayerSuperTrail"},
    {"GateDust", "GateDust"},
    {"FireflyGlow", "FireflyBlink"},
    {"FireflyGlow", "FireflyTrail"},
    {"FireflyGlow", "FireflyDust"},
    {"CrystalMist", "CrystalMist"},
    {"Fog", "Fog"},
    {"Waterfall", "WaterfallEffect"},
    {"Waterfall", "WaterfallMist"},
    {"ShootingStar", "ShootingStar"},
    {"ChaseCamera", "ObscuraCameraLogic"},
    {"FlyingCamera", "PimselCamera"},
    {"DataBar", "DataBarController"},
};

// The first sample missing, empty when all are there.
std::string MissingEffectSample() {
    SD::Factory_* factory = SD::Factory_::GetInstance();
    if (!factory) return "the factory";
    for (const auto& [name, kind] : kEffectSamples) {
        SD::GameObject* object = SD::Factory_::GetGameObjectByName(name);
        SD::ComponentID id;
        if (!object || !factory->FindComponentID(kind, &id) || !object->GetComponent(id))
            return std::string(name) + " with " + kind;
    }
    return "";
}

// The layers above the runtime hand start-up their classes, once for the whole process.
void SupplyClassesOnce() {
    static const bool supplied = [] {
        QV::SupplyWholeGame(SD::StartupRegistrations());
        return true;
    }();
    (void)supplied;
}

// The sample tree with a small, slow window (a small window keeps the headless device's clears
// cheap) and the editor's autosave off.
void MakeSampleTree(const qvtest::TempTree& tree) {
    qvtest::CopySampleTree(tree);
    SetConfig(tree, "LevelEditor", "AutoSaveDuration", "0");
    SetConfig(tree, "FrameRateController", "fps", "20");
    SetConfig(tree, "Window", "Width", "64");
    SetConfig(tree, "Window", "Height", "40");
}

bool SkyDrawn() {
    Aperture::Graphics_* graphics = Aperture::Graphics_::Peek();
    return graphics && Aperture::GraphicsInspector(*graphics).SkyEnabled();
}

// The splash, drawn without the sky: a key skips its logos, another leaves its controls screen.
std::vector<qvtest::StepScript::Step> ThroughTheSplash(Player& player) {
    return {
        {"the splash's first logo, no sky", [] { return Exists("KVLogo") && !SkyDrawn(); }},
        {"a key skips the logos", player.Tap(SD::key_SPACE)},
        {"the controls screen",
         [] { return Exists("XboxControlLogo") && !Exists("KVLogo") && Running() == "SplashLevel"; }},
        {"a key leaves it", player.Tap(SD::key_SPACE)},
    };
}

// Runs the game through the splash to the menu, where `inMenu` runs each frame until it is
// done; then the game quits.
SD::RunSummary RunToTheMenuThenQuit(Player& player, qvtest::StepScript::Step inMenu) {
    player.steps = ThroughTheSplash(player);
    player.steps.push_back({"the menu", [] { return Running() == "MainMenu"; }});
    player.steps.push_back(std::move(inMenu));
    player.steps.push_back({"quit", [] {
                                SD::Core::GetInstance()->Quit();
                                return true;
                            }});
    SD::RunOptions options;
    options.maxFrames = 6000;
    options.afterFrame = [&player](unsigned long) { player.Frame(); };
    return SD::RunProgram(options);
}

// The level editor outlives a run of the program; the objects of the level it held do not, and
// a second run in the same process starts clean.
TEST(WholeGame, ASecondRunInTheSameProcessAfterTheEditorHeldALevel) {
    qvtest::TempTree tree;
    MakeSampleTree(tree);
    platform::ManualClock clock;
    clock.SetStepPerRead(0.0005);
    platform::ScopedClock scoped(clock);
    SupplyClassesOnce();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Player player;
        const SD::RunSummary summary =
            RunToTheMenuThenQuit(player, {"the menu and its level", [] { return Exists("LE_Cursor"); }});
        EXPECT_TRUE(summary.clean) << summary.error;
        EXPECT_EQ(player.next, player.steps.size()) << "stuck at " << player.stuck;
    }
}

// The menu offers a resolution only where the screen can show it: the sample's 1280x800 entry
// stays on a 1920x1080 screen and is gone from the menu's keys on a 1024x768 one.
TEST(WholeGame, TheMenuOffersTheResolutionsTheScreenCanShow) {
    struct Case {
        int width, height;
        bool offered;
    } cases[] = {{1920, 1080, true}, {1024, 768, false}};
    platform::ManualClock clock;
    clock.SetStepPerRead(0.0005);
    platform::ScopedClock scoped(clock);
    SupplyClassesOnce();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        qvtest::TempTree tree;
        MakeSampleTree(tree);
        platform::SetScreenSize(c.width, c.height);
        std::vector<std::string> entries;
        bool graphicsOffers = !c.offered;
        Player player;
        int menuFrames = 0;
        const SD::RunSummary summary = RunToTheMenuThenQuit(
            player, {"its entries read after its first frames", [&] {
                         if (++menuFrames < 3) return false;
                         const QV::HudCollector* menu = QV::HudSystem::GetInstance()->FrontCollector();
                         for (const SD::Component* item : menu->Items())
                             entries.push_back(item->GetOwner()->GetBlueprintName());
                         graphicsOffers = Aperture::Graphics_::Peek()->OffersResolution(1280, 800);
                         return true;
                     }});
        platform::ResetScreen();
        EXPECT_TRUE(summary.clean) << summary.error;
        EXPECT_EQ(player.stuck, "");
        EXPECT_EQ(graphicsOffers, c.offered);
        std::vector<std::string> expected = {"Hud/Button_Play", "Hud/Button_Credits", "Hud/CheckBox_Fullscreen",
                                             "Hud/Slider_Volume", "Hud/Button_Quit"};
        if (c.offered) expected.insert(expected.begin() + 4, "Hud/Res_1280x800");
        EXPECT_EQ(entries, expected);
    }
}

// The layers of a level file in order, each a list of its objects' entries.
std::vector<std::vector<const SD::SuperialValue*>> LayerEntries(const SD::SuperialDataMap& level) {
    std::vector<std::vector<const SD::SuperialValue*>> layers;
    for (const SD::SuperialValue* layer = level.Top()->FirstChild(); layer; layer = layer->Next()) {
        layers.emplace_back();
        const SD::SuperialValue* objects = SD::SuperialValue::FindChildByTag(layer, "GameObjects");
        for (const SD::SuperialValue* entry = objects ? objects->FirstChild() : nullptr; entry; entry = entry->Next())
            layers.back().push_back(entry);
    }
    return layers;
}

// The lines of text the last frame drew that give a piece of the tall tombstone its place
// ("0 pos: x, y, z" ...).
int PiecePlacesWritten() {
    int lines = 0;
    for (const platform::gfx::Command& c :
         Aperture::Graphics_::GetInstance()->GetDeviceLayer().GetDevice()->LastFrame())
        if (c.op == platform::gfx::Op::kDrawText && c.name.find(" pos: ") != std::string::npos) ++lines;
    return lines;
}

// With developer keys on, the level editor in the world: in flight no developer's lines stand
// over the picture, and the tall tombstone's pieces' places are written only once F2 turns the
// editor on; space places the first template at
// the cursor, W moves it, control and S save the level, which then holds it there. The sample
// level is kept in the form the editor saves, so that first save adds the placed rock and changes
// nothing else, though the world has run meanwhile; loaded again with control and O and saved
// again, the file stays the same.
TEST(WholeGame, TheEditorPlacesMovesAndSavesAnObject) {
    qvtest::TempTree tree;
    MakeSampleTree(tree);
    platform::ManualClock clock;
    clock.SetStepPerRead(0.0005);
    platform::ScopedClock scoped(clock);
    SupplyClassesOnce();
    Player player;
    auto tap = [&player](uint32_t code) { return player.Tap(code); };
    auto wait = Player::Wait;
    auto editor = [] { return QV::LevelEditor::GetInstance(); };
    SD::GameObject* placed = nullptr;
    SD::Vec3 placedAt, movedTo;
    const std::string kLevel = "Assets/Levels/World_v6/objects.xml";
    const std::string kept = tree.Read(kLevel);
    std::string firstSave;
    int placesInFlight = 0;
    player.steps = ThroughTheSplash(player);
    player.steps.insert(player.steps.end(),
                        {
                            {"the menu", [] { return Running() == "MainMenu"; }},
                            {"menu cool-down", wait(90)},
                            {"play", tap(SD::key_RETURN)},
                            {"the world", [] { return Running() == "World"; }},
                            {"a second of flight",
                             [&, second = Player::WaitGameSeconds(1.0)] {
                                 placesInFlight = std::max(placesInFlight, PiecePlacesWritten());
                                 return second();
                             }},
                            {"F2", tap(SD::key_F2)},
                            {"the editor on", [&] { return editor()->IsActive(); }},
                            {"the pieces' places written", [] { return PiecePlacesWritten() == 4; }},
                            // Its words reach the frame the device draws: the mode at the top, the
                            // template chosen at the bottom.
                            {"the editor's words drawn",
                             [] {
                                 std::set<std::string> texts;
                                 for (const platform::gfx::Command& c :
                                      Aperture::Graphics_::GetInstance()->GetDeviceLayer().GetDevice()->LastFrame())
                                     if (c.op == platform::gfx::Op::kDrawText) texts.insert(c.name);
                                 return texts.count("Edit Mode:") && texts.count("ObjectTemplates/Rock");
                             }},
                            {"space", tap(SD::key_SPACE)},
                            {"placed",
                             [&] {
                                 placed = qvtest::LevelEditorProbe::SelectedObject(*editor());
                                 if (!placed) return false;
                                 placedAt = placed->GetTransform().GetPos();
                                 player.keys.insert(SD::key_W);
                                 return true;
                             }},
                            {"W held", wait(20)},
                            {"W let go",
                             [&] {
                                 player.keys.erase(SD::key_W);
                                 movedTo = placed->GetTransform().GetPos();
                                 player.keys.insert(SD::key_CONTROL);
                                 return true;
                             }},
                            {"S with control", tap(SD::key_S)},
                            {"saved",
                             [&] {
                                 player.keys.erase(SD::key_CONTROL);
                                 firstSave = tree.Read(kLevel);
                                 return true;
                             }},
                            {"editing done", tap(SD::key_ESCAPE)},
                            {"a while in the world", wait(60)},
                            {"control held again",
                             [&] {
                                 player.keys.insert(SD::key_CONTROL);
                                 return true;
                             }},
                            {"O with control", tap(SD::key_O)},
                            {"S with control again", tap(SD::key_S)},
                            {"saved again",
                             [&] {
                                 player.keys.erase(SD::key_CONTROL);
                                 SD::Core::GetInstance()->Quit();
                                 return true;
                             }},
                        });
    SD::RunOptions options;
    options.maxFrames = 6000;
    options.developerKeys = true;
    options.afterFrame = [&player](unsigned long) { player.Frame(); };
    const SD::RunSummary summary = SD::RunProgram(options);
    ASSERT_TRUE(summary.clean) << summary.error;
    ASSERT_EQ(player.next, player.steps.size()) << "stuck at " << player.stuck;
    EXPECT_EQ(placesInFlight, 0) << "the pieces' places were written over the flight";
    EXPECT_GT((movedTo - placedAt).Length(), 0.5f);
    const std::optional<SD::Vec3> saved = SavedPosition(firstSave, "ObjectTemplates/Rock");
    ASSERT_TRUE(saved) << "the placed rock is not in the saved level";
    EXPECT_NEAR((*saved - movedTo).Length(), 0.0f, 0.02f);

    // The first save holds the kept level's entries as they were, and the rock after "Main"'s.
    const auto before = SD::SuperialDataMap::parseXmlFromBuffer(kept.c_str());
    const auto after = SD::SuperialDataMap::parseXmlFromBuffer(firstSave.c_str());
    ASSERT_TRUE(before && after);
    const auto keptLayers = LayerEntries(*before), savedLayers = LayerEntries(*after);
    ASSERT_EQ(savedLayers.size(), keptLayers.size());
    size_t added = 0;
    for (size_t layer = 0; layer < keptLayers.size(); ++layer) {
        SCOPED_TRACE(layer);
        ASSERT_GE(savedLayers[layer].size(), keptLayers[layer].size());
        for (size_t i = 0; i < keptLayers[layer].size(); ++i)
            EXPECT_TRUE(SD::SuperialValue::SameContent(savedLayers[layer][i], keptLayers[layer][i])) << "entry " << i;
        for (size_t i = keptLayers[layer].size(); i < savedLayers[layer].size(); ++i, ++added) {
            std::string blueprint;
            savedLayers[layer][i]->GetAttribute("blueprint", blueprint);
            EXPECT_EQ(blueprint, "ObjectTemplates/Rock");
        }
    }
    EXPECT_EQ(added, 1u);
    EXPECT_EQ(tree.Read(kLevel), firstSave) << "loaded and saved again";
}

// The game through the splash to its menu, with the developer keys on and game time moving
// 16 ms a frame whatever the machine does (the frame limiter's waits move this clock on); each
// test then plays its own steps from the menu.
class FromTheMenu : public ::testing::Test {
protected:
    FromTheMenu() : scoped_(clock_) {
        MakeSampleTree(tree_);
        SetConfig(tree_, "Dev", "DevKeys", "true");
        clock_.SetStepPerRead(0.0005);
        SupplyClassesOnce();
    }

    std::function<bool()> Tap(uint32_t code) { return player.Tap(code); }
    // Reached once the editor has an object to edit, as Space's placing gives it; its blueprint
    // is kept in `blueprint`.
    static std::function<bool()> Placed(std::string* blueprint) {
        return [blueprint] {
            SD::GameObject* object = qvtest::LevelEditorProbe::SelectedObject(*QV::LevelEditor::GetInstance());
            if (!object) return false;
            *blueprint = object->GetBlueprintName();
            return true;
        };
    }
    static std::function<bool()> In(const char* state) {
        return [state] { return Running() == state; };
    }

    // Plays the splash, the menu's cool-down and `steps`; with `quitAfter` the run is ended once
    // they are done, else the game must end by itself. Every step must be reached.
    SD::RunSummary Play(std::vector<qvtest::StepScript::Step> steps, bool quitAfter = true) {
        player.steps = ThroughTheSplash(player);
        player.steps.push_back({"menu, under its sky", [] { return Running() == "MainMenu" && SkyDrawn(); }});
        player.steps.push_back({"menu cool-down", Player::Wait(90)});
        player.steps.insert(player.steps.end(), steps.begin(), steps.end());
        if (quitAfter)
            player.steps.push_back({"quit", [] {
                                        SD::Core::GetInstance()->Quit();
                                        return true;
                                    }});
        SD::RunOptions options;
        options.maxFrames = 20000;
        options.afterFrame = [this](unsigned long) { player.Frame(); };
        qvtest::CapturedLog captured;
        const SD::RunSummary summary = SD::RunProgram(options);
        log = captured.Text();
        EXPECT_EQ(player.stuck, "") << "reached: " << ::testing::PrintToString(player.reached);
        EXPECT_EQ(player.next, player.steps.size());
        if (expectClean) {
            EXPECT_TRUE(summary.clean) << summary.error;
        }
        EXPECT_LT(summary.frames, options.maxFrames);
        return summary;
    }

    Player player;
    std::string log;
    // Whether Play expects the run to end clean.
    bool expectClean = true;

    qvtest::TempTree& Tree() { return tree_; }

private:
    qvtest::TempTree tree_;
    platform::ManualClock clock_;
    platform::ScopedClock scoped_;
};

// One press, one action: return on the check box switches full screen and nothing else; left
// and right on the volume slider change the game's volume, not the focus, and the sound engine
// takes the new volume on its next audio frame.
TEST_F(FromTheMenu, TheCheckBoxSwitchesFullScreenAndTheSliderSetsTheVolume) {
    float volume = 0.0f;
    Play({
        {"down to credits", Tap(SD::key_DOWN)},
        {"down to the full-screen box", Tap(SD::key_DOWN)},
        {"full screen checked", Tap(SD::key_RETURN)},
        {"a while after the press", Player::Wait(10)},
        {"the window is full screen, the menu still shown",
         [] { return Running() == "MainMenu" && FullScreen() && FocusedWidget() == "Hud/CheckBox_Fullscreen"; }},
        {"full screen unchecked", Tap(SD::key_SPACE)},
        {"a while after the second press", Player::Wait(10)},
        {"the window is windowed again", [] { return Running() == "MainMenu" && !FullScreen(); }},
        {"down to the volume slider", Tap(SD::key_DOWN)},
        {"the volume noted",
         [&volume] {
             volume = QV::AudioLogic_::GetInstance().GetGlobalVolume();
             return FocusedWidget() == "Hud/Slider_Volume";
         }},
        {"volume lowered", Tap(SD::key_LEFT)},
        {"volume lowered again", Tap(SD::key_LEFT)},
        {"the volume is two steps lower",
         [&volume] {
             EXPECT_NEAR(QV::AudioLogic_::GetInstance().GetGlobalVolume(), volume - 0.2f, 1e-4f);
             return FocusedWidget() == "Hud/Slider_Volume" && Running() == "MainMenu";
         }},
        {"the sound engine's master volume follows",
         [&volume] { return std::fabs(EngineGlobalVolume() - (volume - 0.2f)) < 1e-4f; }},
        {"volume raised", Tap(SD::key_RIGHT)},
        {"the volume one step lower",
         [&volume] { return std::fabs(QV::AudioLogic_::GetInstance().GetGlobalVolume() - (volume - 0.1f)) < 1e-4f; }},
    });
}

// Play leads into the world with its vehicle, logic and samples; the menu keys mean nothing in
// flight (no hidden pause menu takes them); the pause menu comes and goes; a spawner's
// fireflies follow their path; the vehicle flies and its camera follows; the tilde key leads
// back to the menu.
TEST_F(FromTheMenu, IntoTheWorldPausedResumedFlownAndBack) {
    Flight flight;
    Release release;
    Play({
        // Nine joins of the first escort set grow it past its five groups.
        {"escort grown in the menu",
         [] {
             QV::Firefly_Manager* manager = QV::Firefly_Manager::Existing();
             if (!manager) return false;
             for (int i = 0; i < 9; ++i) manager->PickEscortGroup(0);
             return manager->Groups().EscortSet(0).size() > QV::FireflyGroups::kEscortGroups;
         }},
        {"on play, shown by its sprite",
         [] { return FocusedWidget() == "Hud/Button_Play" && FocusedTexture() == "Play_Over"; }},
        {"play pressed", Tap(SD::key_RETURN)},
        {"world after the intro", In("World")},
        {"no pause menu in flight", [] { return !Exists("PauseMenu"); }},
        {"down in flight", Tap(SD::key_S)},
        {"return in flight", Tap(SD::key_RETURN)},
        {"a while of flight", Player::Wait(20)},
        {"still flying in the world",
         [] { return Running() == "World" && PlayState() == SD::GameStateManager_::kPlay && !Exists("PauseMenu"); }},
        // The next join goes round the five groups again from the first.
        {"the world started the escort afresh",
         [] {
             EXPECT_TRUE(EscortSetsAtFive());
             QV::Firefly_Manager* manager = QV::Firefly_Manager::Existing();
             EXPECT_EQ(manager->PickEscortGroup(0), manager->Groups().EscortSet(0)[0]);
             return true;
         }},
        {"the vehicle, its wings and camera",
         [] { return Exists("Player") && Exists("WingFrontRight") && Exists("PlayerCam"); }},
        {"the world logic's and the sample scenery's objects",
         [] {
             return Exists("Gardener") && Exists("MountainEast") && Exists("MoonLogic") && Exists("Meadow") &&
                    Exists("Chime");
         }},
        {"the particle effects', cameras' and data bar's samples", [] { return MissingEffectSample().empty(); }},
        // The level's crate starts 3 units up and falls under the physics.
        {"the level's crate has fallen",
         [] {
             SD::GameObject* crate = SD::Factory_::GetGameObjectByName("Crate");
             return crate && crate->GetTransform().GetLocalPos().y < 2.0f;
         }},
        {"pause pressed", Tap(SD::key_ESCAPE)},
        {"paused, the pause menu shown",
         [] { return PlayState() == SD::GameStateManager_::kPause && FocusedWidget() == "Hud/Button_Resume"; }},
        {"resume chosen on the pause menu", Tap(SD::key_RETURN)},
        {"running again, the pause menu gone",
         [] { return PlayState() == SD::GameStateManager_::kPlay && !Exists("PauseMenu"); }},
        {"paused again", Tap(SD::key_ESCAPE)},
        {"the pause menu again", [] { return FocusedWidget() == "Hud/Button_Resume"; }},
        {"escape resumes", Tap(SD::key_ESCAPE)},
        {"running, the pause menu gone again",
         [] {
             return PlayState() == SD::GameStateManager_::kPlay && !Exists("PauseMenu") &&
                    !QV::HudSystem::GetInstance()->HasFocusedWidget();
         }},
        {"a while of play", Player::Wait(30)},
        {"a firefly spawner started", [&release] { return release.Start(); }},
        {"its fireflies spawned", [&release] { return release.Spawned(); }},
        {"the spawner released",
         [&release] {
             release.Begin();
             return true;
         }},
        {"every firefly released", [&release] { return release.Released(); }},
        {"the released fireflies follow the path", [&release] { return release.AllFollowThePath(); }},
        {"the vehicle and its camera noted",
         [&flight] {
             flight.Note();
             return flight.player != nullptr;
         }},
        {"throttle and a turn held",
         [this] {
             player.keys = {SD::key_SPACE, SD::key_D};
             return true;
         }},
        {"flown a while", Player::Wait(40)},
        {"keys let go",
         [this] {
             player.keys.clear();
             return true;
         }},
        {"the vehicle flew and turned, its camera followed", [&flight] { return flight.FlewAndWasFollowed(); }},
        {"to the menu", Tap(SD::key_TILDA)},
        {"menu again", In("MainMenu")},
    });
    // No warning about the samples' blueprints, objects or kinds.
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        for (const auto& [name, kind] : kEffectSamples) {
            EXPECT_EQ(line.find(std::string("[") + kind + "]"), std::string::npos) << line;
            EXPECT_EQ(line.find(std::string("[World/") + name + "]"), std::string::npos) << line;
            EXPECT_EQ(line.find(std::string("[Hud/") + name + "]"), std::string::npos) << line;
        }
}

// Behind the pause menu a spawner's interval stands still: paused with Escape for ten of its
// intervals just after a spawn, it spawns nothing in the pause nor at once on resume: its next
// firefly comes once the interval has run on the world's clock, which leaves the pause out.
TEST_F(FromTheMenu, ASpawnerPausedForTenIntervalsSpawnsNothingAtOnceOnResume) {
    // Longer than a key's tap takes, so that a spawn at once on resume comes well before it.
    constexpr double kInterval = 2.0;
    Release spawning;
    size_t before = 0, mostInThePause = 0;
    double firstAt = 0.0, pausedAt = 0.0, nextAt = 0.0;
    const auto count = [&spawning] { return spawning.Logic()->GetSpawnedObjects().size(); };
    Play({
        {"play pressed", Tap(SD::key_RETURN)},
        {"world after the intro", In("World")},
        {"a firefly spawner started",
         [&spawning] {
             if (!spawning.Start()) return false;
             spawning.Logic()->SetSpawn_rate(static_cast<float>(kInterval));
             return true;
         }},
        {"its first firefly",
         [&] {
             before = count();
             firstAt = SD::Core::GetWorldTime();
             return before > 0;
         }},
        {"pause pressed", Tap(SD::key_ESCAPE)},
        {"paused",
         [&] {
             pausedAt = SD::Core::GetTime();
             return PlayState() == SD::GameStateManager_::kPause;
         }},
        {"ten intervals of the pause",
         [&] {
             mostInThePause = std::max(mostInThePause, count());
             return SD::Core::GetTime() > pausedAt + 10.0 * kInterval;
         }},
        {"escape resumes", Tap(SD::key_ESCAPE)},
        {"running again", [] { return PlayState() == SD::GameStateManager_::kPlay; }},
        {"the next firefly",
         [&] {
             nextAt = SD::Core::GetWorldTime();
             return count() > before;
         }},
    });
    EXPECT_EQ(mostInThePause, before) << "spawned in the pause";
    EXPECT_NEAR(nextAt - firstAt, kInterval, 0.25) << "spawned at once on resume, or the pause counted in the interval";
}

// The opacity of the full-screen dim the frame lays over the world; 0 when it lays none.
float DimOverTheWorld() {
    float dim = 0.0f;
    for (const Aperture::UISprite* sprite : Aperture::Graphics_::GetInstance()->GetSceneLists().UISprites())
        if (sprite->GetOwner() && sprite->GetTexture() == "Dim") dim = std::max(dim, sprite->GetOpacity());
    return dim;
}

// How the world stands: where each of its objects stands and how it is turned (the screen's
// sprites, the menus and the pause's dim, left out), and where each particle of its effects is.
struct WorldPose {
    std::vector<std::pair<SD::GameObjectHandle, SD::Mtx44>> objects;
    std::map<const SD::Component*, std::vector<SD::Vec3>> particles;
};

WorldPose PoseOfTheWorld() {
    WorldPose pose;
    for (const SD::GameObjectHandle& handle : SD::GameStateManager_::GetInstance()->GetCurrentLevel()->GetObjects())
        if (SD::GameObject* object = handle.get(); object && !object->GetComponent(SD::CID_UISprite))
            pose.objects.emplace_back(handle, object->GetTransform().GetGlobalMatrix());
    Aperture::SceneLists& lists = Aperture::Graphics_::GetInstance()->GetSceneLists();
    for (Aperture::CulledParticles* culled : lists.PointParticles())
        if (auto* system = dynamic_cast<const Aperture::Photon::ParticleSystem*>(culled)) {
            std::vector<SD::Vec3>& at = pose.particles[system];
            for (uint32_t i = 0; i < system->GetParticleCount(); ++i)
                at.push_back(gfxtest::ParticleSystemProbe::GetParticle(*system, i).position);
        }
    for (Aperture::CulledParticles* culled : lists.QuadParticles())
        if (auto* system = dynamic_cast<const Aperture::Photon::QuadParticleSystem*>(culled)) {
            std::vector<SD::Vec3>& at = pose.particles[system];
            for (uint32_t i = 0; i < system->GetParticleCount(); ++i) at.push_back(system->GetBody(i).position);
        }
    return pose;
}

std::string NameOf(const SD::GameObject* object) {
    if (!object) return "?";
    return object->GetName().empty() ? object->GetBlueprintName() : object->GetName();
}

// What changed in the world since `before`: each object, by its name (or blueprint), that moved
// or turned or came into it, and each effect whose particles moved, came or went.
std::set<std::string> Changed(const WorldPose& before) {
    const WorldPose now = PoseOfTheWorld();
    std::set<std::string> changed;
    std::set<SD::GameObject*> there;
    for (const auto& [handle, world] : before.objects) {
        SD::GameObject* object = handle.get();
        if (!object) continue;
        there.insert(object);
        const SD::Mtx44& at = object->GetTransform().GetGlobalMatrix();
        for (int i = 0; i < 16; ++i)
            if (std::fabs(at.m[i] - world.m[i]) > 1e-4f) {
                changed.insert(NameOf(object) + " moved");
                break;
            }
    }
    for (const auto& [handle, world] : now.objects)
        if (!there.count(handle.get())) changed.insert(NameOf(handle.get()) + " came");
    for (const auto& [system, at] : now.particles) {
        const auto was = before.particles.find(system);
        if (was == before.particles.end()) continue;
        if (was->second.size() != at.size()) {
            changed.insert(NameOf(system->GetOwner()) + "'s particles came or went");
            continue;
        }
        for (size_t i = 0; i < at.size(); ++i)
            if ((at[i] - was->second[i]).Length() > 1e-4f) {
                changed.insert(NameOf(system->GetOwner()) + "'s particles moved");
                break;
            }
    }
    return changed;
}

// "To menu" on the pause menu, chosen with a person's keys while the throttle is held, after a
// second in the pause: through that second, and until the main menu comes, through the world's
// fade out, the world stays as the pause left it: paused, every object of it where it stood and
// turned as it was (the vehicle's wings do not beat), none new in it and every particle of its
// effects where it was, the vehicle dimmed, the view where it stood and as wide as the flight's
// speed had made it, and the whole frame under the pause's dim.
TEST_F(FromTheMenu, ToMenuOnThePauseMenuLeavesTheWorldStillAndDimmedUntilTheMenuComes) {
    WorldPose pausedPose;
    SD::Vec3 pausedAt, viewAt, viewFacing;
    float pausedDim = 0.0f, pausedFov = 0.0f;
    const auto fov = [] {
        const Aperture::Camera* camera = Aperture::Graphics_::GetInstance()->GetActiveCamera();
        return camera ? camera->GetFov() : 0.0f;
    };
    bool chosen = false;
    int frames = 0;
    std::set<std::string> faults;
    const auto stillAndDimmed = [&] {
        SD::GameObject* vehicle = SD::Factory_::GetGameObjectByName("Player");
        SD::GameObject* camera = SD::Factory_::GetGameObjectByName("PlayerCam");
        if (!vehicle || !camera) return;
        SD::Vec4 colour;
        if (PlayState() != SD::GameStateManager_::kPause) faults.insert("the world ran again");
        if ((vehicle->GetTransform().GetPos() - pausedAt).Length() > 1e-3f) faults.insert("the vehicle moved");
        if (QV::looks::GeometryColor(vehicle, &colour) && colour.x != 0.5f) faults.insert("the vehicle lit up");
        if ((camera->GetTransform().GetPos() - viewAt).Length() > 1e-3f ||
            (camera->GetTransform().GetDir() - viewFacing).Length() > 1e-3f)
            faults.insert("the view moved");
        if (fov() != pausedFov) faults.insert("the view zoomed");
        if (DimOverTheWorld() < pausedDim) faults.insert("the world lit up");
        for (const std::string& change : Changed(pausedPose)) faults.insert(change);
    };
    Play({
        {"play pressed", Tap(SD::key_RETURN)},
        {"world after the intro", In("World")},
        {"the throttle held",
         [this] {
             player.keys = {SD::key_SPACE};
             return true;
         }},
        {"a second of flight", Player::WaitGameSeconds(1.0)},
        {"pause pressed", Tap(SD::key_ESCAPE)},
        {"paused, the pause menu shown over the dimmed world",
         [&] {
             SD::GameObject* vehicle = SD::Factory_::GetGameObjectByName("Player");
             SD::GameObject* camera = SD::Factory_::GetGameObjectByName("PlayerCam");
             if (!vehicle || !camera) return false;
             pausedAt = vehicle->GetTransform().GetPos();
             viewAt = camera->GetTransform().GetPos();
             viewFacing = camera->GetTransform().GetDir();
             pausedDim = DimOverTheWorld();
             pausedFov = fov();
             pausedPose = PoseOfTheWorld();
             return PlayState() == SD::GameStateManager_::kPause && FocusedWidget() == "Hud/Button_Resume" &&
                    pausedDim > 0.0f;
         }},
        {"a second of the pause",
         [&, second = Player::Wait(60)] {
             stillAndDimmed();
             return second();
         }},
        {"down to \"To menu\"", Tap(SD::key_DOWN)},
        {"on \"To menu\"", [] { return FocusedWidget() == "Hud/Button_ToMenu"; }},
        {"\"To menu\" chosen",
         [&, tap = Tap(SD::key_RETURN)] {
             chosen = chosen || player.keys.count(SD::key_RETURN) > 0;
             if (chosen) stillAndDimmed();
             return tap();
         }},
        {"the pause menu gone, the world still until the menu",
         [&] {
             ++frames;
             if (Running() == "MainMenu") return true;
             stillAndDimmed();
             if (Exists("PauseMenu")) faults.insert("the pause menu stayed");
             return false;
         }},
    });
    EXPECT_GT(frames, 1) << "the world left before a frame of its fade";
    EXPECT_GT(pausedDim, 0.0f) << "the pause laid no dim over the world";
    EXPECT_GT(pausedFov, QV::VernholmCameraLogic::kRestFov + 5.0f) << "the flight did not widen the view";
    EXPECT_TRUE(faults.empty()) << "after \"To menu\": " << ::testing::PrintToString(faults);
}

// The credits roll and escape leaves them; the quit prompt's "no" keeps the menu and its "yes"
// ends the game by itself, whose summary takes its figures from the run's graphics device and
// sound system.
TEST_F(FromTheMenu, CreditsThenTheQuitPromptEndsTheGame) {
    const SD::RunSummary summary = Play(
        {
            {"down to the credits entry", Tap(SD::key_DOWN)},
            {"credits chosen", Tap(SD::key_RETURN)},
            {"credits", In("Credits")},
            {"credits rolling", [] { return Exists("Credits"); }},
            {"credits left", Tap(SD::key_ESCAPE)},
            {"menu after the credits", In("MainMenu")},
            {"menu cool-down before quitting", Player::Wait(90)},
            {"quit asked", Tap(SD::key_ESCAPE)},
            {"quit prompt", [] { return Exists("QuitPrompt"); }},
            {"a frame with the prompt", Player::Wait(2)},
            {"no chosen", Tap(SD::key_RETURN)},
            {"prompt closed, still in the menu", [] { return !Exists("QuitPrompt") && Running() == "MainMenu"; }},
            {"quit asked again", Tap(SD::key_ESCAPE)},
            {"quit prompt again", [] { return Exists("QuitPrompt"); }},
            {"up to yes", Tap(SD::key_UP)},
            {"yes chosen", Tap(SD::key_RETURN)},
        },
        false);
    EXPECT_EQ(summary.state, "MainMenu");
    EXPECT_GT(summary.drawCalls, 0u);
    unsigned long played = 0;
    ASSERT_EQ(std::sscanf(summary.sound.c_str(), "sounds played %lu", &played), 1) << summary.sound;
    EXPECT_GT(played, 0u) << summary.sound;
    EXPECT_EQ(summary.sound.find("failures"), std::string::npos) << summary.sound;
}

// In the world with the editor on, control and O load the level again over itself, time after
// time: the old objects go, the fireflies its spawners made among them, and as many come back
// each time, so a pool that holds the world once, with room for its flight, but not twice over
// never fills: a reload does not hold the level twice.
TEST_F(FromTheMenu, TheEditorReloadsTheWorldOverAndOverWithoutFillingThePool) {
    SetConfig(Tree(), "Factory", "TotalObjects", "640");
    auto editor = [] { return QV::LevelEditor::GetInstance(); };
    // The live objects by blueprint.
    using Census = std::map<std::string, int>;
    std::vector<Census> censuses;
    std::vector<size_t> listed;
    auto count = [&] {
        Census census;
        for (const SD::ObjectPool::Slot& slot : SD::Factory_::GetInstance()->GetPool().GetSlots())
            if (slot.object) ++census[slot.object->GetBlueprintName()];
        censuses.push_back(census);
        listed.push_back(qvtest::LevelEditorProbe::ObjectHandles(*editor()).size());
    };
    std::vector<qvtest::StepScript::Step> steps = {
        {"play", Tap(SD::key_RETURN)},
        {"the world", In("World")},
        {"developer keys on, as --dev-keys puts them",
         [] {
             SD::Input_::GetInstance()->SetDevKeysEnabled(true);
             return true;
         }},
        {"F2", Tap(SD::key_F2)},
        {"the editor on, the world counted",
         [&] {
             if (!editor()->IsActive()) return false;
             count();
             return true;
         }},
    };
    for (const std::string what : {"first reload", "second reload", "third reload", "fourth reload"}) {
        steps.push_back({what + ": control held", [&] {
                             player.keys.insert(SD::key_CONTROL);
                             return true;
                         }});
        steps.push_back({what + ": O", Tap(SD::key_O)});
        steps.push_back({what + ": counted", [&] {
                             player.keys.erase(SD::key_CONTROL);
                             count();
                             return true;
                         }});
    }
    Play(steps);
    ASSERT_EQ(censuses.size(), 5u);
    for (size_t i = 1; i < censuses.size(); ++i) {
        std::string changed;
        Census all = censuses[0];
        for (const auto& [blueprint, n] : censuses[i]) all.emplace(blueprint, 0);
        for (const auto& [blueprint, before] : all) {
            const auto now = censuses[i].find(blueprint);
            const int after = now == censuses[i].end() ? 0 : now->second;
            if (after != before)
                changed += " " + blueprint + " " + std::to_string(before) + " -> " + std::to_string(after);
        }
        // The leaves the season shows may be another set of the same size after a reload, and the
        // new spawners spawn afresh (a firefly that joined the player stays with him): the
        // fireflies never outnumber those before the first reload, and nothing else changes in
        // number.
        auto total = [](const Census& census, bool fireflies) {
            int n = 0;
            for (const auto& [blueprint, count] : census) {
                const bool firefly = blueprint == "World/Firefly" || blueprint.rfind("World/FlyWing", 0) == 0;
                if (firefly == fireflies) n += count;
            }
            return n;
        };
        EXPECT_EQ(total(censuses[i], false), total(censuses[0], false)) << "after reload " << i << ":" << changed;
        EXPECT_LE(total(censuses[i], true), total(censuses[0], true)) << "after reload " << i << ":" << changed;
        EXPECT_EQ(listed[i], listed[0]) << "after reload " << i;
    }
    EXPECT_EQ(qvtest::Occurrences(log, "object pool is full"), 0u) << log;
}

// What a run cut short now would name as lost (a second quit signal's time up, app/QuitSignals.h).
std::string DueSaves() {
    std::string text(SD::DueSave::kSlots * SD::DueSave::kLongest, '\0');
    text.resize(SD::DescribeDueSaves(text.data(), text.size()));
    return text;
}

// With the editor on over the main menu every key is the editor's: a digit opens no developer
// state, and Escape ending an object's editing, then F2 half a second later, opens no quit prompt.
// The menu left for a developer state with that placement unsaved keeps it in a copy of the
// level, and says so on screen in the state it leads to. While it is unsaved a run cut short
// would name it lost; once kept, nothing.
TEST_F(FromTheMenu, TheEditorOverTheMenuKeepsItsKeysAndLeavingKeepsItsPlacement) {
    auto editor = [] { return QV::LevelEditor::GetInstance(); };
    std::string placed;
    std::string told;
    Play({
        {"developer keys on, as --dev-keys puts them",
         [] {
             SD::Input_::GetInstance()->SetDevKeysEnabled(true);
             return true;
         }},
        {"F2", Tap(SD::key_F2)},
        {"the editor on", [&] { return editor()->IsActive(); }},
        {"1 typed", Tap(SD::key_1)},
        {"a while after it", Player::WaitGameSeconds(0.5)},
        {"still the menu, the editor on",
         [&] {
             EXPECT_EQ(Running(), "MainMenu") << "the digit reached the menu";
             return editor()->IsActive();
         }},
        {"space places a template", Tap(SD::key_SPACE)},
        {"placed", Placed(&placed)},
        {"escape ends its editing", Tap(SD::key_ESCAPE)},
        {"the placement due to be saved",
         [] {
             EXPECT_EQ(DueSaves(), "the unsaved changes to level MainMenu");
             return true;
         }},
        {"F2 half a second later", Tap(SD::key_F2)},
        {"a second in the menu", Player::WaitGameSeconds(1.0)},
        {"no quit prompt",
         [&] {
             EXPECT_FALSE(Exists("QuitPrompt")) << "a key meant for the editor reached the menu";
             EXPECT_EQ(Running(), "MainMenu");
             return !editor()->IsActive();
         }},
        {"1 opens the test level", Tap(SD::key_1)},
        {"the test level, the placement said to be kept",
         [&] {
             if (Running() != "TestLevel") return false;
             for (const QV::DebugText& line : qvtest::LevelEditorProbe::DebugText(*editor()))
                 if (line.text.rfind("Unsaved changes kept in MainMenu/save_", 0) == 0) told = line.text;
             if (told.empty()) return false;
             EXPECT_EQ(DueSaves(), "");
             return true;
         }},
        {"back to the menu", Tap(SD::key_TILDA)},
        {"the menu again", In("MainMenu")},
    });
    ASSERT_FALSE(placed.empty());
    const std::string copy = told.substr(told.rfind(' ') + 1);
    const std::string objects = Tree().Read("Assets/Levels/" + copy + "/objects.xml");
    EXPECT_NE(objects.find("blueprint=\"" + placed + "\""), std::string::npos) << copy;
}

// The editor's text lines of its last update that begin with `start`.
std::string EditorSaid(const std::string& start) {
    std::string said;
    if (QV::LevelEditor* editor = QV::LevelEditor::GetInstance())
        for (const QV::DebugText& line : qvtest::LevelEditorProbe::DebugText(*editor))
            if (line.text.rfind(start, 0) == 0) said = line.text;
    return said;
}

// The level folders' sub-folders named as the editor keeps a copy: "<level>/save_<time>".
std::vector<std::string> KeptCopies(const qvtest::TempTree& tree, const std::string& level) {
    std::vector<std::string> copies;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(tree.Path("Assets/Levels/" + level), error))
        if (item.path().filename().string().rfind("save_", 0) == 0) copies.push_back(item.path().string());
    return copies;
}

// Selecting is not changing. In the world the designer clicks the floating bulb in 'Level Objects'
// and finishes with Space, then the wind gate, then brings the player to the gate with F8 and
// switches the editor off for six seconds, so the gate's gust blows the bulb away; back in the
// editor, Ctrl+S saves. The sample level is kept in the form the editor saves: the file comes out
// as it was, the bulb where the file put it, though the editor selected it and the wind moved it.
TEST_F(FromTheMenu, TheWindsWorkOnASelectedBulbIsNotSaved) {
    namespace tw = platform::tweak;
    auto editor = [] { return QV::LevelEditor::GetInstance(); };
    const std::string kLevel = "Assets/Levels/World_v6/objects.xml";
    const std::string kept = Tree().Read(kLevel);
    const SD::Vec3 bulbAt(300.0f, 0.0f, 975.0f), gateAt(300.0f, 10.0f, 930.0f);
    SD::GameObjectHandle bulb;
    // The level's object of the blueprint nearest the place its file gives (a bulb floats about
    // it), clicked in 'Level Objects'.
    auto click = [editor](const char* blueprint, const SD::Vec3& at, SD::GameObjectHandle* found) {
        return [=] {
            SD::GameObject* nearest = nullptr;
            for (const SD::GameObjectHandle& handle : qvtest::LevelEditorProbe::ObjectHandles(*editor())) {
                SD::GameObject* object = handle.get();
                if (object && object->GetBlueprintName() == blueprint &&
                    (!nearest || (object->GetTransform().GetLocalPos() - at).Length() <
                                     (nearest->GetTransform().GetLocalPos() - at).Length()))
                    nearest = object;
            }
            if (!nearest || (nearest->GetTransform().GetLocalPos() - at).Length() > 5.0f) return false;
            if (found) *found = nearest->GetHandle();
            EXPECT_TRUE(tw::PressButton(tw::FindBar("Level Objects"), QV::ObjectLabel(nearest)));
            return qvtest::LevelEditorProbe::SelectedObject(*editor()) == nearest;
        };
    };
    auto ctrl = [this](bool held) {
        return [this, held] {
            if (held)
                player.keys.insert(SD::key_CONTROL);
            else
                player.keys.erase(SD::key_CONTROL);
            return true;
        };
    };
    Play({
        {"play", Tap(SD::key_RETURN)},
        {"the world", In("World")},
        {"developer keys on, as --dev-keys puts them",
         [] {
             SD::Input_::GetInstance()->SetDevKeysEnabled(true);
             return true;
         }},
        {"F2", Tap(SD::key_F2)},
        {"the editor on", [&] { return editor()->IsActive(); }},
        {"the bulb clicked", click("WorldLogic/Bulb", bulbAt, &bulb)},
        {"space ends its editing", Tap(SD::key_SPACE)},
        {"the wind gate clicked", click("WorldLogic/WindGate", gateAt, nullptr)},
        {"space again", Tap(SD::key_SPACE)},
        {"F8 brings the player to the gate", Tap(SD::key_F8)},
        {"F2 off", Tap(SD::key_F2)},
        {"six seconds of the gust", Player::WaitGameSeconds(6.0)},
        {"the bulb blown away",
         [&] {
             EXPECT_FALSE(editor()->IsActive());
             SD::GameObject* blown = bulb.get();
             EXPECT_NE(blown, nullptr);
             return blown && (blown->GetTransform().GetLocalPos() - bulbAt).Length() > 1.0f;
         }},
        {"F2 on", Tap(SD::key_F2)},
        {"control held", ctrl(true)},
        {"S with control", Tap(SD::key_S)},
        {"control let go", ctrl(false)},
        {"saved", [] { return EditorSaid("Saved ") == "Saved World_v6"; }},
    });
    EXPECT_TRUE(Tree().Read(kLevel) == kept) << "the save wrote what the world did";
}

// The editor saves only the level it loaded, with what was loaded and placed: where the world's
// level could not be loaded (one of its files missing) or no level was loaded (the editor over
// the vehicle's parts), Ctrl+S refuses, naming the level and why, and writes nothing; the
// menu's level is never written with what was placed elsewhere. The window closed with the
// placement unsaved keeps it in a copy of the level, and the log says where.
struct UnloadedLevelCase {
    const char* name;
    const char* removed;  // the file of World_v6 taken away; null: none
    uint32_t menuKey;     // Return plays the world, 2 opens the editor over the vehicle's parts
    const char* state;
    const char* level;  // the level Ctrl+S refuses
    const char* why;
};

class EditorOverAnUnloadedLevel : public FromTheMenu, public ::testing::WithParamInterface<UnloadedLevelCase> {};

TEST_P(EditorOverAnUnloadedLevel, SavesNothingAndKeepsThePlacementWhenClosed) {
    const UnloadedLevelCase& c = GetParam();
    const std::string levels = "Assets/Levels/";
    if (c.removed) std::filesystem::remove(Tree().Path(levels + "World_v6/" + c.removed));
    auto files = [this, &levels](const char* level) {
        std::string text;
        for (const char* file : {"/objects.xml", "/LevelData.ld"})
            if (Tree().Exists(levels + level + file)) text += Tree().Read(levels + level + file);
        return text;
    };
    const std::string worldBefore = files("World_v6"), menuBefore = files("MainMenu");
    auto editor = [] { return QV::LevelEditor::GetInstance(); };
    std::string placed, refusal;
    expectClean = c.removed == nullptr;
    std::vector<qvtest::StepScript::Step> steps = {
        {"developer keys on, as --dev-keys puts them",
         [] {
             SD::Input_::GetInstance()->SetDevKeysEnabled(true);
             return true;
         }},
        {"the state chosen", Tap(c.menuKey)},
        {"the state", In(c.state)},
    };
    // The editor over the vehicle's parts is on as the state opens.
    if (c.menuKey == SD::key_RETURN) steps.push_back({"F2", Tap(SD::key_F2)});
    steps.insert(steps.end(), {
                                  {"the editor on", [&] { return editor()->IsActive(); }},
                                  {"space places a template", Tap(SD::key_SPACE)},
                                  {"placed", Placed(&placed)},
                                  {"escape ends its editing", Tap(SD::key_ESCAPE)},
                                  {"control held",
                                   [&] {
                                       player.keys.insert(SD::key_CONTROL);
                                       return true;
                                   }},
                                  {"S with control", Tap(SD::key_S)},
                                  {"the refusal said",
                                   [&] {
                                       player.keys.erase(SD::key_CONTROL);
                                       refusal = EditorSaid("Could not save ");
                                       return true;
                                   }},
                                  {"the window closed",
                                   [] {
                                       platform::RequestWindowClose();
                                       return true;
                                   }},
                              });
    const SD::RunSummary summary = Play(steps, false);
    EXPECT_EQ(refusal.rfind(std::string("Could not save ") + c.level + ": ", 0), 0u) << refusal;
    EXPECT_NE(refusal.find(c.why), std::string::npos) << refusal;
    EXPECT_EQ(files("World_v6"), worldBefore) << "the world's level was written";
    EXPECT_EQ(files("MainMenu"), menuBefore) << "the menu's level was written";
    if (c.removed) {
        EXPECT_FALSE(summary.clean);
        EXPECT_NE(summary.error.find(std::string("World_v6/") + c.removed), std::string::npos) << summary.error;
    }
    // The placement unsaved as the window closed is in a copy of the level, which the log names.
    ASSERT_FALSE(placed.empty());
    const std::vector<std::string> copies = KeptCopies(Tree(), c.level);
    ASSERT_EQ(copies.size(), 1u) << log;
    EXPECT_NE(
        Tree().Read(copies[0].substr(Tree().Path("").size()) + "/objects.xml").find("blueprint=\"" + placed + "\""),
        std::string::npos);
    const std::string copy = std::filesystem::path(copies[0]).filename().string();
    EXPECT_NE(log.find(std::string("Level [") + c.level +
                       "] was closed with unsaved changes; they are kept in level [" + c.level + "/" + copy + "]"),
              std::string::npos)
        << log;
}

INSTANTIATE_TEST_SUITE_P(
    Levels, EditorOverAnUnloadedLevel,
    ::testing::Values(UnloadedLevelCase{"WorldWithoutItsLevelData", "LevelData.ld", SD::key_RETURN, "World", "World_v6",
                                        "it did not load (LevelData.ld is missing)"},
                      UnloadedLevelCase{"WorldWithoutItsObjects", "objects.xml", SD::key_RETURN, "World", "World_v6",
                                        "it did not load (objects.xml is missing)"},
                      UnloadedLevelCase{"TheVehiclesParts", nullptr, SD::key_2, "BuildMode", "MainMenu",
                                        "it is not loaded here"}),
    [](const ::testing::TestParamInfo<UnloadedLevelCase>& info) { return std::string(info.param.name); });

// Where closing the game cannot keep its unsaved placements (the levels' template, which every
// save writes first, is gone), the run ends failed, saying what was lost.
TEST_F(FromTheMenu, UnsavedPlacementsThatCannotBeKeptFailTheRun) {
    std::filesystem::remove(Tree().Path("Assets/Levels/template.xml"));
    auto editor = [] { return QV::LevelEditor::GetInstance(); };
    expectClean = false;
    const SD::RunSummary summary = Play(
        {
            {"developer keys on, as --dev-keys puts them",
             [] {
                 SD::Input_::GetInstance()->SetDevKeysEnabled(true);
                 return true;
             }},
            {"F2", Tap(SD::key_F2)},
            {"the editor on", [&] { return editor()->IsActive(); }},
            {"space places a template", Tap(SD::key_SPACE)},
            {"placed", [&] { return qvtest::LevelEditorProbe::SelectedObject(*editor()) != nullptr; }},
            {"escape ends its editing", Tap(SD::key_ESCAPE)},
            {"the window closed",
             [] {
                 platform::RequestWindowClose();
                 return true;
             }},
        },
        false);
    EXPECT_FALSE(summary.clean);
    EXPECT_EQ(summary.error.rfind("lost: the unsaved changes to level MainMenu, which was closed", 0), 0u)
        << summary.error;
    EXPECT_TRUE(KeptCopies(Tree(), "MainMenu").empty());
}

}  // namespace
