/*
 * Sets up the developer states, each of which binds the way back to the menu. TestLevel keeps
 * handles to its two objects in static members and destroys the objects in Unload. BuildMode turns
 * the editor on and builds a body with wheels, a turret and a gun from one part blueprint.
 * Graphics_Test and Logic_Test load their editor levels and activate a camera; Logic_Test also
 * places the winged player.
 */
#include "game/states/TestStates.h"

#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "game/components/SowlarSystem.h"
#include "game/editor/EditorScene.h"
#include "game/editor/LevelEditor.h"
#include "game/states/PlayObjects.h"
#include "game/states/StateObjects.h"
#include "physics/PhysicsSystem.h"

namespace QV {
namespace {

// A null object gives an empty, default handle, the same value TestLevel::Unload uses to clear its
// handles.
SD::GameObjectHandle HandleOf(SD::GameObject* object) { return object ? object->GetHandle() : SD::GameObjectHandle(); }

// A part of the vehicle at a local position and scale, as a child of `parent` when given.
SD::GameObject* CreatePart(const char* name, SD::GameObject* parent, const SD::Vec3& at, const SD::Vec3& scale) {
    SD::Factory_* factory = SD::Factory_::GetInstance();
    SD::GameObject* part = factory ? factory->CreateObject("World/QuorvantaPart", parent) : nullptr;
    // Returns null when there is no factory or the blueprint cannot be made; callers go on without
    // the part.
    if (!part) return nullptr;
    part->NameObject(name);
    part->GetTransform().SetPos(at);
    part->GetTransform().SetScale(scale);
    return part;
}

}  // namespace

// These are static, so they are shared by every TestLevel; Unload empties them after destroying
// what they still point to.
SD::GameObjectHandle TestLevel::first_;
SD::GameObjectHandle TestLevel::second_;

void TestLevel::Load() {
    first_ = HandleOf(CreateNamed("PrettyObject", nullptr));
    second_ = HandleOf(CreateNamed("PrettyObject01", nullptr));
    BindBackToMenu(bindings_);
}

void TestLevel::Unload() {
    SD::Factory_* factory = SD::Factory_::GetInstance();
    for (SD::GameObjectHandle* handle : {&first_, &second_}) {
        if (SD::GameObject* object = handle->get(); object && factory) factory->DestroyGameObject(object);
        *handle = SD::GameObjectHandle();
    }
    bindings_.UnbindAll();
}

void BuildMode::Load() {
    if (LevelEditor* editor = LevelEditor::GetInstance()) editor->SetActive(true);
    BindBackToMenu(bindings_);
    SD::Factory_* factory = SD::Factory_::GetInstance();
    SD::GameObject* body = factory ? factory->CreateObject("World/QuorvantaBody", nullptr) : nullptr;
    if (!body) return;
    body->NameObject("QuorvantaBody");
    const SD::Vec3 s = body->GetTransform().GetScale();
    // Each axis is divided by the body's scale: a body scaled (2, 1, 1) gives wheels scaled (1, 7,
    // 7).
    const SD::Vec3 wheel(2.0f / s.x, 7.0f / s.y, 7.0f / s.z);
    // All four wheels ride on the body alike.
    CreatePart("QuorvantaFrontLeftWheel", body, SD::Vec3(-0.6f, -0.5f, 0.4f), wheel);
    CreatePart("QuorvantaFrontRightWheel", body, SD::Vec3(0.6f, -0.5f, 0.4f), wheel);
    CreatePart("QuorvantaBackLeftWheel", body, SD::Vec3(-0.6f, -0.5f, -0.4f), wheel);
    CreatePart("QuorvantaBackRightWheel", body, SD::Vec3(0.6f, -0.5f, -0.4f), wheel);
    // The gun hangs from the turret, so it is made only when the turret was.
    if (SD::GameObject* turret =
            CreatePart("QuorvantaTurret", body, SD::Vec3(0.0f, 0.75f, 0.0f), SD::Vec3(1.0f, 0.6f, 0.4f)))
        CreatePart("QuorvantaGun", turret, SD::Vec3(0.0f, 0.0f, 1.2f), SD::Vec3(0.2f, 0.4f, 1.5f));
    // Only the body is initialised here, after every part is attached.
    body->Initialize(false);
}

void BuildMode::Unload() {
    if (LevelEditor* editor = LevelEditor::GetInstance()) editor->SetActive(false);
    bindings_.UnbindAll();
}

void Graphics_Test::Load() {
    BindBackToMenu(bindings_);
    LevelEditor* editor = LevelEditor::GetInstance();
    if (editor) editor->LoadGameLevel("Graphics_Test");
    SD::Component* camera = CameraOf(CreateNamed("ViewSpace/Camera", nullptr));
    // Without the editor, the camera is made but not activated.
    if (editor && camera) editorscene::ActivateCamera(camera);
    CreateNamed("ObjectTemplates/Point", "mannequin");
    if (Gedankenexperiment::Physics_System* physics = Gedankenexperiment::Physics_System::Peek()) physics->BuildTree();
}

void Logic_Test::Load() {
    BindBackToMenu(bindings_);
    LevelEditor* editor = LevelEditor::GetInstance();
    if (editor) editor->LoadGameLevel("Logic_Test");
    SowlarSystem_::GetInstance().ResetCycle();
    // With no editor, start stays default-constructed instead of taking a spawn point.
    SD::Vec3 start;
    if (editor) start = editor->GetPlayerSpawnPos();
    if (SD::GameObject* player = CreatePlayerWithWings(&start)) player->Initialize(false);
    // The camera is made directly rather than through CreatePlayerCamera, so the editor's return
    // camera is left as it was.
    SD::Component* camera = CameraOf(CreateNamed("World/Camera", "PlayerCam"));
    if (editor && camera) editorscene::ActivateCamera(camera);
}

}  // namespace QV
