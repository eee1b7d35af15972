// Every sound the game asks for is in the banks the configuration loads: the event names written
// in the game's code and data, the events, state groups, states and game parameters it numbers,
// each found in the loaded banks. A state counts when some node or bus of the banks takes values
// in it; a game parameter when moving it changes a value of some node or bus.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "HeldSoundSystem.h"
#include "game/components/IslandLogic.h"
#include "game/components/SimpleTombstoneLogic.h"
#include "game/systems/GameSoundLogic.h"
#include "game/world/AudioLogic.h"
#include "game/world/Narration.h"
#include "sound/engine/CSxEngine.h"
#include "sound/engine/base/SxAudioThread.h"
#include "sound/engine/SxSoundEngine.h"
#include "sound/engine/attenuations/CSxFxBase.h"
#include "sound/engine/audio/CSxAudioMgr.h"
#include "sound/engine/base/SxAudioThread.h"
#include "sound/engine/containers/CSxLayerCntr.h"
#include "sound/engine/environments/CSxEnvironmentsMgr.h"
#include "sound/engine/events/CSxAction.h"
#include "sound/engine/hierarchy/CSxParameterNodeBase.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/plugin/SxPluginTable.h"
#include "sound/engine/rtpc/CSxRTPCMgr.h"
#include "sound/engine/states/CSxStateMgr.h"
#include "sound/music/CSxMusicNode.h"
#include "sound/plugins/studio/CStudioDeviceSimFXParams.h"
#include "sound/system/SoundManager.h"
#include "support/TempTree.h"
#include "tests/platform/AudioDeviceControl.h"
#include "tests/sound/engine/SxNodeProbes.h"

namespace {

namespace fs = std::filesystem;
using QV::AudioLogic_;
using QV::GameSoundLogic;

// The event names in the game's code and data: quoted names of posted events in the sources,
// and the event names of the phantoms and emitters in the object and level files.
std::set<std::string> EventNamesInTheGame() {
    const std::regex quoted("\"((Play|Stop|Pause|Resume|Break)_[A-Za-z0-9_]+)\"");
    const std::regex field("<String name=\"(Event Name|Sound To Emit)\">([^<]+)</String>");
    std::set<std::string> names;
    const std::string root = qvtest::SourceDir();
    for (const char* folder :
         {"game", "graphics", "app", "sound/system", "Assets/Objects", "Assets/Levels", "Assets/LuaScripts"})
        for (const auto& entry : fs::recursive_directory_iterator(root + "/" + folder)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string body = text.str();
            for (std::sregex_iterator it(body.begin(), body.end(), quoted), end; it != end; ++it)
                names.insert((*it)[1]);
            for (std::sregex_iterator it(body.begin(), body.end(), field), end; it != end; ++it) names.insert((*it)[2]);
        }
    return names;
}

uint32_t Id(const std::string& name) { return SX::SoundEngine::GetIDFromString(name.c_str()); }

std::vector<SX::CSxParameterNodeBase*> LoadedNodes() {
    std::vector<SX::CSxParameterNodeBase*> nodes;
    for (SX::CSxIndexable* item : SX::SxEngine().ObjectIndex().Table(SX::SxIndex_Node).Items())
        if (auto* node = dynamic_cast<SX::CSxParameterNodeBase*>(item)) nodes.push_back(node);
    return nodes;
}

bool StateDefined(uint32_t group, uint32_t state) {
    for (SX::CSxParameterNodeBase* node : LoadedNodes()) {
        float values[4];
        if (node->GetStateValues(group, state, values)) return true;
    }
    return false;
}

// The volume, pitch and low-pass values every node and bus takes from game parameters.
std::vector<float> DrivenValues() {
    std::vector<float> values;
    for (SX::CSxParameterNodeBase* node : LoadedNodes())
        for (uint32_t parameter : {SX::SxRTPC_Volume, SX::SxRTPC_Pitch, SX::SxRTPC_LPF})
            values.push_back(SX::SxEngine().RTPCMgr().GetRTPCConvertedValueForSubscriber(node, parameter, nullptr));
    return values;
}

// An effect (a synthesised source's, or a bus effect's) with a curve that moves with the parameter.
bool ParameterDrivesAnEffect(uint32_t parameter) {
    for (SX::SxIndexTable table : {SX::SxIndex_FxShareSet, SX::SxIndex_FxCustom})
        for (SX::CSxIndexable* item : SX::SxEngine().ObjectIndex().Table(table).Items())
            if (auto* effect = dynamic_cast<SX::CSxFxBase*>(item))
                for (const SX::SxRTPCEntry& curve : qvtest::FxProbe::RTPCs(*effect))
                    if (curve.gameParameter == parameter &&
                        std::any_of(curve.points.begin(), curve.points.end(),
                                    [&curve](const SX::SxCurvePoint& p) { return p.y != curve.points[0].y; }))
                        return true;
    return false;
}

bool ParameterDrivesSomething(uint32_t parameter) {
    platform::Lock lock(SX::g_csMain);
    if (ParameterDrivesAnEffect(parameter)) return true;
    std::vector<std::vector<float>> seen;
    for (float value : {0.0f, 1.0f, 100.0f}) {
        SX::SxEngine().RTPCMgr().SetRTPCInternal(parameter, value, nullptr, SX::SxRTPCTransitionParams());
        seen.push_back(DrivenValues());
    }
    return seen[0] != seen[1] || seen[1] != seen[2];
}

class GameSoundContent : public ::testing::Test {
protected:
    void SetUp() override {
        platform::audio::control::Reset();
        manager.Init();
        ASSERT_TRUE(manager.Started());
        // Nothing plays; the values are looked at with the audio thread still.
        SX::SxEngine().AudioMgr().StopThread();
    }
    void TearDown() override {
        ASSERT_EQ(SX::SxEngine().AudioMgr().Start(SX::SxThreadProperties()), SX::SX_Success);
        manager.Term();
        platform::audio::control::Reset();
    }
    SD::Manager manager{gametest::ConfiguredSoundSettings()};
};

TEST_F(GameSoundContent, EveryBankOfTheConfigurationLoads) {
    EXPECT_EQ(manager.Failures(), std::vector<std::string>{});
}

TEST_F(GameSoundContent, EveryEventTheGameNamesIsInTheBanks) {
    const std::set<std::string> names = EventNamesInTheGame();
    // The walk finds the game's posts, the phantoms' names and the pause menu's.
    for (const char* known : {"Play_Spring", "Play_Thunder", "Play_Story_Step", "Break_Gathering", "Play_Chime",
                              "Pause_Master_Audio_Bus", "Stop_Rain", "Play_Hatch"})
        EXPECT_EQ(names.count(known), 1u) << known;
    std::vector<uint32_t> ids = {QV::SimpleTombstoneLogic::kDefaultSound, QV::CrystalLogic::kChime};
    for (const std::string& name : names) ids.push_back(Id(name));
    for (size_t i = 0; i < ids.size(); ++i) {
        SX::CSxIndexable* event = SX::SxEngine().ObjectIndex().GetPtrAndAddRef(SX::SxIndex_Event, ids[i]);
        EXPECT_NE(event, nullptr) << (i < 2 ? "event " + std::to_string(ids[i]) : *std::next(names.begin(), i - 2));
        if (event) event->Release();
    }
}

TEST_F(GameSoundContent, EveryStateTheGameSetsIsTakenUpByTheBanks) {
    struct GroupState {
        uint32_t group, state;
    };
    std::vector<GroupState> states = {{AudioLogic_::kSecondGroup, AudioLogic_::kSecondGroupState}};
    for (uint32_t season = 0; season < SD::kSoundSeasonCount; ++season)
        states.push_back({AudioLogic_::kSeasonGroup, AudioLogic_::kFirstSeasonState + season});
    for (const GroupState& s : states) {
        EXPECT_TRUE(SX::SxEngine().StateMgr().IsStateGroupRegistered(s.group)) << std::hex << s.group;
        EXPECT_TRUE(StateDefined(s.group, s.state)) << std::hex << s.group << " " << s.state;
    }
    EXPECT_FALSE(StateDefined(AudioLogic_::kSeasonGroup, Id("NoSuchState"))) << "a state no node takes";
}

TEST_F(GameSoundContent, EveryGameParameterTheGameSetsDrivesTheBanks) {
    for (uint32_t parameter :
         {GameSoundLogic::kRainParameter, GameSoundLogic::kSeasonParameter, GameSoundLogic::kHeightParameterA,
          GameSoundLogic::kHeightParameterB, GameSoundLogic::kHeightFadeParameter, GameSoundLogic::kSpeedParameter,
          GameSoundLogic::kDistanceParameter, GameSoundLogic::kEngineDistanceParameter,
          GameSoundLogic::kVolumeParameter})
        EXPECT_TRUE(ParameterDrivesSomething(parameter)) << std::hex << parameter;
    EXPECT_FALSE(ParameterDrivesSomething(Id("NoSuchParameter"))) << "a parameter nothing follows";
}

// The banks put the engine's effects and synthesised sources to use: each of them serves some
// share set or source of the loaded banks, whose parameters its plug-in has read from the bank.
TEST_F(GameSoundContent, EveryEffectAndSynthOfTheEngineIsUsedByTheBanksWithParametersItReads) {
    struct Plugin {
        const char* what;
        uint32_t type, company, id;
    };
    const Plugin kPlugins[] = {
        {"compressor", SX::SxPluginType_Effect, 0, 108},   {"expander", SX::SxPluginType_Effect, 0, 109},
        {"peak limiter", SX::SxPluginType_Effect, 0, 110}, {"parametric EQ", SX::SxPluginType_Effect, 0, 105},
        {"delay", SX::SxPluginType_Effect, 0, 106},        {"room reverb", SX::SxPluginType_Effect, 0, 118},
        {"FDN reverb", SX::SxPluginType_Effect, 0, 115},   {"modal synth", SX::SxPluginType_Effect, 0, 116},
        {"meter", SX::SxPluginType_Effect, 0, 129},        {"limiter", SX::SxPluginType_Effect, 256, 103},
        {"DeviceSim", SX::SxPluginType_Effect, 256, 110},  {"tone generator", SX::SxPluginType_Source, 0, 102},
        {"wind", SX::SxPluginType_Source, 0, 119},         {"whoosh", SX::SxPluginType_Source, 0, 120},
        {"silence", SX::SxPluginType_Source, 0, 101},      {"sine", SX::SxPluginType_Source, 0, 100},
    };
    std::set<uint32_t> used;
    for (SX::SxIndexTable table : {SX::SxIndex_FxShareSet, SX::SxIndex_FxCustom})
        for (SX::CSxIndexable* item : SX::SxEngine().ObjectIndex().Table(table).Items())
            if (auto* effect = dynamic_cast<SX::CSxFxBase*>(item)) {
                EXPECT_NE(effect->Params(), nullptr)
                    << "effect " << effect->ID() << " of plug-in " << effect->PluginID();
                used.insert(effect->PluginID());
            }
    for (const Plugin& plugin : kPlugins)
        EXPECT_EQ(used.count(SX::SxPluginKey(plugin.type, plugin.company, plugin.id)), 1u) << plugin.what;
}

// Each stage of the story has its own line, found through the narration's dialogue event by the
// stage's value; a stage the story does not have finds none.
TEST_F(GameSoundContent, EachStagesLineIsFoundThroughTheNarrationsDialogueEvent) {
    for (int stage = 1; stage <= 9; ++stage)
        EXPECT_EQ(QV::Narration::LineOf(stage), Id("Narration_" + std::to_string(stage) + "_Sound")) << stage;
    for (int stage : {0, 10}) EXPECT_EQ(QV::Narration::LineOf(stage), 0u) << stage;
}

TEST_F(GameSoundContent, TheStoryTriggerHasAStingerAndTheZonesReverbIsAnEnvironment) {
    // The game's music answers the trigger that the story step's event fires with a stinger
    // whose segment is loaded.
    constexpr const char* kStoryTrigger = "Story_Step";
    const uint32_t trigger = Id(kStoryTrigger);
    std::vector<SX::SxStingerRecord> stingers;
    for (SX::CSxParameterNodeBase* node : LoadedNodes())
        if (auto* music = dynamic_cast<SX::CSxMusicNode*>(node))
            for (const SX::SxStingerRecord& stinger : music->GetStingers())
                if (stinger.triggerID == trigger) stingers.push_back(stinger);
    ASSERT_FALSE(stingers.empty()) << "no stinger for " << kStoryTrigger;
    for (const SX::SxStingerRecord& stinger : stingers) {
        SX::CSxIndexable* segment = SX::SxEngine().ObjectIndex().GetPtrAndAddRef(SX::SxIndex_Node, stinger.segmentID);
        EXPECT_NE(segment, nullptr);
        if (segment) segment->Release();
    }
    // The zones send to an effect share set, which the mixer runs as the environment.
    SX::CSxIndexable* reverb =
        SX::SxEngine().ObjectIndex().GetPtrAndAddRef(SX::SxIndex_FxShareSet, Id(GameSoundLogic::kZoneEnvironment));
    EXPECT_NE(reverb, nullptr) << GameSoundLogic::kZoneEnvironment;
    if (reverb) reverb->Release();
}

// The banks put the engine's further kinds of content to use: a layer container, every scope of
// stop, pause and resume and every property, set-switch action, the switch that a game parameter
// maps, the obstruction and occlusion curves, and DeviceSim with each of its stages switched on.
TEST_F(GameSoundContent, TheBanksUseLayersEveryActionScopeAndPropertyMappedSwitchesObstructionAndEveryDeviceSimStage) {
    const auto has = [](SX::SxIndexTable table, auto test) {
        const auto& items = SX::SxEngine().ObjectIndex().Table(table).Items();
        return std::any_of(items.begin(), items.end(), test);
    };
    EXPECT_TRUE(has(SX::SxIndex_Node, [](SX::CSxIndexable* item) { return dynamic_cast<SX::CSxLayerCntr*>(item); }))
        << "a layer container";
    // Stop, pause and resume of one node, of all and of all but some; the properties set and
    // reset; a switch set.
    for (uint16_t type : {0x0102, 0x0103, 0x0202, 0x0208, 0x0302, 0x0304, 0x0802, 0x0902, 0x0A02, 0x0B02, 0x0C02,
                          0x0D02, 0x0E02, 0x0F02, 0x1901})
        EXPECT_TRUE(has(SX::SxIndex_Action,
                        [type](SX::CSxIndexable* item) {
                            auto* action = dynamic_cast<SX::CSxAction*>(item);
                            return action && action->ActionType() == type;
                        }))
            << "action type " << std::hex << type;
    {
        platform::Lock lock(SX::g_csMain);
        const uint32_t gear = Id("Engine_Gear");
        for (const auto& [speed, expected] : {std::pair{30.0f, "Cruise"}, std::pair{0.0f, "Idle"}}) {
            SX::SxEngine().RTPCMgr().SetRTPCInternal(GameSoundLogic::kSpeedParameter, speed, nullptr,
                                                     SX::SxRTPCTransitionParams());
            EXPECT_EQ(SX::SxEngine().RTPCMgr().GetSwitchValue(gear, nullptr), Id(expected)) << "flight speed " << speed;
        }
    }
    for (auto kind : {SX::SxCurve_Obstruction, SX::SxCurve_Occlusion})
        for (auto target : {SX::SxCurveTarget_Volume, SX::SxCurveTarget_LowPass}) {
            EXPECT_EQ(SX::SxEngine().EnvironmentsMgr().GetCurveValue(kind, target, 0.0f), 0.0f)
                << kind << " " << target;
            EXPECT_NE(SX::SxEngine().EnvironmentsMgr().GetCurveValue(kind, target, 100.0f), 0.0f)
                << kind << " " << target;
        }
    SX::CSxIndexable* radio = SX::SxEngine().ObjectIndex().GetPtrAndAddRef(SX::SxIndex_FxShareSet, Id("Pause_Radio"));
    ASSERT_NE(radio, nullptr);
    auto* params = dynamic_cast<SX::CStudioDeviceSimFXParams*>(static_cast<SX::CSxFxBase*>(radio)->Params());
    ASSERT_NE(params, nullptr);
    const SX::StudioDeviceSimFXParams& v = params->values;
    EXPECT_TRUE(v.filter.on && v.distortion.on && v.eq.on && v.noise.on && v.model.on && v.gate.on && v.lofi.on);
    EXPECT_EQ(v.model.index, 12u);
    EXPECT_EQ(v.lofi.bitsIndex, 8);
    radio->Release();
}

}  // namespace
