// The editor's bars ('Object Templates', 'Level Objects' and the bar of the group or spline
// mode), their buttons, and the group and spline modes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/Logger.h"
#include "core/MessageSystem.h"
#include "engine/ChangeActiveState.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/Group.h"
#include "engine/Transform.h"
#include "game/editor/EditorLayout.h"
#include "game/editor/LevelEditor.h"
#include "game/editor/NameText.h"
#include "game/editor/TweakableSystem.h"
#include "platform/tweak/TweakBar.h"
#include "platform/tweak/TweakInspect.h"
#include "runtime/Input.h"
#include "runtime/SplineSystem.h"

namespace QV {
namespace tw = platform::tweak;
namespace layout = editorlayout;
namespace {

constexpr const char* kTemplatesBar = "Object Templates";
constexpr const char* kObjectsBar = "Level Objects";
constexpr const char* kGroupBar = "Group Bar";
constexpr const char* kSplineBar = "Spline Bar";

// Looks the cursor up by name on every call, so a cursor that is destroyed or recreated is always
// current; null when there is no factory or no object of that name.
SD::GameObject* Cursor() {
    SD::Factory_* factory = SD::Factory_::GetInstance();
    return factory ? factory->GetGameObject(std::string("LE_Cursor")) : nullptr;
}

SD::Input_* Input() { return SD::Input_::GetInstance(); }
// These return false when there is no input instance, so the mode updates below can test keys
// without checking for null.
bool Triggered(const char* binding) { return Input() && Input()->GetDigitalTriggered(binding); }
bool KeyTriggered(uint32_t code) { return Input() && Input()->GetKeyStateTriggered(code); }
bool KeyHeld(uint32_t code) { return Input() && Input()->GetKeyState(code); }

// Calls the component's reflected setter of that name with the value; false (logged) when it has
// none.
bool CallSetter(SD::Component* component, const char* name, const MFCore::Any& value) {
    auto* reflected = dynamic_cast<IRTTIUser*>(component);
    if (!reflected) return false;
    IRTTIUser::ClassInfo info = reflected->GetBoundClassInfo();
    IRTTIUser::FunctionEntry* entry = IRTTIUser::FindFunction(info, name);
    if (!entry) return false;
    // The value is passed as the only argument to the reflected function; a std::exception thrown
    // by it becomes a warning and false, so ApplySpawnSettings still tries its remaining setters.
    try {
        std::vector<MFCore::Any> args{value};
        entry->function->Invoke(args);
        return true;
    } catch (const std::exception& e) {
        SD_WARNING(Debug::kLogData, "Setting %s on a spawn logic failed: %s", name, e.what());
        return false;
    }
}

}  // namespace

tw::Bar* LevelEditor::TemplatesBar() { return tw::FindBar(kTemplatesBar); }
tw::Bar* LevelEditor::ObjectsBar() { return tw::FindBar(kObjectsBar); }
// An empty modeBarName_ means no mode bar is open; a non-empty name can still give null if the bar
// was deleted some other way, and callers then rebuild it.
tw::Bar* LevelEditor::GetModeBar() const { return modeBarName_.empty() ? nullptr : tw::FindBar(modeBarName_); }

// Existing bars are reused, but their layout definition is applied again with the current window
// size, so calling this again re-lays them out.
void LevelEditor::CreateBars() {
    const int width = WindowWidth(), height = WindowHeight();
    if (!TemplatesBar()) tw::NewBar(kTemplatesBar);
    tw::Define(layout::BarDefinition(kTemplatesBar, layout::TemplatesBar(width, height), false).c_str());
    if (!ObjectsBar()) tw::NewBar(kObjectsBar);
    tw::Define(layout::BarDefinition(kObjectsBar, layout::ObjectsBar(width, height), false).c_str());
    // Reset so that the next SetMenusVisible(true) gets past its early return and really shows the
    // bars.
    menusVisible_ = false;
}

void LevelEditor::SetMenusVisible(bool visible) {
    // menusVisible_ must match what the bars show, because this comparison skips the defines when
    // nothing changes.
    if (visible == menusVisible_) return;
    menusVisible_ = visible;
    const char* value = visible ? "true" : "false";
    tw::Define((std::string("'") + kTemplatesBar + "' visible='" + value + "'").c_str());
    tw::Define((std::string("'") + kObjectsBar + "' visible='" + value + "'").c_str());
}

void LevelEditor::LoadTemplates() {
    // Buttons, list and index are cleared first, so a missing factory or manifest path leaves an
    // empty list with index 0 rather than stale buttons.
    if (tw::Bar* bar = TemplatesBar()) tw::RemoveAllVars(bar);
    templates_.clear();
    templateIndex_ = 0;
    SD::Factory_* factory = SD::Factory_::GetInstance();
    if (!factory || manifestPath_.empty()) return;
    factory->LoadObjectManifest(manifestPath_, &templates_, true);
    // A listed file that holds no blueprint (told by the factory) offers no template.
    templates_.erase(std::remove(templates_.begin(), templates_.end(), std::string()), templates_.end());
    factory->RebuildFastBlueprintLookupMap();
    for (size_t i = 0; i < templates_.size(); ++i) {
        const std::string& name = templates_[i];
        // A name no longer than the folder prefix is shown whole.
        const std::string shown = name.size() > kTemplatePrefixLength ? name.substr(kTemplatePrefixLength) : name;
        // The client data is the template's index cast to a pointer. The index is taken after
        // empty names were erased, so it matches templates_, and OnTemplateButton checks it
        // against the size again.
        tw::AddButton(TemplatesBar(), shown.c_str(), &OnTemplateButton, reinterpret_cast<void*>(i), nullptr);
    }
}

// A click chooses the template, as Left and Right do; Space places it at the cursor.
void LevelEditor::OnTemplateButton(void* clientData) {
    LevelEditor* editor = GetInstance();
    const size_t index = reinterpret_cast<size_t>(clientData);
    // Clicks are ignored while the editor is inactive, and so is an index left over from a list
    // that has since shrunk.
    if (!editor || !editor->active_ || index >= editor->templates_.size()) return;
    editor->templateIndex_ = static_cast<uint32_t>(index);
}

void LevelEditor::AddObjectButton(const LevelObjectRecord& record, const std::string& layer, size_t number) {
    // The group attribute files the button under its layer's heading in the Level Objects bar.
    const std::string definition = "group='" + layer + "'";
    tw::AddButton(ObjectsBar(), record.label.c_str(), &OnObjectButton, reinterpret_cast<void*>(number),
                  definition.c_str());
}

void LevelEditor::OnObjectButton(void* clientData) {
    LevelEditor* editor = GetInstance();
    const size_t number = reinterpret_cast<size_t>(clientData);
    // Numbers are 1-based: number 1 maps to objectHandles_[0], and 0 or anything past the end is
    // ignored.
    if (!editor || !editor->active_ || number == 0 || number > editor->objectHandles_.size()) return;
    SD::GameObject* object = editor->objectHandles_[number - 1].get();
    // A handle whose object is gone gives null and the click does nothing; in spline mode a click
    // selects nothing, so it does not disturb the spline being drawn.
    if (!object || editor->mode_ == kModeSpline) return;
    editor->SelectObject(object);
    // Moving the cursor onto the object makes the next placement or spline point start from there.
    if (SD::GameObject* cursor = Cursor()) cursor->GetTransform().SetPos(object->GetTransform().GetPos());
}

void LevelEditor::PruneObjectList(LevelObjectRecords& records) {
    for (LevelObjectRecord& record : records) {
        // The removed flag keeps a record from having its button removed twice; records with a
        // live object keep theirs.
        if (record.removed || record.handle.get()) continue;
        tw::RemoveVar(ObjectsBar(), record.label.c_str());
        record.removed = true;
    }
}

LevelObjectRecords& LevelEditor::GroupRecords(const std::string& name) {
    // A linear search by name; the first request for an unknown name creates an empty group, so
    // callers always get a list.
    for (auto& group : groups_)
        if (group.first == name) return group.second;
    groups_.emplace_back(name, LevelObjectRecords());
    return groups_.back().second;
}

void LevelEditor::CloseModeBar() {
    if (tw::Bar* bar = GetModeBar()) tw::DeleteBar(bar);
    // Clearing the name makes the next update of a mode build a fresh bar; PopMode then leaves the
    // mode.
    modeBarName_.clear();
    PopMode();
}

void LevelEditor::ApplySpawnSettings(SD::GameObject* object) {
    SD::Component* spawn = object->AddComponent(SD::CID_SpawnLogic);
    if (!spawn) {
        SD_WARNING(Debug::kLogData, "No spawn logic could be added to [%s]: the class is not registered.",
                   object->GetBlueprintName().c_str());
        return;
    }
    CallSetter(spawn, "SetDelay", MFCore::Any(firstFloat_));
    // A negative duration is written as zero, for example -2.5 becomes 0.0, while the delay is
    // passed unchanged.
    CallSetter(spawn, "SetDuration", MFCore::Any(secondFloat_ < 0.0f ? 0.0f : secondFloat_));
    // A null action name is sent as an empty string, so the setter always receives a text.
    CallSetter(spawn, "SetActionName", MFCore::Any(static_cast<const char*>(actionName_ ? actionName_ : "")));
}

void LevelEditor::UpdateGroupMode() {
    if (Triggered("LE_EscapeMenu")) {
        CloseModeBar();
        return;
    }
    if (!GetModeBar()) {
        tw::Bar* bar = tw::NewBar(kGroupBar);
        modeBarName_ = kGroupBar;
        const std::string definition =
            layout::BarDefinition(kGroupBar, layout::ModeBar(WindowWidth(), WindowHeight()), true);
        // The old name buffer is freed and nulled before the bar binds it, so each entry into the
        // mode starts with no group name.
        std::free(nameText_);
        nameText_ = nullptr;
        tw::AddVarRW(bar, "Group's Name:", tw::kTypeCString, &nameText_, "group='Group Comp Default' ");
        tw::AddVarRW(bar, "Delay Time:", tw::kTypeFloat, &firstFloat_, "group='Spawn Logic Default' ");
        tw::AddVarRW(bar, "Duration Amount:", tw::kTypeFloat, &secondFloat_, "group='Spawn Logic Default' ");
        tw::AddVarRW(bar, "Action Name:", tw::kTypeCString, &actionName_, "group='Spawn Logic Default' ");
        tw::AddVarRW(bar, "Adds Spawn Logic:", tw::kTypeBool, &addsSpawnLogic_, "group='Spawn Logic Default' ");
        // Both floats are reset on each entry, while actionName_ and addsSpawnLogic_ keep their
        // values from the last use of the mode.
        firstFloat_ = secondFloat_ = 0.0f;
        // The layout definition is applied after every variable has been added to the bar.
        tw::Define(definition.c_str());
    }
    DrawText(layout::kMargin, layout::kTitleRow, "Group edit mode:");
    const std::string name = CleanName(nameText_, true);
    if (name.empty()) {
        DrawText(layout::kMargin, layout::kNoteRow, "Waiting until a group name is given...");
        return;
    }
    // UpdateTemplateChoice gives an object only when one is to be placed on this frame; otherwise
    // nothing happens.
    if (SD::GameObject* object = UpdateTemplateChoice()) PlaceInGroup(object, name);
}

SD::GameObject* LevelEditor::PlaceInGroup(SD::GameObject* object, const std::string& name) {
    // When no group component can be added the name is not set, but the object is still placed and
    // recorded under the group.
    if (auto* group = static_cast<SD::Group*>(object->AddComponent(SD::CID_Group))) group->SetGroupName(name.c_str());
    if (addsSpawnLogic_) ApplySpawnSettings(object);
    SD::GameObject* cursor = Cursor();
    // The record goes into the group's own list, named by the cleaned name, and a missing cursor
    // passes a null transform.
    PlaceObject(cursor ? &cursor->GetTransform() : nullptr, object, &GroupRecords(name), name);
    // Spawn logic starts its action on this change of play state.
    SD::ChangeActiveState change(2, 3);
    SD::Message_System::GetInstance()->SendMessage(change);
    return object;
}

void LevelEditor::UpdateSplineMode() {
    if (Triggered("LE_EscapeMenu")) {
        SetMenusVisible(true);
        CloseModeBar();
        return;
    }
    if (!GetModeBar()) {
        // The other bars stay hidden while a spline is drawn; Escape and a successful commit show
        // them again.
        SetMenusVisible(false);
        tw::Bar* bar = tw::NewBar(kSplineBar);
        modeBarName_ = kSplineBar;
        // Points, times and both redo lists are cleared only when the bar is built, so a spline in
        // progress survives across frames.
        splinePoints_.clear();
        redoPoints_.clear();
        splineTimes_.clear();
        redoTimes_.clear();
        const std::string definition =
            layout::BarDefinition(kSplineBar, layout::ModeBar(WindowWidth(), WindowHeight()), true);
        std::free(nameText_);
        nameText_ = nullptr;
        tw::AddVarRW(bar, "Spline's Name:", tw::kTypeCString, &nameText_, nullptr);
        tw::AddVarRW(bar, "Interval Time:", tw::kTypeFloat, &firstFloat_, nullptr);
        // Each new point takes the current interval, which starts at 1.0 on every entry.
        firstFloat_ = 1.0f;
        tw::Define(definition.c_str());
    }
    DrawText(layout::kMargin, layout::kTitleRow, "Spline edit mode:");
    if (CleanName(nameText_, false).empty()) {
        DrawText(layout::kMargin, layout::kNoteRow, "Waiting until a spline name is given...");
        return;
    }
    if (Triggered("LE_CreateObject")) {
        SD::GameObject* cursor = Cursor();
        if (cursor && splinePoints_.size() < kMaxSplinePoints) {
            splinePoints_.push_back(cursor->GetTransform().GetPos());
            splineTimes_.push_back(static_cast<double>(firstFloat_));
            // A new point clears the redo lists, so redo can only restore points undone since the
            // last addition.
            redoPoints_.clear();
            redoTimes_.clear();
        } else if (cursor) {
            SD_WARNING(Debug::kLogData, "A spline holds at most %zu points; the point was not added.",
                       kMaxSplinePoints);
        }
    }
    // Every shortcut below needs Control held; without it nothing more happens this frame.
    if (!KeyHeld(SD::key_CONTROL)) return;
    // Undo tests the held state, so holding Ctrl+Z removes one point on every frame, while redo
    // and commit act once per press.
    if (KeyHeld(SD::key_Z) && !splinePoints_.empty()) {
        // Points and times always move together, which keeps the point and time vectors the same
        // length for SaveSpline.
        redoPoints_.push_back(splinePoints_.back());
        splinePoints_.pop_back();
        redoTimes_.push_back(splineTimes_.back());
        splineTimes_.pop_back();
    }
    if (KeyTriggered(SD::key_Y) && !redoPoints_.empty()) {
        splinePoints_.push_back(redoPoints_.back());
        redoPoints_.pop_back();
        splineTimes_.push_back(redoTimes_.back());
        redoTimes_.pop_back();
    }
    if (KeyTriggered(SD::key_RETURN)) CommitSpline();
}

void LevelEditor::CommitSpline() {
    // With fewer than two points nothing is written and the mode stays open, so more points can
    // still be added; for example, one point logs "1 given".
    if (splinePoints_.size() < 2) {
        SD_WARNING(Debug::kLogData, "A spline needs at least two points; %zu given.  Nothing was written.",
                   splinePoints_.size());
        return;
    }
    // Only a successful save shows the menus and closes the mode bar.
    SD::Spline_System::GetInstance().SaveSpline(splinePoints_, splineTimes_, CleanName(nameText_, false));
    SetMenusVisible(true);
    CloseModeBar();
}

}  // namespace QV
