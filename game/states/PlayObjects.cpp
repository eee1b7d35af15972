/*
 * Builds what the play states share and steps their pause keys. CreatePlayerWithWings makes and
 * names the vehicle and hangs the four wings under it. CreatePlayerCamera hands its camera
 * component to MakeActiveCamera. StepPauseKeys reads the bindings that BindPauseKeys set and then
 * calls ShowPauseMenu, which makes or destroys the menu so that it exists just while the state
 * manager reports pause.
 */
#include "game/states/PlayObjects.h"

#include <string>

#include "core/Logger.h"
#include "core/RunFailures.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "game/editor/EditorScene.h"
#include "game/editor/LevelEditor.h"
#include "game/hud/HudSystem.h"
#include "game/states/StateObjects.h"
#include "runtime/GameStateManager.h"
#include "runtime/Input.h"
#include "runtime/InputBindingSet.h"
#include "runtime/InputCodes.h"

namespace QV {
namespace {

constexpr const char* kVehicleBlueprint = "World/Player";

struct Wing {
    const char* blueprint;
    const char* name;
};
// Each wing is made as a child of the vehicle, in this order.
const Wing kWings[] = {{"World/FlyWingBackLeft", "WingBackLeft"},
                       {"World/FlyWingFrontLeft", "WingFrontLeft"},
                       {"World/FlyWingBackRight", "WingBackRight"},
                       {"World/FlyWingFrontRight", "WingFrontRight"}};

}  // namespace

SD::GameObject* CreatePlayerWithWings(const SD::Vec3* start) {
    SD::Factory_* factory = SD::Factory_::GetInstance();
    SD::GameObject* player = factory ? factory->CreateObject(kVehicleBlueprint, nullptr) : nullptr;
    if (!player) {
        // The reason is the factory's own, or a fixed one when there is no factory; an empty
        // reason drops the ": " so the message ends at the bracket.
        const std::string why = factory ? factory->WhyNotMade(kVehicleBlueprint) : std::string("there is no factory");
        const std::string what = std::string("the vehicle cannot be made from its blueprint [") + kVehicleBlueprint +
                                 "]" + (why.empty() ? std::string() : ": " + why);
        SD_WARNING(Debug::kLogError, "%s; the game cannot be played without it", what.c_str());
        SD::NoteNeededDataUnread(what);
        return nullptr;
    }
    player->NameObject("Player");
    if (start) player->GetTransform().SetPos(*start);
    // The same tilt is applied to the vehicle and, below, to each wing in its own local frame.
    player->GetTransform().RotateLocalXRad(kPlayerTilt);
    for (const Wing& wing : kWings) {
        SD::GameObject* child = factory->CreateObject(wing.blueprint, player);
        // A wing that cannot be made is skipped, and the vehicle is still returned with the rest
        // of its wings.
        if (!child) continue;
        child->NameObject(wing.name);
        child->GetTransform().RotateLocalXRad(kPlayerTilt);
    }
    return player;
}

SD::Component* CameraOf(SD::GameObject* object) { return object ? object->GetComponent(SD::CID_Camera) : nullptr; }

void MakeActiveCamera(SD::Component* camera) {
    LevelEditor* editor = LevelEditor::GetInstance();
    // Both the editor and a camera are needed: without the editor, no camera is activated at all.
    if (!editor || !camera) return;
    editorscene::ActivateCamera(camera);
    editor->SetReturnCamera(camera);
}

SD::GameObject* CreatePlayerCamera() {
    SD::GameObject* camera = CreateNamed("World/Camera", "PlayerCam");
    MakeActiveCamera(CameraOf(camera));
    return camera;
}

void BindPauseKeys(SD::InputBindingSet& bindings) {
    bindings.BindDigital("TogglePause", SD::key_ESCAPE);
    bindings.BindDigital("TogglePause", SD::xpad1_START);
    bindings.BindDigital("Unpause", SD::xpad1_BACK);
    bindings.BindDigital("Unpause", SD::xpad1_B);
}

void StepPauseKeys() {
    SD::Input_* input = SD::Input_::GetInstance();
    SD::GameStateManager_* states = SD::GameStateManager_::GetInstance();
    if (!input || !states) return;
    const int32_t play = states->GetPlayState();
    // TogglePause is checked before Unpause, so one frame acts on at most one of them. An open
    // quit prompt takes either press and is closed instead of the pause changing.
    if (input->GetDigitalTriggered("TogglePause")) {
        if (FindNamed("QuitPrompt"))
            DestroyNamed("QuitPrompt");
        else if (play == SD::GameStateManager_::kPlay)
            states->SetPlayState(SD::GameStateManager_::kPause);
        else if (play == SD::GameStateManager_::kPause)
            states->SetPlayState(SD::GameStateManager_::kPlay);
    } else if (input->GetDigitalTriggered("Unpause")) {
        if (FindNamed("QuitPrompt"))
            DestroyNamed("QuitPrompt");
        else if (play == SD::GameStateManager_::kPause)
            states->SetPlayState(SD::GameStateManager_::kPlay);
    }
    // The play state is read again after any change above, so the menu appears or goes in the same
    // frame as the press.
    ShowPauseMenu(states->GetPlayState() == SD::GameStateManager_::kPause);
}

void ShowPauseMenu(bool shown) {
    SD::GameObject* menu = FindNamed(kPauseMenuName);
    if (!shown) {
        if (menu) DestroyNamed(kPauseMenuName);
        return;
    }
    // When the menu is already shown nothing is made, so each paused frame finds the existing one.
    if (menu) return;
    HudSystem* hud = HudSystem::GetInstance();
    SD::GameObject* created = hud ? hud->CreateHud("PauseMenu") : nullptr;
    // A menu whose file could not be built has said so; an empty object stands in for it while the
    // pause lasts, so that the file is not read and told again on every paused frame.
    SD::Factory_* factory = SD::Factory_::GetInstance();
    if (!created && factory) created = factory->NewGameObject();
    if (created) {
        created->NameObject(kPauseMenuName);
        created->Initialize(false);
    }
}

}  // namespace QV
