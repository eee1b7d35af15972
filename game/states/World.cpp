#include "game/states/World.h"

#include <algorithm>
#include <string>

#include "core/Logger.h"
#include "core/MessageIds.h"
#include "core/MessageSystem.h"
#include "core/Random.h"
#include "core/RunFailures.h"
#include "engine/ChangeActiveState.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/Group.h"
#include "engine/LuaComponent.h"
#include "engine/Transform.h"
#include "game/components/EffectFollow.h"
#include "game/components/HudFade.h"
#include "game/components/ProximityTriggers.h"
#include "game/components/SowlarSystem.h"
#include "game/components/Spawner.h"
#include "game/editor/EditorScene.h"
#include "game/editor/LevelEditor.h"
#include "game/fireflies/Firefly.h"
#include "game/fireflies/FireflyManager.h"
#include "game/hud/HudSprites.h"
#include "game/states/PlayObjects.h"
#include "game/states/StateObjects.h"
#include "game/world/AudioLogic.h"
#include "game/world/ObjectLooks.h"
#include "game/world/StoryStage.h"
#include "game/world/WorldLogic.h"
#include "graphics/Graphics.h"
#include "physics/PhysicsSystem.h"
#include "runtime/GameStateManager.h"
#include "runtime/Input.h"
#include "runtime/InputCodes.h"
#include "runtime/SplineSystem.h"

namespace QV {
namespace {

// The "HUD" overlay fades once per run of the program, on the first visit.
float g_hudOverlayFade = 1.0f;

void FollowWith(SD::GameObject* effectOwner, SD::GameObject* follow) {
    if (effectOwner && follow) SetEffectFollow(*effectOwner, *follow);
}

Spawner* SpawnerOf(SD::GameObject* object) {
    return object ? static_cast<Spawner*>(object->GetComponent(SD::CID_Spawner)) : nullptr;
}

struct Named {
    const char* blueprint;
    const char* name;
};

const Named kStoryHud[] = {
    {"Hud/SpringName", "SpringName"},
    {"Hud/SummerName", "SummerName"},
    {"Hud/FallName", "FallName"},
    {"Hud/WinterName", "WinterName"},
    {"Hud/Spring_Opening_Poem", "SpringPoem"},
    {"Hud/Summer_Opening_Poem", "SummerPoem"},
    {"Hud/Fall_Opening_Poem", "FallPoem"},
    {"Hud/Narr_1", "Narr_1"},
    {"Hud/Narr_2", "Narr_2"},
    {"Hud/Narr_3", "Narr_3"},
    {"Hud/Narr_4", "Narr_4"},
    {"Hud/Narr_5", "Narr_5"},
    {"Hud/Narr_6", "Narr_6"},
    {"Hud/Narr_7", "Narr_7"},
    {"Hud/Narr_8", "Narr_8"},
    {"Hud/Narr_9", "Narr_9"},
    {"World/NarrHudFadeTrigger", "NarrHudFadeTrigger"},
    {"Hud/instructions_fireflies_scattered", "FirefliesScatteredInstruction"},
    {"Hud/instructions_gather_fireflies", "GatherFirefliesInstruction"},
    {"Hud/WhiteScreen", "WhiteSquareOfSuccess"},
};

const Named kPlayHud[] = {
    {"Hud/Wbar1", "Wbar1"},
    {"Hud/Wbar2", "Wbar2"},
    {"Hud/KinectImage", "KinectImage"},
    {"Hud/KinectImage2", "KinectImage1_2"},
    {"Hud/KinectImage3", "KinectImage1_3"},
    {"Hud/KinectImage", "KinectImage2"},
    {"Hud/KinectImage2", "KinectImage2_2"},
    {"Hud/KinectImage3", "KinectImage2_3"},
    {"Hud/KinectTriangle", "KinectTriangle"},
    {"Hud/KinectCircle", "KinectCircle"},
    {"Hud/KinectError", "KinectError"},
};

// The level the world is made of.
constexpr const char* kWorldLevel = "World_v6";

// Besides its vehicle, the world cannot be played without the gathering each stage of the story
// brings in: a member of the stage's group that is a gathering as the story counts one
// (IsGathering), or the story never names it next. Those the level did not make are told and noted
// as data the game needed.
void NoteMissingGatherings() {
    std::string missing;
    int groups = 0;
    for (int stage = 0; stage < StageNumber(kFinalStoryStage); ++stage) {
        const std::string group = GatheringGroup(static_cast<StoryStage>(stage));
        bool made = false;
        for (SD::Component* member : SD::Group::FindGroup(SD::SharedString(group))) {
            made = made || IsGathering(member->GetOwner());
        }
        if (made) continue;
        missing += (missing.empty() ? "[" : ", [") + group + "]";
        ++groups;
    }
    if (groups == 0) return;
    // Their blueprints' files are the likely cause when one could not be held.
    SD::Factory_* factory = SD::Factory_::GetInstance();
    const std::string unheld = factory ? factory->UnheldFiles() : std::string();
    const std::string what = std::string("level [") + kWorldLevel + "] makes no gathering for the story's group" +
                             (groups == 1 ? " " : "s ") + missing + (unheld.empty() ? "" : "; " + unheld);
    SD_WARNING(Debug::kLogError, "%s; the world cannot be played to its end without %s", what.c_str(),
               groups == 1 ? "it" : "them");
    SD::NoteNeededDataUnread(what);
}

// The level's data bar is shown for flight alone: it fades out in the first second of the
// ending, whose white page waits longer than that before it fades in, so the ending's pages (the
// white page, the poem, the credits) stand alone.
constexpr const char* kFlightBar = "DataBar";
constexpr float kFlightBarFadePerSecond = 1.0f;

void FadeOutFlightBar(float dt) {
    SD::GameObject* bar = FindNamed(kFlightBar);
    SetSpriteOpacity(bar, std::max(0.0f, GetSpriteOpacity(bar) - dt * kFlightBarFadePerSecond));
}

}  // namespace

World::World() = default;

World::~World() { StopBeingCurrent(); }

void World::Load() {
    MakeCurrent();
    releaseActive_ = false;
    releaseTimer_ = kReleaseInterval;
    narrationFront_ = narrationCount_ = 0;
    release_.clear();
    yellowFireflies_.clear();
    swayingScenery_.clear();
    BindPauseKeys(bindings_);
    bindings_.BindDigital("GoToMenu", SD::xpad1_BACK);
    bindings_.BindDigital("GoToMenu", SD::key_TILDA);

    for (const Named& hud : kStoryHud) CreateNamed(hud.blueprint, hud.name);

    LevelEditor* editor = LevelEditor::GetInstance();
    if (editor) editor->LoadGameLevel(kWorldLevel);

    SD::Vec3 start, angles;
    if (editor) {
        start = editor->GetPlayerSpawnPos();
        angles = editor->GetPlayerSpawnAngles();
    }
    SD::Factory_* factory = SD::Factory_::GetInstance();
    if (SD::GameObject* player = CreatePlayerWithWings(&start)) {
        if (editor) editorscene::SetPlayerReset(player, start, angles);
        if (SD::GameObject* storm = factory->CreateObject("ObjectTemplates/RainStorm", player))
            storm->NameObject("RainStorm");
        player->Initialize(false);
        looks::GeometryColor(player, &savedPlayerColor_);
        FollowWith(player, player);
    }
    NoteMissingGatherings();

    CreateNamed("World/FakePlayer", "FakePlayer");
    FollowWith(CreateNamed("World/Snow", "Snow_0"), FindPlayer());
    FollowWith(CreateNamed("World/Snow", "Snow_1"), FindPlayer());
    FollowWith(CreateNamed("World/TwinklingStars", nullptr), FindPlayer());

    SowlarSystem_::GetInstance().ResetCycle();

    CreatePlayerCamera();
    for (const Named& hud : kPlayHud) CreateNamed(hud.blueprint, hud.name);

    release_.clear();
    AudioLogic_::PostEvent("Resume_Master_Audio_Bus", nullptr);
    // The pause menu's blips are heard whole, not through the main menu's small speaker.
    AudioLogic_::PostEvent("Bypass_Small_Speaker", nullptr);
    // The world is drawn under its sky.
    if (Aperture::Graphics_* graphics = Aperture::Graphics_::Peek()) graphics->SetSkyEnabled(true);
    if (Gedankenexperiment::Physics_System* physics = Gedankenexperiment::Physics_System::Peek()) physics->BuildTree();
    // A new world starts with the escort sets back at their first groups.
    if (Firefly_Manager* manager = Firefly_Manager::Existing()) manager->ResetEscort();
    AudioLogic_::GetInstance().SetRainTarget(0.0f);

    SD::Message_System::GetInstance()->RegisterHandler(SD::MessageIds::ChangeActiveState, this,
                                                       &World::OnPlayStateChanged);
    handlerRegistered_ = true;
}

void World::Unload() {
    if (handlerRegistered_) SD::Message_System::GetInstance()->RemoveHandlerOf(SD::MessageIds::ChangeActiveState, this);
    handlerRegistered_ = false;
    DestroySlides(0, static_cast<int>(slides_.size()));
    bindings_.UnbindAll();
    if (LevelEditor* editor = LevelEditor::GetInstance()) editor->SetReturnCamera(nullptr);
    StopBeingCurrent();
}

void World::OnPlayStateChanged(SD::IMessage* message) {
    auto* change = static_cast<SD::ChangeActiveState*>(message);
    SD::GameObject* player = FindPlayer();
    if (change->newState == SD::GameStateManager_::kPause) {
        if (player) {
            looks::GeometryColor(player, &savedPlayerColor_);
            looks::SetGeometryColor(player, SD::Vec4(0.5f, 0.5f, 0.5f, 0.5f));
        }
        AudioLogic_::PostEvent("Pause_Master_Audio_Bus", nullptr);
    } else {
        if (player) looks::SetGeometryColor(player, savedPlayerColor_);
        AudioLogic_::PostEvent("Resume_Master_Audio_Bus", nullptr);
        // The line the pause cut into is heard again from its beginning.
        AudioLogic_::PostEvent("Narration_From_The_Start", nullptr);
    }
}

void World::BeginExit() {
    // Left from the pause, the world fades out still paused and as dimmed as the pause showed it:
    // the pause's dim stays laid over the world while its menu goes at once, so nothing on the
    // menu is chosen during the fade.
    if (FindNamed(kPauseMenuName)) CreateNamed(kPauseDimBlueprint, nullptr);
    DestroyNamed(kPauseMenuName);
    fade_.FadeOut(2.0);
}

int World::TransitionOut(float) {
    AudioLogic_::GetInstance().SetRainTarget(0.0f);
    return fade_.Show() ? 1 : 0;
}

namespace {

void AddOnce(std::vector<SD::GameObjectHandle>& list, const SD::GameObjectHandle& handle) {
    if (std::find(list.begin(), list.end(), handle) == list.end()) list.push_back(handle);
}

}  // namespace

void World::AddReleaseSpawner(const SD::GameObjectHandle& spawner) { AddOnce(release_, spawner); }

void World::AddYellowFirefly(const SD::GameObjectHandle& firefly) { AddOnce(yellowFireflies_, firefly); }

void World::AddSwayingScenery(const SD::GameObjectHandle& scenery) { AddOnce(swayingScenery_, scenery); }

void World::TakeUpRemadeLevel() {
    SowlarSystem_& story = SowlarSystem_::GetInstance();
    if (story.GetStage() != StoryStage::kSpring)
        story.BringInStageGroup();
    else if (slidePhase_ == kSlidesDone)
        StartFirstGathering();
}

SD::GameObject* World::NextGathering() const { return SowlarSystem_::GetInstance().NextGathering(); }

void World::BeginSummerEvent() {
    releaseActive_ = true;
    SD::Spline_System::GetInstance().StartSpline(SD::SharedString("SummerSplineTest"));
}

void World::PushNarration(const SD::GameObjectHandle& trigger) {
    // A full ring keeps the lines it holds and drops the new one.
    if (narrationCount_ == kNarrationCapacity) return;
    narration_[(narrationFront_ + narrationCount_) % kNarrationCapacity] = trigger;
    ++narrationCount_;
}

void World::PopNarration() {
    if (narrationCount_ == 0) return;
    narration_[narrationFront_] = SD::GameObjectHandle();
    narrationFront_ = (narrationFront_ + 1) % kNarrationCapacity;
    if (--narrationCount_ == 0) narrationFront_ = 0;
}

bool World::RemoveNarration(const SD::GameObjectHandle& trigger) {
    size_t at = 0;
    while (at < narrationCount_ && narration_[(narrationFront_ + at) % kNarrationCapacity] != trigger) ++at;
    if (at == narrationCount_) return false;
    if (at == 0) {
        PopNarration();
        return true;
    }
    // The entries behind it move up one place.
    for (size_t i = at; i + 1 < narrationCount_; ++i)
        narration_[(narrationFront_ + i) % kNarrationCapacity] =
            narration_[(narrationFront_ + i + 1) % kNarrationCapacity];
    narration_[(narrationFront_ + narrationCount_ - 1) % kNarrationCapacity] = SD::GameObjectHandle();
    --narrationCount_;
    return true;
}

void World::StepRelease(float dt) {
    if (!releaseActive_) return;
    releaseTimer_ -= dt;
    if (releaseTimer_ > 0.0f) return;
    releaseTimer_ = kReleaseInterval;
    for (int i = 0; i < 3; ++i) {
        if (release_.empty()) {
            releaseActive_ = false;
            return;
        }
        const size_t pick = SD::RandomInt(0, static_cast<unsigned>(release_.size() - 1));
        SD::GameObject* object = release_[pick].get();
        Spawner* spawner = SpawnerOf(object);
        if (!spawner) {
            release_.erase(release_.begin() + static_cast<std::ptrdiff_t>(pick));
            continue;
        }
        spawner->SetSpawn_state(false);
        const size_t held = spawner->GetSpawnedObjects().size();
        if (held == 0) {
            release_.erase(release_.begin() + static_cast<std::ptrdiff_t>(pick));
            continue;
        }
        SD::GameObject* firefly = spawner->DetachSpawned(SD::RandomInt(0, static_cast<unsigned>(held - 1)));
        // A firefly released from its spawner takes to the paths.
        auto* logic = firefly ? static_cast<Firefly*>(firefly->GetComponent(SD::CID_Firefly)) : nullptr;
        if (logic) logic->DoAction(Firefly::ActionMode::kIdle, SD::SharedString(Spawner::kReleaseBehaviour));
    }
}

bool World::StepNarration() {
    while (narrationCount_ > 0) {
        SD::GameObject* front = narration_[narrationFront_].get();
        if (front) {
            // The trigger plays the line of the story's current step.
            if (auto* narrator = static_cast<HudFadeTrigger*>(front->GetComponent(SD::CID_HudFadeTrigger)))
                narrator->PlayNarration(SowlarSystem_::GetInstance().GetStoryCounter());
            return false;
        }
        PopNarration();
    }
    return true;
}

void World::StepCredits(float dt) {
    SD::GameObject* credits = FindNamed("Credits");
    if (!credits) credits = CreateNamed("Hud/Credits_Screen", "Credits");
    SD::Input_* input = SD::Input_::GetInstance();
    // Without its credits screen the game cannot roll them: back to the menu.
    bool done = !credits;
    if (credits) {
        SD::Transform& t = credits->GetTransform();
        if (t.GetPosY() > kCreditsEndY) t.SetPosY(t.GetPosY() - dt * 0.07f);
        done = t.GetPosY() <= kCreditsEndY;
    }
    if (done || (input && input->GetDigitalTriggered("Quit"))) SD::GameStateManager_::ChangeLevel("MainMenu");
}

void World::Update(float dt) {
    SD::Input_* input = SD::Input_::GetInstance();
    if (input && input->GetDevKeysEnabled() && input->GetKeyStateTriggered(SD::key_INSERT))
        SD::ReloadLuaComponentScripts();
    StepRelease(dt);

    if (g_hudOverlayFade > 0.0f) {
        SetSpriteOpacity(FindNamed("HUD"), g_hudOverlayFade);
        g_hudOverlayFade -= dt * 0.125f;
    } else {
        DestroyNamed("HUD");
    }

    const bool ended = SowlarSystem_::GetInstance().IsEndOfGame();
    if (!ended) StepPauseKeys();
    if (input && input->GetDigitalTriggered("GoToMenu")) SD::GameStateManager_::ChangeLevel("MainMenu");
    if (SowlarSystem_::GetInstance().IsEndingShown() || ended) FadeOutFlightBar(dt);
    if (!StepNarration()) return;
    // The credits roll once the final poem has been read and has faded out, never over it.
    if (ended && !FindNamed(kFinalPoemName)) StepCredits(dt);
}

}  // namespace QV
