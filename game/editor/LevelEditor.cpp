#include "game/editor/LevelEditor.h"

#include <algorithm>
#include <cstdlib>

#include "core/ConfigFile.h"
#include "core/EngineCore.h"
#include "core/Logger.h"
#include "core/MessageIds.h"
#include "core/MessageSystem.h"
#include "core/NeededData.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/Level.h"
#include "engine/SuperialDataMap.h"
#include "engine/Transform.h"
#include "game/components/Spawner.h"
#include "game/editor/CursorLogic.h"
#include "game/editor/EditorLayout.h"
#include "game/editor/EditorScene.h"
#include "game/editor/NameText.h"
#include "game/editor/ObjectLabel.h"
#include "game/editor/TweakableSystem.h"
#include "game/world/ObjectLooks.h"
#include "game/world/PlayWorld.h"
#include "game/world/WorldLogic.h"
#include "platform/tweak/TweakBar.h"
#include "platform/tweak/TweakInspect.h"
#include "runtime/GameStateManager.h"
#include "runtime/Input.h"
#include "runtime/Window.h"
#include "runtime/WindowMessages.h"

namespace QV {
namespace layout = editorlayout;
namespace {

SD::GameObject* FindObject(const char* name) {
    SD::Factory_* factory = SD::Factory_::GetInstance();
    return factory ? factory->GetGameObject(std::string(name)) : nullptr;
}

LevelEditor* g_levelEditor = nullptr;

// The longest time between autosaves "AutoSaveDuration" may set, in seconds: a day.
constexpr float kLongestAutoSave = 86400.0f;

// Minus and plus drive the camera looked through: the cursor camera's distance from the cursor,
// or the map camera's zoom along its view. W, S, A and D pan the map camera as they move the
// cursor in the other views.
constexpr KeyAxis kCursorCameraDistance{"LE_Camera_ZoomInOut", SD::key_MINUS, SD::key_PLUS, 3.0f};
constexpr KeyAxis kMapCameraUpDown{"LE_Camera_UpDown", SD::key_S, SD::key_W, 1.0f};
constexpr KeyAxis kMapCameraLeftRight{"LE_Camera_LeftRight", SD::key_A, SD::key_D, 1.0f};
constexpr KeyAxis kMapCameraZoom{"LE_Camera_Zoom_InOut", SD::key_MINUS, SD::key_PLUS, 3.0f};
constexpr KeyButton kRotateLeft{"LE_RotateLeft", SD::key_R};
constexpr KeyButton kRotateRight{"LE_RotateRight", SD::key_F};

SD::Input_* Input() { return SD::Input_::GetInstance(); }

bool Triggered(const char* binding) { return Input() && Input()->GetDigitalTriggered(binding); }
bool Held(const char* binding) { return Input() && Input()->GetDigital(binding); }
// Developer keys: read only while the input system's developer-keys flag is on.
bool KeyTriggered(uint32_t code) { return Input() && Input()->GetKeyStateTriggered(code); }
bool KeyHeld(uint32_t code) { return Input() && Input()->GetKeyState(code); }

}  // namespace

LevelEditor* LevelEditor::GetInstance() { return g_levelEditor; }

LevelEditor::LevelEditor() {
    Reset();
    g_levelEditor = this;
}

LevelEditor::~LevelEditor() {
    if (g_levelEditor == this) g_levelEditor = nullptr;
    if (fileDropRegistered_) SD::Message_System::GetInstance()->RemoveHandlerOf(SD::MessageIds::FileDrop, this);
    std::free(nameText_);
    std::free(actionName_);
}

void LevelEditor::ReadConfig(SD::ConfigFile& config) {
    config.SetSection("LevelEditor");
    manifestPath_ = config.GetString("LevelManifest", "");
    // Read only when the editor opens; told at start-up, so that a run that never opens it
    // still says what it would miss.
    if (!manifestPath_.empty()) {
        const std::string why = SD::WhyUnreadable(manifestPath_);
        if (!why.empty())
            SD_WARNING(Debug::kLogData, "%s: [LevelEditor] LevelManifest=%s %s; the editor offers no object templates",
                       config.GetFullPath().c_str(), manifestPath_.c_str(), why.c_str());
    }
    // 0 switches autosaving off. Autosaves are named by the second, and more than one a second only
    // piles copies up; one less often than daily is none in a session.
    autoSaveDuration_ = config.GetFloatOffOrBetween("AutoSaveDuration", 300.0f, 1, kLongestAutoSave);
}

void LevelEditor::Initialize() {
    Reset();
    std::free(actionName_);
    actionName_ = nullptr;
    TweakableSystem::CopyCDString(&actionName_, "ScaleIn");
    BindKeys(bindings_, kCursorCameraDistance);
    BindKeys(bindings_, kMapCameraUpDown);
    BindKeys(bindings_, kMapCameraLeftRight);
    BindKeys(bindings_, kMapCameraZoom);
    bindings_.BindDigital("LE_FnCtrl", SD::key_CONTROL);
    bindings_.BindDigital("LE_Save", SD::key_S);
    bindings_.BindDigital("LE_Load", SD::key_O);
    bindings_.BindDigital("LE_GroupPlacement", SD::key_G);
    BindKeys(bindings_, kRotateLeft);
    BindKeys(bindings_, kRotateRight);
    bindings_.BindDigital("LE_EscapeMenu", SD::key_ESCAPE);
    bindings_.BindDigital("LE_CreateObject", SD::xpad1_A);
    bindings_.BindDigital("LE_CreateObject", SD::key_SPACE);
    bindings_.BindDigital("LE_DeleteObject", SD::xpad1_X);
    bindings_.BindDigital("LE_DeleteObject", SD::key_DELETE);
    bindings_.BindDigital("LE_SelectObject", SD::xpad1_X);
    bindings_.BindDigital("LE_SelectObject", SD::key_RETURN);
    bindings_.BindDigital("LE_NextObject", SD::xpad1_KVAD_R);
    bindings_.BindDigital("LE_NextObject", SD::key_RIGHT);
    bindings_.BindDigital("LE_PrevObject", SD::xpad1_KVAD_L);
    bindings_.BindDigital("LE_PrevObject", SD::key_LEFT);
}

void LevelEditor::Shutdown() {
    // Closing the game ends the editing as leaving the state does.
    KeepUnsaved("was closed");
    // The objects go with the factory, which a later run makes afresh: no handle to them may
    // outlive this run, or the next one would resolve it against a table that is gone.
    objectHandles_.clear();
    mainRecords_.clear();
    templateRecords_.clear();
    groups_.clear();
    loadedObjects_.reset();
    filesSeen_ = LevelFilesSeen();
    selected_ = SD::GameObjectHandle();
    touched_ = SD::GameObjectHandle();
    unsaved_ = false;
    for (CameraSlot& slot : cameras_) slot = CameraSlot();
    bindings_.UnbindAll();
    std::free(nameText_);
    nameText_ = nullptr;
    std::free(actionName_);
    actionName_ = nullptr;
}

void LevelEditor::Reset() {
    autoSaveCountdown_ = autoSaveDuration_;
    setupDone_ = false;
    cameraSlotIndex_ = 0;
    mode_ = kModeMain;
    modeStack_.clear();
    active_ = false;
    for (CameraSlot& slot : cameras_) slot = CameraSlot();
    levelName_ = kDefaultLevelName;
    saveRefusal_ = kNothingLoaded;
    templates_.clear();
    templateIndex_ = 0;
    ClearLevel();
    selected_ = SD::GameObjectHandle();
    touched_ = SD::GameObjectHandle();
    spawnPosition_ = SD::Vec3();
    spawnAngles_ = SD::Vec3();
    modeBarName_.clear();
    firstFloat_ = secondFloat_ = 0.0f;
    std::free(nameText_);
    nameText_ = nullptr;
    std::free(actionName_);
    actionName_ = nullptr;
    addsSpawnLogic_ = false;
    menusVisible_ = false;
    unsaved_ = false;
    notice_.clear();
    noticeSeconds_ = 0.0f;
    leavingNoted_ = false;
}

void LevelEditor::ClearLevel() {
    SD::Factory_* factory = SD::Factory_::GetInstance();
    TweakableSystem* tweakables = TweakableSystem::GetInstance();
    for (const SD::GameObjectHandle& handle : objectHandles_) {
        SD::GameObject* object = handle.get();
        if (!object || !factory) continue;
        // What a spawner of the level made and still holds goes with it; the level made again
        // spawns its own, and a reload would otherwise leave one more set each time.
        if (const auto* spawner = SD::ComponentOf<Spawner>(object, SD::CID_Spawner))
            for (const SD::GameObjectHandle& spawned : spawner->GetSpawnedObjects())
                if (SD::GameObject* made = spawned.get()) factory->DestroyGameObject(made);
        // Its bar reads its components: it goes before they do.
        if (tweakables) tweakables->HideObject(object);
        factory->DestroyGameObject(object);
    }
    // Deleted now, not at the factory's next update: a reload makes the level anew at once, and
    // the pool would otherwise hold it twice.
    if (factory) factory->DeleteDestroyedObjects();
    DropRecords();
}

void LevelEditor::DropRecords() {
    if (platform::tweak::Bar* bar = ObjectsBar()) platform::tweak::RemoveAllVars(bar);
    objectHandles_.clear();
    buttonCounter_ = 0;
    mainRecords_.clear();
    templateRecords_.clear();
    groups_.clear();
    loadedObjects_.reset();
}

void LevelEditor::Setup() {
    SD::Factory_* factory = SD::Factory_::GetInstance();
    if (!factory) return;
    const char* blueprints[] = {"LevelEditor/MainCamera", "LevelEditor/3DCamera", "LevelEditor/Cursor",
                                "LevelEditor/Selection"};
    const char* names[] = {"LE_CursorCamera", "LE_3DCursorCamera", "LE_Cursor", "LE_Selection"};
    SD::GameObject* made[4] = {};
    SD::GameStateManager_* states = SD::GameStateManager_::GetInstance();
    for (int i = 0; i < 4; ++i) {
        made[i] = factory->CreateObject(blueprints[i], nullptr);
        if (!made[i]) continue;
        if (states && states->GetCurrentLevel()) states->GetCurrentLevel()->RemoveObject(made[i]);
        made[i]->Initialize(false);
        made[i]->NameObject(names[i]);
    }
    if (made[2]) cursorScale_ = made[2]->GetTransform().GetScale();
    if (made[0]) SetCameraSlot(0, made[0]->GetComponent(SD::CID_SphericalCamera));
    if (made[1]) SetCameraSlot(1, made[1]->GetComponent(SD::CID_PimselMouse));
    MarkSelection();
    CreateBars();
    LoadTemplates();
    setupDone_ = true;
}

void LevelEditor::SetCameraSlot(uint32_t slot, SD::Component* camera) {
    if (slot >= 3) return;
    cameras_[slot].camera = camera;
    cameras_[slot].owner = camera && camera->GetOwner() ? camera->GetOwner()->GetHandle() : SD::GameObjectHandle();
}

SD::Component* LevelEditor::GetCameraSlot(uint32_t slot) const {
    // A camera whose object is gone is no camera.
    if (slot >= 3 || !cameras_[slot].camera || !cameras_[slot].owner.get()) return nullptr;
    return cameras_[slot].camera;
}

void LevelEditor::ActivateCamera(uint32_t slot) {
    SD::Component* camera = GetCameraSlot(slot);
    if (camera) editorscene::ActivateCamera(camera);
}

void LevelEditor::SetActive(bool on) {
    if (!setupDone_ || active_ == on) return;
    active_ = on;
    SD::Message_System* messages = SD::Message_System::GetInstance();
    SD::GameStateManager_* states = SD::GameStateManager_::GetInstance();
    if (on) {
        SetMenusVisible(true);
        if (!fileDropRegistered_) messages->RegisterHandler(SD::MessageIds::FileDrop, this, &LevelEditor::OnFileDrop);
        fileDropRegistered_ = true;
        if (SD::Window_* window = SD::Window_::GetInstance()) window->ShowCursor(true);
        savedAmbient_ = editorscene::AmbientColor();
        editorscene::SetAmbientColor(SD::Vec3(165.0f / 255.0f, 210.0f / 255.0f, 229.0f / 255.0f));
        editorscene::SetFogEnabled(false);
        if (states) {
            savedPlayState_ = states->GetPlayState();
            states->SetPlayState(SD::GameStateManager_::kDevPause);
        }
        ActivateCamera(0);
        return;
    }
    SetMenusVisible(false);
    if (fileDropRegistered_) messages->RemoveHandlerOf(SD::MessageIds::FileDrop, this);
    fileDropRegistered_ = false;
    if (SD::Window_* window = SD::Window_::GetInstance()) window->ShowCursor(false);
    if (states) states->SetPlayState(savedPlayState_);
    editorscene::SetAmbientColor(savedAmbient_);
    editorscene::SetFogEnabled(true);
    ActivateCamera(2);
}

float LevelEditor::FrameTime(float dt) const {
    const SD::Core* core = SD::Core::GetInstance();
    return core ? static_cast<float>(core->GetFrameTime()) : dt;
}

int LevelEditor::WindowWidth() const { return layout::WindowWidth(); }

int LevelEditor::WindowHeight() const { return layout::WindowHeight(); }

void LevelEditor::DrawText(int x, int y, const std::string& text) {
    debugText_.push_back(DebugText{x, y, text});
    editorscene::DrawDebugText(x, y, text);
}

void LevelEditor::Update(float dt) {
    debugText_.clear();
    const float frameTime = FrameTime(dt);
    TakeBarEdits();
    KeepUnsavedOnLeaving();
    if (active_) {
        editorscene::CheckCollisionsNow();
        editorscene::UseDebugTextStyle();
        switch (mode_) {
            case kModeMain:
                UpdateMainMode();
                break;
            case kModeObjectEdit:
                UpdateObjectEditMode(frameTime);
                break;
            case kModeGroup:
                UpdateGroupMode();
                break;
            case kModeSpline:
                UpdateSplineMode();
                break;
        }
    }
    // Escape in Main mode may have switched the editor off.
    if (active_) {
        UpdateCameraKeys(frameTime);
        UpdatePlayerKeys();
        UpdateBarKeys(frameTime);
        AutoSave(frameTime);
        PruneObjectList(mainRecords_);
        PruneObjectList(templateRecords_);
        for (auto& group : groups_) PruneObjectList(group.second);
        MarkSelection();
    } else if (noticeSeconds_ > 0.0f) {
        // What the editor did as the state was left stands in the next one, the editor off.
        editorscene::UseDebugTextStyle();
        for (const layout::TextLine& line : layout::BesideTheMode(WindowWidth(), WindowHeight(), notice_))
            DrawText(line.x, line.y, line.text);
        CountNoticeDown(frameTime);
    }
    if (KeyTriggered(SD::key_F2) || KeyTriggered(SD::xpad1_BACK)) SetActive(!active_);
    touched_ = SD::GameObjectHandle();
    // Every frame, on or off: a key let go while the editor was off is no combination's.
    combinations_.Update();
    unsavedDue_.Set(HasUnsavedChanges() ? "the unsaved changes to level " + levelName_ : std::string());
}

void LevelEditor::MarkSelection() {
    SD::GameObject* object = mode_ == kModeObjectEdit ? selected_.get() : nullptr;
    // The cursor stands on the edited object, and its sphere would hide a small one: it is
    // drawn only while no object is edited.
    if (SD::GameObject* cursor = FindObject("LE_Cursor"))
        cursor->GetTransform().SetScale(object ? SD::Vec3(0.0f, 0.0f, 0.0f) : cursorScale_);
    SD::GameObject* marker = FindObject("LE_Selection");
    if (!marker) return;
    SD::Transform& transform = marker->GetTransform();
    if (!object) {
        transform.SetScale(SD::Vec3(0.0f, 0.0f, 0.0f));
        return;
    }
    SD::Vec3 low, high;
    if (!editorscene::DrawnBounds(object, &low, &high)) {
        // Nothing drawn to measure: a box of the object's scale round its position.
        const SD::Vec3 half = object->GetTransform().GetScale() * 0.5f;
        low = object->GetTransform().GetPos() - half;
        high = object->GetTransform().GetPos() + half;
    }
    // The marker's model is a sphere one unit across: scaled to the box's diagonal it holds the
    // box.
    const float across = std::max((high - low).Length() * kMarkMargin, kSmallestMark);
    transform.SetPos((low + high) * 0.5f);
    transform.SetScale(SD::Vec3(across, across, across));
}

void LevelEditor::OnCursorContact(SD::GameObject* other) {
    if (other) touched_ = other->GetHandle();
}

void LevelEditor::OnFileDrop(SD::IMessage* message) {
    if (selected_.get() || !message || message->GetType() != SD::MessageIds::FileDrop) return;
    auto* drop = static_cast<SD::FileDrop*>(message);
    if ((drop->extensionIndex != 1 && drop->extensionIndex != 7) || !FindObject("LE_Cursor")) return;
    const std::string base = drop->GetFileName();
    for (const std::string& name : templates_) {
        const std::string shortName = name.size() > kTemplatePrefixLength ? name.substr(kTemplatePrefixLength) : name;
        if (shortName != base) continue;
        SD::Factory_* factory = SD::Factory_::GetInstance();
        SD::GameObject* object = factory ? factory->CreateObject(name.c_str(), nullptr) : nullptr;
        if (object && !PlaceInCurrentMode(object)) object->Destroy();
        return;
    }
}

void LevelEditor::PushMode(EditMode mode) {
    if (mode == mode_) return;
    modeStack_.push_back(mode_);
    mode_ = mode;
}

void LevelEditor::PopMode() {
    if (modeStack_.empty()) return;
    mode_ = modeStack_.back();
    modeStack_.pop_back();
}

SD::Component* LevelEditor::CameraAt(uint32_t stop) const {
    return stop == kMapCameraStop ? editorscene::MapCamera() : GetCameraSlot(stop);
}

void LevelEditor::CycleCamera(int step) {
    const int stops = static_cast<int>(kMapCameraStop) + 1;
    for (int attempt = 0; attempt <= stops; ++attempt) {
        cameraSlotIndex_ = static_cast<uint32_t>((static_cast<int>(cameraSlotIndex_) + step + stops) % stops);
        SD::Component* camera = CameraAt(cameraSlotIndex_);
        if (!camera) continue;
        editorscene::ActivateCamera(camera);
        return;
    }
}

SD::GameObject* LevelEditor::PlaceObject(SD::Transform* cursor, SD::GameObject* object, LevelObjectRecords* records,
                                         const std::string& layer) {
    if (!object) return nullptr;
    if (cursor) object->GetTransform().SetPos(cursor->GetPos());
    selected_ = object->GetHandle();
    if (records) {
        object->Initialize(false);
        LevelObjectRecord record;
        record.handle = object->GetHandle();
        record.label = SD::SharedString(ObjectLabel(object));
        records->push_back(record);
        objectHandles_.push_back(object->GetHandle());
        AddObjectButton(record, layer, objectHandles_.size());
        unsaved_ = true;
    }
    if (TweakableSystem* tweakables = TweakableSystem::GetInstance()) tweakables->ShowObject(object);
    PushMode(kModeObjectEdit);
    return object;
}

SD::GameObject* LevelEditor::PlaceInCurrentMode(SD::GameObject* object) {
    if (mode_ == kModeMain) {
        SD::GameObject* cursor = FindObject("LE_Cursor");
        return PlaceObject(cursor ? &cursor->GetTransform() : nullptr, object, &mainRecords_, "Main");
    }
    if (mode_ == kModeGroup) {
        const std::string name = CleanName(nameText_, true);
        return name.empty() ? nullptr : PlaceInGroup(object, name);
    }
    return nullptr;
}

void LevelEditor::SelectObject(SD::GameObject* object) {
    SD::GameObject* cursor = FindObject("LE_Cursor");
    if (!object || !cursor) return;
    TweakableSystem* tweakables = TweakableSystem::GetInstance();
    if (mode_ == kModeObjectEdit) {
        if (tweakables) tweakables->HideObject(selected_.get());
    } else {
        PushMode(kModeObjectEdit);
    }
    selected_ = object->GetHandle();
    if (tweakables && !tweakables->IsShown(object)) tweakables->ShowObject(object);
    cursor->GetTransform().SetPos(object->GetTransform().GetPos());
}

SD::GameObject* LevelEditor::UpdateTemplateChoice() {
    const uint32_t count = static_cast<uint32_t>(templates_.size());
    if (count > 0) {
        if (Triggered("LE_NextObject")) templateIndex_ = (templateIndex_ + 1) % count;
        if (Triggered("LE_PrevObject")) templateIndex_ = templateIndex_ == 0 ? count - 1 : (templateIndex_ - 1) % count;
    }
    DrawText(layout::kMargin, layout::FootRow(WindowHeight()),
             count == 0 ? "No objects found!" : templates_[templateIndex_ % count]);
    if (count == 0 || templateIndex_ >= count || Held("LE_FnCtrl") || !Triggered("LE_CreateObject")) return nullptr;
    SD::Factory_* factory = SD::Factory_::GetInstance();
    return factory ? factory->CreateObject(templates_[templateIndex_].c_str(), nullptr) : nullptr;
}

void LevelEditor::UpdateMainMode() {
    if (Triggered("LE_EscapeMenu")) {
        SetActive(false);
        return;
    }
    DrawText(layout::kMargin, layout::kTitleRow, "Edit Mode:");
    // Ctrl+O reloads in every mode (UpdateBarKeys).
    if (Held("LE_FnCtrl")) {
        if (Triggered("LE_GroupPlacement")) PushMode(kModeGroup);
        if (KeyTriggered(SD::key_K)) PushMode(kModeSpline);
        if (mode_ != kModeMain) return;
    }
    SD::GameObject* cursor = FindObject("LE_Cursor");
    SD::GameObject* touched = touched_.get();
    if (cursor) {
        looks::SetGeometryColor(cursor, touched ? SD::Vec4(1, 0, 0, 1) : SD::Vec4(1, 1, 1, 1));
        if (touched && !Held("LE_FnCtrl") && Triggered("LE_SelectObject")) SelectObject(touched);
    }
    if (mode_ != kModeMain) return;
    if (SD::GameObject* created = UpdateTemplateChoice())
        PlaceObject(cursor ? &cursor->GetTransform() : nullptr, created, &mainRecords_, "Main");
    if (mode_ == kModeMain && KeyTriggered(SD::key_C)) CycleCamera(KeyHeld(SD::key_SHIFT) ? -1 : 1);
}

void LevelEditor::UpdateObjectEditMode(float frameTime) {
    SD::GameObject* cursor = FindObject("LE_Cursor");
    SD::GameObject* object = selected_.get();
    if (!cursor || !object) {
        PopMode();
        return;
    }
    DrawText(layout::kMargin, layout::kTitleRow, "Object editing:");
    // The template the edited object was made from, where the main mode names the one Space places.
    DrawText(layout::kMargin, layout::FootRow(WindowHeight()), object->GetBlueprintName());
    // What the editing keys do to the object is the designer's change; what the world does to it
    // meanwhile is not.
    SD::Transform& transform = object->GetTransform();
    const SD::Vec3 placeBefore = transform.GetLocalPos();
    const SD::Mtx33 turnBefore = transform.GetOrient();
    if (GetCameraSlot(0)) {
        SD::Input_* input = Input();
        CursorLogic::MoveTransform(cameras_[0].owner.get()->GetTransform(), transform, frameTime, 10.0f,
                                   input ? input->GetAnalog("LE_Cursor_Accelerate") : 0.0f, combinations_);
    }
    cursor->GetTransform().SetPos(transform.GetPos());
    const float turn = frameTime * 3.0f;
    if (combinations_.Held(kRotateLeft)) transform.RotateLocalYRad(-turn);
    if (combinations_.Held(kRotateRight)) transform.RotateLocalYRad(turn);
    if (!(transform.GetLocalPos() == placeBefore) || !(transform.GetOrient() == turnBefore)) NoteChanged(object);
    TweakableSystem* tweakables = TweakableSystem::GetInstance();
    if (Triggered("LE_CreateObject") || Triggered("LE_EscapeMenu")) {
        if (tweakables) tweakables->HideObject(object);
        PopMode();
    } else if (Triggered("LE_DeleteObject")) {
        if (tweakables) tweakables->HideObject(object);
        if (LevelObjectRecord* record = FindRecord(object)) record->deleted = true;
        unsaved_ = true;
        object->Destroy();
        PopMode();
    }
}

void LevelEditor::UpdateCameraKeys(float frameTime) {
    // Each camera's keys are the cursor's or the other camera's in the other views: only the view
    // looked through moves.
    SD::Component* looked = editorscene::ActiveCamera();
    if (SD::Component* map = editorscene::MapCamera(); map && map == looked)
        editorscene::PanMapCamera(map, combinations_.Axis(kMapCameraUpDown), combinations_.Axis(kMapCameraLeftRight),
                                  combinations_.Axis(kMapCameraZoom), frameTime);
    SD::Component* camera = GetCameraSlot(0);
    float radius = 0.0f;
    if (!camera || camera != looked || !editorscene::CameraRadius(camera, &radius)) return;
    SD::Input_* input = Input();
    if (!input) return;
    float a = input->GetAnalog("LE_Cursor_Accelerate");
    if (a == 0.0f) a = 1.0f;
    if (SD::GameObject* object = selected_.get()) a = object->GetTransform().GetScaleX() * a * 0.1f;
    float zoom = combinations_.Axis(kCursorCameraDistance) * a;
    if (KeyHeld(SD::mouse_BUTTON2)) zoom = static_cast<float>(input->GetMouseDeltaY()) * 0.075f;
    radius += zoom;
    editorscene::SetCameraRadius(camera, radius < 1.0f ? 1.0f : radius);
}

void LevelEditor::MoveOnto(SD::GameObject* moved, SD::GameObject* target) {
    SD::Vec3 at = target->GetTransform().GetPos();
    editorscene::ColliderPosition(target, &at);
    editorscene::SetColliderPosition(moved, at);
    moved->GetTransform().SetPos(at);
}

void LevelEditor::UpdatePlayerKeys() {
    SD::GameObject* player = FindPlayer();
    SD::GameObject* cursor = FindObject("LE_Cursor");
    if (!player || !cursor) return;
    if (KeyHeld(SD::key_CONTROL) && KeyTriggered(SD::key_P)) {
        SD::Vec3 angles = spawnAngles_;
        editorscene::PlayerAngles(player, &angles);
        spawnPosition_ = player->GetTransform().GetPos();
        spawnAngles_ = angles;
        editorscene::SetPlayerReset(player, spawnPosition_, spawnAngles_);
        // The start is saved with the level: a change of it is unsaved until then.
        unsaved_ = true;
    }
    // F7 brings the cursor to the player, F8 the player to the cursor.
    if (KeyTriggered(SD::key_F7)) MoveOnto(cursor, player);
    if (KeyTriggered(SD::key_F8)) MoveOnto(player, cursor);
}

void LevelEditor::UpdateBarKeys(float frameTime) {
    if (TweakableSystem* tweakables = TweakableSystem::GetInstance()) {
        const std::string typed = tweakables->TakeNotice();
        if (!typed.empty()) Notify(typed);
    }
    if (KeyTriggered(SD::key_TAB)) SetMenusVisible(!menusVisible_);
    // A save, a reload or a template rewrite says what it did beside the mode for a few seconds,
    // in the place of the hint.
    const std::string beside = noticeSeconds_ > 0.0f ? notice_ : menusVisible_ ? "" : "Tab shows the menus";
    if (!beside.empty())
        for (const layout::TextLine& line : layout::BesideTheMode(WindowWidth(), WindowHeight(), beside))
            DrawText(line.x, line.y, line.text);
    CountNoticeDown(frameTime);
    if (!KeyHeld(SD::key_CONTROL)) return;
    const std::string level = levelName_;
    if (Triggered("LE_Save")) SaveHeldLevel(level);
    if (Triggered("LE_Load")) {
        // Unsaved changes are dropped only by a second Ctrl+O while the question stands.
        if (HasUnsavedChanges() && !Asked(kReloadQuestion))
            Notify(kReloadQuestion);
        else
            Notify(ReloadLevel(level) ? "Loaded " + level : "Could not load " + level + ": " + loadFailure_);
    }
    if (KeyTriggered(SD::key_F)) editorscene::SetFogEnabled(!editorscene::FogEnabled());
    if (KeyTriggered(SD::key_T)) WriteTemplatesBack();
}

void LevelEditor::WriteTemplatesBack() {
    std::string why;
    const std::string lost = WhatRewritingWouldLose(why);
    if (!MayWrite(lost, kWriteAgain,
                  "The templates are not written back yet: " + why + "; a second Ctrl+T writes them all the same."))
        return;
    Notify("Wrote " + std::to_string(RewriteTemplates()) + " templates back to their blueprints");
}

bool LevelEditor::ReloadLevel(const std::string& level) {
    if (!LoadLevel(level.c_str())) return false;
    // The vehicle restarts where the file starts it: a start set since (Ctrl+P) went with the
    // reload, and the next save takes the start from the vehicle.
    if (SD::GameObject* player = FindPlayer()) editorscene::SetPlayerReset(player, spawnPosition_, spawnAngles_);
    // The new objects' colliders join the broad phase, and a story under way goes on with them.
    editorscene::RebuildCollisionTree();
    if (PlayWorld* world = PlayWorld::Current()) world->TakeUpRemadeLevel();
    return true;
}

void LevelEditor::CountNoticeDown(float frameTime) {
    // A state being left or loaded is not seen: the notice stands its seconds in the next one.
    const SD::GameStateManager_* states = SD::GameStateManager_::GetInstance();
    const uint32_t phase = states ? states->GetPhase() : SD::GameStateManager_::kRun;
    if (phase == SD::GameStateManager_::kExit || phase == SD::GameStateManager_::kLoad ||
        phase == SD::GameStateManager_::kEnter)
        return;
    // The frame after a reload is as long as the loading was: no frame counts for more than a
    // short step, so the notice stands its seconds after it too.
    noticeSeconds_ -= std::min(frameTime, kLongestNoticeStep);
}

void LevelEditor::Notify(const std::string& text) {
    notice_ = text;
    noticeSeconds_ = kNoticeSeconds;
}

bool LevelEditor::Asked(const std::string& question) const { return noticeSeconds_ > 0.0f && notice_ == question; }

bool LevelEditor::MayWrite(const std::string& lost, const char* again, const std::string& told) {
    if (lost.empty() || Asked(lost + again)) return true;
    Notify(lost + again);
    SD_WARNING(Debug::kLogData, "%s", told.c_str());
    return false;
}

size_t LevelEditor::RewriteTemplates() {
    SD::Factory_* factory = SD::Factory_::GetInstance();
    if (!factory) return 0;
    size_t written = 0;
    for (const std::string& name : templates_) {
        SD::GameObject* object = factory->CreateObject(name.c_str(), nullptr);
        if (!object) continue;
        object->Initialize(false);
        if (factory->WriteBlueprint(object, name.c_str())) ++written;
        factory->DestroyGameObject(object);
    }
    return written;
}

}  // namespace QV
