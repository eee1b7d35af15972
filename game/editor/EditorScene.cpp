/*
 * Wraps the renderer, the physics system, the season cycle and the player's vehicle in free
 * functions that the level editor calls. Most of them look up a singleton through Peek or find a
 * component by ID or by dynamic_cast. When that is missing, they do nothing or answer false, null
 * or a zero vector. Cursor contacts travel from the collider's callback through OnCursorContact to
 * the editor.
 */
#include "game/editor/EditorScene.h"

#include "core/BoundFunction.h"
#include "core/Logger.h"
#include "engine/GameObject.h"
#include "game/components/SowlarSystem.h"
#include "game/editor/LevelEditor.h"
#include "game/player/PlayerLogic.h"
#include "graphics/Graphics.h"
#include "graphics/components/Geometry.h"
#include "graphics/components/OrthoCamera.h"
#include "graphics/components/SphericalCamera.h"
#include "physics/Body.h"
#include "physics/Collider.h"
#include "physics/PhysicsSystem.h"

namespace QV {
namespace editorscene {
namespace {

// Null when the object has no component with the collider ID; every caller below checks for that.
Gedankenexperiment::Collider* ColliderOf(SD::GameObject* object) {
    return SD::ComponentOf<Gedankenexperiment::Collider>(object, SD::CID_Collider);
}

PlayerLogic* VehicleOf(SD::GameObject* player) { return SD::ComponentOf<PlayerLogic>(player, SD::CID_Player); }

// The cursor collider's contact callback.
void OnCursorContact(Gedankenexperiment::Collider* other) {
    // A contact without another collider reaches the editor as null, which
    // LevelEditor::OnCursorContact ignores; with no editor the contact is dropped.
    if (LevelEditor* editor = LevelEditor::GetInstance()) editor->OnCursorContact(other ? other->GetOwner() : nullptr);
}

}  // namespace

SD::Component* ActiveCamera() {
    Aperture::Graphics_* graphics = Aperture::Graphics_::Peek();
    return graphics ? graphics->GetActiveCamera() : nullptr;
}

void ActivateCamera(SD::Component* camera) {
    if (auto* lens = dynamic_cast<Aperture::Camera*>(camera)) Aperture::SetActiveCamera(lens);
}

SD::Component* MapCamera() {
    Aperture::Graphics_* graphics = Aperture::Graphics_::Peek();
    if (!graphics) return nullptr;
    // Cameras are walked in the scene list's order and the first orthographic one is returned, so
    // later map cameras are never reached.
    for (Aperture::Camera* camera : graphics->GetSceneLists().Cameras())
        if (auto* map = dynamic_cast<Aperture::OrthoCamera*>(camera)) return map;
    return nullptr;
}

void PanMapCamera(SD::Component* camera, float upDown, float leftRight, float zoom, float seconds) {
    if (auto* map = dynamic_cast<Aperture::OrthoCamera*>(camera)) map->Pan(upDown, leftRight, zoom, seconds);
}

bool CameraRadius(SD::Component* camera, float* radius) {
    // The radius is written only on success; UpdateCameraKeys returns on false before using it.
    auto* orbit = dynamic_cast<Aperture::SphericalCamera*>(camera);
    if (!orbit) return false;
    *radius = orbit->GetRadius();
    return true;
}

void SetCameraRadius(SD::Component* camera, float radius) {
    if (auto* orbit = dynamic_cast<Aperture::SphericalCamera*>(camera)) orbit->SetRadius(radius);
}

SD::Vec3 AmbientColor() {
    const Aperture::Graphics_* graphics = Aperture::Graphics_::Peek();
    // With no renderer the colour reads as a zero vector; SetActive saves this value on entering
    // and sets it back on leaving.
    return graphics ? graphics->GetSeasonLook().GetAmbientColor() : SD::Vec3();
}

void SetAmbientColor(const SD::Vec3& color) {
    if (Aperture::Graphics_* graphics = Aperture::Graphics_::Peek()) graphics->GetSeasonLook().SetAmbientColor(color);
}

void UseDebugTextStyle() {
    if (Aperture::Graphics_* graphics = Aperture::Graphics_::Peek()) graphics->ResetDebugFont();
}

void DrawDebugText(int x, int y, const std::string& text) {
    if (Aperture::Graphics_* graphics = Aperture::Graphics_::Peek()) graphics->DrawDebugString(x, y, text.c_str());
}

bool DrawnBounds(SD::GameObject* object, SD::Vec3* low, SD::Vec3* high) {
    auto* geometry = SD::ComponentOf<Aperture::Geometry>(object, SD::CID_Geometry);
    if (!geometry || !geometry->GetModel()) return false;
    Aperture::AABB box;
    geometry->ComputeBounds(box);
    // Written as a negated less-or-equal test so that an inverted box, or one with any NaN
    // coordinate, also answers false; MarkSelection then falls back to a box built from the
    // object's scale.
    if (!(box.min.x <= box.max.x && box.min.y <= box.max.y && box.min.z <= box.max.z)) return false;
    *low = box.min;
    *high = box.max;
    return true;
}

void CheckCollisionsNow() {
    if (Gedankenexperiment::Physics_System* physics = Gedankenexperiment::Physics_System::Peek())
        physics->CheckCollisionsNow();
}

void RebuildCollisionTree() {
    if (Gedankenexperiment::Physics_System* physics = Gedankenexperiment::Physics_System::Peek()) physics->BuildTree();
}

void AttachCursorBody(SD::GameObject* cursor) {
    Gedankenexperiment::Collider* collider = ColliderOf(cursor);
    if (!collider) {
        SD_WARNING(Debug::kLogError, "The level editor's cursor has no collider; it selects nothing by touch");
        return;
    }
    collider->ghost = true;
    // A static function rather than one bound to an editor: it finds the editor through
    // GetInstance at each contact.
    collider->SetCallback(
        new MFCore::StaticFunction_1Parameters<void, Gedankenexperiment::Collider*>(&OnCursorContact));
}

bool ColliderPosition(SD::GameObject* object, SD::Vec3* position) {
    Gedankenexperiment::Collider* collider = ColliderOf(object);
    // A null output pointer answers false, just as a missing collider does.
    if (!collider || !position) return false;
    *position = collider->position;
    return true;
}

void SetColliderPosition(SD::GameObject* object, const SD::Vec3& position) {
    Gedankenexperiment::Collider* collider = ColliderOf(object);
    if (!collider) return;
    // Through its body where it has one: a put, which what follows the object (the vehicle's
    // camera) tells from a flight by the body's count of puts.
    if (Gedankenexperiment::Body* body = collider->GetBody()) body->SetPosition(position);
    // The current and previous positions both take the new value, so the collider records no
    // motion between them.
    collider->position = position;
    collider->previousPosition = position;
}

bool FogEnabled() { return SowlarSystem_::GetInstance().IsFogEnabled(); }

void SetFogEnabled(bool enabled) { SowlarSystem_::GetInstance().SetFogEnabled(enabled); }

bool PlayerReset(SD::GameObject* player, SD::Vec3* position, SD::Vec3* angles) {
    PlayerLogic* vehicle = VehicleOf(player);
    if (!vehicle) return false;
    *position = vehicle->GetResetPosition();
    *angles = vehicle->GetResetAngles();
    return true;
}

void SetPlayerReset(SD::GameObject* player, const SD::Vec3& position, const SD::Vec3& angles) {
    if (PlayerLogic* vehicle = VehicleOf(player)) vehicle->SetReset(position, angles);
}

bool PlayerAngles(SD::GameObject* player, SD::Vec3* angles) {
    // On false the outputs are left as they were; UpdatePlayerKeys seeds the angles with the last
    // saved start, so a player without PlayerLogic keeps that start.
    PlayerLogic* vehicle = VehicleOf(player);
    if (!vehicle) return false;
    *angles = vehicle->GetFlight().angles;
    return true;
}

}  // namespace editorscene
}  // namespace QV
