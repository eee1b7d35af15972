/*
 * Registers the game with the engine: the program name and the named render objects, five systems
 * with the systems they are ordered around, a long list of components each tied to a name, an ID
 * and a creator, the game's sound part, the HUD classes, game states and art loaders, a world
 * reporter and a resting-position query. Systems come from factory functions that either allocate
 * a new object on each call or hand out a singleton's address. The reporter, the query and the
 * sound-part maker are function-local statics, so the pointers handed over outlive every call.
 * Every step repeats on each call except the script classes, which a static flag adds only once.
 */
#include "game/GameRegistration.h"

#include <cstdio>
#include <memory>
#include <string>

#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/ScriptBindings.h"
#include "game/cameras/ChaseCameras.h"
#include "game/cameras/VernholmCameraLogic.h"
#include "game/components/CircularSpinningLightLogic.h"
#include "game/components/CloudLogic.h"
#include "game/components/Collector.h"
#include "game/components/CrystalMist.h"
#include "game/components/DustSystem.h"
#include "game/components/FloatingBulbLogic.h"
#include "game/components/FloatingLogic.h"
#include "game/components/FlowerCollection.h"
#include "game/components/GrassLogic.h"
#include "game/components/GroupSpawner.h"
#include "game/components/HudFade.h"
#include "game/components/IslandLogic.h"
#include "game/components/LightLogic.h"
#include "game/components/LilyPadLogic.h"
#include "game/components/MoonLogic.h"
#include "game/components/ProximityTriggers.h"
#include "game/components/QuorvPhantom.h"
#include "game/components/QuorvantaLogic.h"
#include "game/components/RainLogic.h"
#include "game/components/SafeZone.h"
#include "game/components/SceneryMarkers.h"
#include "game/components/SeasonTransitionLogic.h"
#include "game/components/SeasonalColorInterpLogic.h"
#include "game/components/ShaderWind.h"
#include "game/components/SimpleTombstoneLogic.h"
#include "game/components/SowlarSystem.h"
#include "game/components/SpawnLogic.h"
#include "game/components/Spawner.h"
#include "game/components/SpinningLogic.h"
#include "game/components/StarfallLeaves.h"
#include "game/components/SyncLogic.h"
#include "game/components/TallTombstoneLogic.h"
#include "game/components/Tombstones.h"
#include "game/components/Trigger.h"
#include "game/components/TriggerScriptBindings.h"
#include "game/components/WindLogic.h"
#include "game/editor/CursorLogic.h"
#include "game/editor/LevelEditor.h"
#include "game/editor/LevelEditorScript.h"
#include "game/editor/TweakableSystem.h"
#include "game/fireflies/Firefly.h"
#include "game/fireflies/FireflyDust.h"
#include "game/fireflies/FireflyManager.h"
#include "game/hud/HudRegistration.h"
#include "game/hud/HudScript.h"
#include "game/player/PlayerLogic.h"
#include "game/player/PlayerScript.h"
#include "game/states/GraphicsArtLoaders.h"
#include "game/states/StateRegistration.h"
#include "game/systems/GameSoundLogic.h"
#include "game/systems/WindSystem.h"
#include "game/world/AudioLogic.h"
#include "game/world/WorldLogic.h"
#include "graphics/GameObjectNames.h"
#include "graphics/Graphics.h"
#include "physics/OverlapTests.h"
#include "runtime/Registration.h"
#include "sound/system/GhostEngine.h"
#include "sound/system/SoundSystemRegistration.h"

namespace QV {
namespace {

// Hands out a fresh TweakableSystem on each call; like the other systems made with new, it is
// supplied with true below.
SD::ISystem* MakeTweakableSystem() { return new TweakableSystem(); }
// Returns the address of the one Firefly_Manager instance on every call, so the registry always
// gets the same object; both singletons are supplied with false.
SD::ISystem* TheFireflyManager() { return &Firefly_Manager::GetInstance(); }
// The game's sound logic is the engine's sound system's game part.
class GameSoundLogicMaker : public SD::IGameSoundPartMaker {
public:
    // Each call builds a new GameSoundLogic and passes its ownership to the caller through the
    // unique_ptr.
    std::unique_ptr<SD::IGhostSubsystem> Make() override { return std::make_unique<GameSoundLogic>(); }
};
// A new WindSystem_ on each call, like MakeTweakableSystem.
SD::ISystem* MakeWindSystem() { return new WindSystem_(); }
// The SowlarSystem_ singleton, the same instance WorldReporter reads its gatherings counter from.
SD::ISystem* TheSowlarSystem() { return &SowlarSystem_::GetInstance(); }

// A new LevelEditor on each call.
SD::ISystem* MakeLevelEditor() { return new LevelEditor(); }

// Where an object with an entrance comes to rest, for the box the physics keeps its mesh in.
class SpawnRestingPosition : public Gedankenexperiment::IRestingPositionQuery {
public:
    // Yields false and leaves position untouched when the object has no SpawnLogic component;
    // otherwise it copies the component's resting position out and yields true.
    bool RestingPosition(SD::GameObject* object, SD::Vec3* position) const override {
        // The static_cast relies on the component stored under CID_SpawnLogic being a SpawnLogic,
        // which the SupplyComponent call for that ID below sets up.
        auto* spawn = static_cast<SpawnLogic*>(object->GetComponent(SD::CID_SpawnLogic));
        if (!spawn) return false;
        *position = spawn->GetRestingPosition();
        return true;
    }
};

// The summary's account of the world: where the vehicle is and how many gatherings it has flown
// through; nothing while there is no vehicle (before the world).
class WorldReporter : public SD::IWorldReporter {
public:
    // The vehicle is looked up on every call rather than kept, so the report follows the current
    // world and is empty whenever FindPlayer gives null.
    std::string WorldReport() const override {
        SD::GameObject* vehicle = FindPlayer();
        if (!vehicle) return std::string();
        const SD::Vec3& at = vehicle->GetTransform().GetPos();
        // The 160 bytes hold the fixed text, three coordinates and the counter; snprintf cuts the
        // text short rather than overrunning if huge coordinates make it longer. A vehicle at (1,
        // 2.5, -3) with four gatherings reads "vehicle at (1.000, 2.500, -3.000), gatherings
        // gathered 4".
        char text[160];
        std::snprintf(text, sizeof text, "vehicle at (%.3f, %.3f, %.3f), gatherings gathered %d", at.x, at.y, at.z,
                      SowlarSystem_::GetInstance().GetStoryCounter());
        return text;
    }
};

}  // namespace

// Most of what the game offers goes through the registry passed in; the sound part and the
// resting-position query are handed to free functions instead, and the script classes to
// SD::AddScriptClass.
void SupplyGameClasses(SD::Registrations& registrations) {
    registrations.SupplyProgramName("Quorvanta");
    // The renderer's effects centre on the vehicle; its shadow caster is the sample data's.
    Aperture::NameGameObjects({"Player", "ShadowCaster", "ObjectTemplates/ShadowCaster"});
    // Fireflies and tweaks act on the objects the components and scripts updated, before the state
    // may change the level.
    registrations.SupplySystem("Firefly_Manager", &TheFireflyManager, false,
                               {{"LuaComponentManager"}, {"GameStateManager"}});
    // The systems built with new are supplied with true, the two singletons with false.
    registrations.SupplySystem("TweakableSystem", &MakeTweakableSystem, true,
                               {{"LuaComponentManager"}, {"GameStateManager"}});
    // The wind's sound parameters reach the sound system in the frame they are worked out.
    registrations.SupplySystem("WindSystem_", &MakeWindSystem, true, {{"Factory"}, {"GhostEngine_"}});
    // The editor edits what this frame placed and sounded, before the level's layers change.
    registrations.SupplySystem("LevelEditor", &MakeLevelEditor, true, {{"GhostEngine_"}, {"LevelLayerManager"}});
    // The season cycle runs last and sets the look the next frame is drawn with.
    registrations.SupplySystem("SowlarSystem_", &TheSowlarSystem, false, {{"LevelLayerManager"}, {}});
    // Each component is supplied as a name, its ID and a creator instantiated for the component
    // type; code that looks a component up by ID gets whatever type was registered under that ID.
    registrations.SupplyComponent("PlayerLogic", SD::CID_Player, &SD::MakeComponentCreator<PlayerLogic>);
    registrations.SupplyComponent("VernholmCameraLogic", SD::CID_VernholmCameraLogic,
                                  &SD::MakeComponentCreator<VernholmCameraLogic>);
    registrations.SupplyComponent("ObscuraCameraLogic", SD::CID_ObscuraCamera,
                                  &SD::MakeComponentCreator<ObscuraCameraLogic>);
    registrations.SupplyComponent("DataBarController", SD::CID_DataBarController,
                                  &SD::MakeComponentCreator<DataBarController>);
    registrations.SupplyComponent("PimselCamera", SD::CID_PimselMouse, &SD::MakeComponentCreator<PimselCamera>);
    registrations.SupplyComponent("CursorLogic", SD::CID_CursorLogic, &SD::MakeComponentCreator<CursorLogic>);
    registrations.SupplyComponent("Firefly", SD::CID_Firefly, &SD::MakeComponentCreator<Firefly>);
    registrations.SupplyComponent("FloatingLogic", SD::CID_Floating, &SD::MakeComponentCreator<FloatingLogic>);
    // SpawnRestingPosition finds this component by CID_SpawnLogic and casts it to SpawnLogic, so
    // this name, ID and type must stay paired.
    registrations.SupplyComponent("SpawnLogic", SD::CID_SpawnLogic, &SD::MakeComponentCreator<SpawnLogic>);
    registrations.SupplyComponent("Spawner", SD::CID_Spawner, &SD::MakeComponentCreator<Spawner>);
    registrations.SupplyComponent("Trigger", SD::CID_Trigger, &SD::MakeComponentCreator<Trigger>);
    registrations.SupplyComponent("FlowerCollection", SD::CID_FlowerCollection,
                                  &SD::MakeComponentCreator<FlowerCollection>);
    registrations.SupplyComponent("GroupSpawner", SD::CID_GroupSpawner, &SD::MakeComponentCreator<GroupSpawner>);
    registrations.SupplyComponent("SpinningLogic", SD::kSpinningLogicID, &SD::MakeComponentCreator<SpinningLogic>);
    registrations.SupplyComponent("PulsingLightLogic", SD::CID_PulsingLightLogic,
                                  &SD::MakeComponentCreator<PulsingLightLogic>);
    registrations.SupplyComponent("FloatingLightLogic", SD::kFloatingLightLogicID,
                                  &SD::MakeComponentCreator<FloatingLightLogic>);
    registrations.SupplyComponent("FadeInLightLogic", SD::kFadeInLightLogicID,
                                  &SD::MakeComponentCreator<FadeInLightLogic>);
    registrations.SupplyComponent("CircularSpinningLightLogic", SD::kCircularSpinningLightLogicID,
                                  &SD::MakeComponentCreator<CircularSpinningLightLogic>);
    registrations.SupplyComponent("SimpleTombstoneLogic", SD::kSimpleTombstoneLogicID,
                                  &SD::MakeComponentCreator<SimpleTombstoneLogic>);
    registrations.SupplyComponent("ShortTombstone", SD::CID_ShortTombstone, &SD::MakeComponentCreator<ShortTombstone>);
    registrations.SupplyComponent("MainTombstone", SD::CID_MainTombstone, &SD::MakeComponentCreator<MainTombstone>);
    registrations.SupplyComponent("TallTombstoneLogic", SD::CID_TallTombstoneLogic,
                                  &SD::MakeComponentCreator<TallTombstoneLogic>);
    registrations.SupplyComponent("WindLogic", SD::CID_WindLogic, &SD::MakeComponentCreator<WindLogic>);
    registrations.SupplyComponent("WindTubeLogic", SD::CID_WindTubeLogic, &SD::MakeComponentCreator<WindTubeLogic>);
    registrations.SupplyComponent("WindTrigger", SD::CID_WindTrigger, &SD::MakeComponentCreator<WindTrigger>);
    registrations.SupplyComponent("SeasonTransitionLogic", SD::CID_SeasonTransitionLogic,
                                  &SD::MakeComponentCreator<SeasonTransitionLogic>);
    registrations.SupplyComponent("SeasonalColorInterpLogic", SD::CID_SeasonalColorInterpLogic,
                                  &SD::MakeComponentCreator<SeasonalColorInterpLogic>);
    registrations.SupplyComponent("RainLogic", SD::kRainLogicID, &SD::MakeComponentCreator<RainLogic>);
    registrations.SupplyComponent("MoonLogic", SD::kMoonLogicID, &SD::MakeComponentCreator<MoonLogic>);
    registrations.SupplyComponent("SyncLogic", SD::kSyncLogicID, &SD::MakeComponentCreator<SyncLogic>);
    registrations.SupplyComponent("HackProximitySpawn", SD::kHackProximitySpawnID,
                                  &SD::MakeComponentCreator<HackProximitySpawn>);
    registrations.SupplyComponent("CameraTransitionTrigger", SD::kCameraTransitionTriggerID,
                                  &SD::MakeComponentCreator<CameraTransitionTrigger>);
    registrations.SupplyComponent("HudFadeTrigger", SD::CID_HudFadeTrigger, &SD::MakeComponentCreator<HudFadeTrigger>);
    registrations.SupplyComponent("HudFade", SD::CID_HudFade, &SD::MakeComponentCreator<HudFade>);
    registrations.SupplyComponent("Collector", SD::CID_Collector, &SD::MakeComponentCreator<Collector>);
    registrations.SupplyComponent("QuorvPhantom", SD::CID_QuorvPhantom, &SD::MakeComponentCreator<QuorvPhantom>);
    registrations.SupplyComponent("FloatingIslandGlowLogic", SD::kFloatingIslandGlowLogicID,
                                  &SD::MakeComponentCreator<FloatingIslandGlowLogic>);
    registrations.SupplyComponent("CrystalLogic", SD::kCrystalLogicID, &SD::MakeComponentCreator<CrystalLogic>);
    registrations.SupplyComponent("MountainSplitLogic", SD::CID_MountainSplitLogic,
                                  &SD::MakeComponentCreator<MountainSplitLogic>);
    registrations.SupplyComponent("FloatingIslandLogic", SD::kFloatingIslandLogicID,
                                  &SD::MakeComponentCreator<FloatingIslandLogic>);
    registrations.SupplyComponent("RingTreeWindStreamLogic", SD::kRingTreeWindStreamLogicID,
                                  &SD::MakeComponentCreator<RingTreeWindStreamLogic>);
    registrations.SupplyComponent("QuorvantaLogic", SD::CID_QuorvantaLogic, &SD::MakeComponentCreator<QuorvantaLogic>);
    registrations.SupplyComponent("FloatingBulbLogic", SD::CID_FloatingBulbLogic,
                                  &SD::MakeComponentCreator<FloatingBulbLogic>);
    registrations.SupplyComponent("LilyPadLogic", SD::CID_LilyPadLogic, &SD::MakeComponentCreator<LilyPadLogic>);
    registrations.SupplyComponent("GrassPatchLogic", SD::CID_GrassPatchLogic,
                                  &SD::MakeComponentCreator<GrassPatchLogic>);
    registrations.SupplyComponent("NaiveGrassBillboardLogic", SD::CID_NaiveGrassBillboardLogic,
                                  &SD::MakeComponentCreator<NaiveGrassBillboardLogic>);
    registrations.SupplyComponent("StarfallTreeLeafLogic", SD::CID_StarfallTreeLeafLogic,
                                  &SD::MakeComponentCreator<StarfallTreeLeafLogic>);
    registrations.SupplyComponent("SummerStarfallTreeLeafLogic", SD::CID_SummerStarfallTreeLeafLogic,
                                  &SD::MakeComponentCreator<SummerStarfallTreeLeafLogic>);
    registrations.SupplyComponent("SpringStarfallTreeLeafLogic", SD::CID_SpringStarfallTreeLeafLogic,
                                  &SD::MakeComponentCreator<SpringStarfallTreeLeafLogic>);
    registrations.SupplyComponent("CloudLogic", SD::CID_CloudLogic, &SD::MakeComponentCreator<CloudLogic>);
    registrations.SupplyComponent("DustSystem", SD::CID_DustSystem, &SD::MakeComponentCreator<DustSystem>);
    registrations.SupplyComponent("FireflyDust", SD::CID_FireflyDust, &SD::MakeComponentCreator<FireflyDust>);
    registrations.SupplyComponent("CrystalMist", SD::CID_CrystalMist, &SD::MakeComponentCreator<CrystalMist>);
    registrations.SupplyComponent("ShaderWind", SD::CID_ShaderWind, &SD::MakeComponentCreator<ShaderWind>);
    registrations.SupplyComponent("SafeZone", SD::kSafeZoneID, &SD::MakeComponentCreator<SafeZone>);
    // A static maker keeps the pointer given to SupplyGameSoundPart valid after this call returns,
    // and it is constructed only once even if SupplyGameClasses runs again.
    static GameSoundLogicMaker gameSoundLogic;
    SD::SupplyGameSoundPart(&gameSoundLogic);
    // The HUD classes and the game states register into the same registry as the classes above.
    SupplyHudClasses(registrations);
    SupplyGameStates(registrations);
    GraphicsArtLoaders::Install();
    // Static for the same reason as the sound-part maker: the registry keeps only the pointer.
    static WorldReporter worldReporter;
    registrations.SetWorldReporter(&worldReporter);
    // Static so the query outlives this call, since only its address is handed over.
    static SpawnRestingPosition restingPosition;
    Gedankenexperiment::SetRestingPositionQuery(&restingPosition);
    // Everything above runs again on each call, but the script classes are added only on the first
    // call: the flag is set before they are added, so any later call returns here.
    static bool scriptsAdded = false;
    if (scriptsAdded) return;
    scriptsAdded = true;
    SD::AddScriptClass(LevelEditorScriptClass());
    SD::AddScriptClass(TriggerScriptClass());
    SD::AddScriptClass(HudScriptClass());
    SD::AddScriptClass(PlayerScriptClass());
    SD::AddScriptClass(AudioLogicScriptClass());
    SD::AddScriptClass(VernholmCameraScriptClass());
}

}  // namespace QV
