/*
 * Builds and runs the tweak bars that show game objects' components and carries the designer's
 * edits back into them. ShowObject gives an object one bar, with one group per component and the
 * transform first. Each group has a Delete button (except the transform's) and one variable per
 * reflected getter; each variable's heap Variable is the client data the bar passes to the typed
 * get and set callbacks. Those callbacks turn the bar's raw memory into calls of the bound
 * accessors. Delete presses are queued and carried out by Update, which also drops bars whose
 * object is gone; setters record their object in edited_, and corrections of typed values in
 * notice_, each handed out once.
 */
#include "game/editor/TweakableSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "core/Logger.h"
#include "core/MathUtil.h"
#include "core/MessageSystem.h"
#include "core/Quaternion.h"
#include "core/TypeId.h"
#include "core/Vector.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "game/editor/EditorLayout.h"
#include "game/editor/ObjectLabel.h"
#include "platform/tweak/TweakBar.h"
#include "platform/tweak/TweakInspect.h"
#include "runtime/TweakBarMessage.h"
#include "runtime/WindowMessages.h"

namespace QV {
namespace tw = platform::tweak;
namespace {

// Set by the constructor and cleared by the destructor only while it still points at that
// instance; read by GetInstance and ProvideVec3Type.
TweakableSystem* g_instance = nullptr;

// Returns 0 when there is no instance, and LookUpType treats 0 as "no Vec3 type", so Vec3 getters
// are then skipped.
uint32_t ProvideVec3Type() { return g_instance ? g_instance->GetVec3Type() : 0; }

// Only the first three characters are compared, so "getSpeed" and "GetSpeed" match but "GETSpeed"
// does not; callers take substr(3) as the field name.
bool StartsWithEither(const std::string& name, const char* lower, const char* upper) {
    return name.compare(0, 3, lower) == 0 || name.compare(0, 3, upper) == 0;
}

// The accessor's result as T; false (logged) when the call or the extraction throws.
template <class T>
bool CallGetter(TweakableSystem::Variable& v, T* out) {
    // The getter takes no arguments; only std::exception is caught, so any other throw passes out
    // of the bar's callback.
    try {
        std::vector<MFCore::Any> none;
        v.getter.function->Invoke(none);
        *out = MFCore::Any::Extract<T>(*v.getter.function->GetResult());
        return true;
    } catch (const std::exception& e) {
        // The bar calls the getter on every draw, so each Variable warns once; failureTold is
        // never reset, so later failures of that variable stay silent.
        if (!v.failureTold)
            SD_WARNING(Debug::kLogData, "Tweak bar getter %s failed: %s", v.getter.name.c_str(), e.what());
        v.failureTold = true;
        return false;
    }
}

// A value written through a bar: the designer's change of the bar's object, whether or not the
// setter takes it.
template <class T>
void CallSetter(TweakableSystem::Variable& v, const T& value) {
    // Noted before the call, so a setter that throws still counts as a designer's edit.
    v.system->NoteEdited(v.owner);
    try {
        std::vector<MFCore::Any> args = MFCore::MakeArguments<T>(value);
        v.setter.function->Invoke(args);
    } catch (const std::exception& e) {
        SD_WARNING(Debug::kLogData, "Tweak bar setter %s failed: %s", v.setter.name.c_str(), e.what());
    }
}

// On a failed getter the bar's buffer is left as it was. A std::string is assigned as an object,
// because byte-copying one would copy its internals; every other type is byte-copied, so the bar's
// buffer must hold sizeof(T).
template <class T>
void GetCallback(void* value, void* client) {
    T result{};
    if (!CallGetter(*static_cast<TweakableSystem::Variable*>(client), &result)) return;
    if constexpr (std::is_same_v<T, std::string>)
        *static_cast<std::string*>(value) = result;
    else
        std::memcpy(value, &result, sizeof result);
}

// Copying into a local T, rather than casting the pointer, means the bar's buffer need not be
// aligned for T.
template <class T>
void SetCallback(const void* value, void* client) {
    auto* variable = static_cast<TweakableSystem::Variable*>(client);
    if constexpr (std::is_same_v<T, std::string>) {
        CallSetter(*variable, *static_cast<const std::string*>(value));
    } else {
        T v;
        std::memcpy(&v, value, sizeof v);
        CallSetter(*variable, v);
    }
}

// A ruled number field (see Variable) as the bar shows it: in its shown unit, angles to a
// thousandth of a degree so that a typed 30 reads back as 30, not 30.0000019.
void GetRuledCallback(void* value, void* client) {
    // Example: a getter's 0.5236 rad, scaled and then rounded to thousandths, shows as 30.000. A
    // shown -0.0001 rounds to -0.0, and adding 0.0 makes it +0.0. Fields with shownPerUnit 1 are
    // not rounded.
    auto* variable = static_cast<TweakableSystem::Variable*>(client);
    float result = 0.0f;
    if (!CallGetter(*variable, &result)) return;
    double shown = result * variable->shownPerUnit;
    if (variable->shownPerUnit != 1.0) shown = std::round(shown * 1000.0) / 1000.0 + 0.0;  // no "-0"
    const float out = static_cast<float>(shown);
    std::memcpy(value, &out, sizeof out);
}

// The bar callbacks for one value type, and the text appended to the group prefix to define the
// variable.
struct TypeEntry {
    tw::SetCallback set;
    tw::GetCallback get;
    const char* suffix;
};

// The transform's number fields, checked as they are typed by the rule its level entries are
// read by; its turns are radians to the code and scripts, and degrees to the designer, as every
// angle of the level data is.
struct FieldRule {
    const char* field;
    SD::NumberRange (*range)();
    // Shown units per accessor unit; 1.0 / SD::kDegrees turns the accessor's radians into the
    // degrees the bar shows.
    double shownPerUnit;
    // Null keeps the default float definition; an angle gets a step of 1 and this label instead.
    const char* label;
};
// Matched by exact field name, i.e. the getter's name without its three-letter prefix, and only on
// the transform component.
const FieldRule kTransformRules[] = {
    {"PosX", &SD::NumberRange::Position, 1.0, nullptr},
    {"PosY", &SD::NumberRange::Position, 1.0, nullptr},
    {"PosZ", &SD::NumberRange::Position, 1.0, nullptr},
    {"ScaleX", &SD::NumberRange::Scale, 1.0, nullptr},
    {"ScaleY", &SD::NumberRange::Scale, 1.0, nullptr},
    {"ScaleZ", &SD::NumberRange::Scale, 1.0, nullptr},
    {"RotateX", &SD::NumberRange::Angle, 1.0 / SD::kDegrees, "RotateX (deg)"},
    {"RotateY", &SD::NumberRange::Angle, 1.0 / SD::kDegrees, "RotateY (deg)"},
    {"RotateZ", &SD::NumberRange::Angle, 1.0 / SD::kDegrees, "RotateZ (deg)"},
};

// A linear search; null for any component but the transform, or for a field the table does not
// name.
const FieldRule* RuleOf(const SD::Component* component, const std::string& field) {
    if (component->VGetID() != SD::CID_Transform) return nullptr;
    for (const FieldRule& rule : kTransformRules)
        if (field == rule.field) return &rule;
    return nullptr;
}

template <class T>
TypeEntry Entry(const char* suffix) {
    return {&SetCallback<T>, &GetCallback<T>, suffix};
}

// The tweak type and callbacks of a getter's return type id; false for a type the bars do not show.
bool LookUpType(uint32_t id, uint32_t vec3Type, uint32_t* type, TypeEntry* entry) {
    *type = id;
    // The id is passed through as the tweak type even when false is returned. Floats and doubles
    // step by 0.01, and quaternions and vectors start expanded. Vec3 is checked under default
    // because its id is defined at run time, not a constant, and 0 is excluded so an undefined
    // Vec3 type matches nothing.
    switch (id) {
        case tw::kTypeBool:
            *entry = Entry<bool>("");
            return true;
        case tw::kTypeInt8:
            *entry = Entry<signed char>("");
            return true;
        case tw::kTypeUInt8:
            *entry = Entry<unsigned char>("");
            return true;
        case tw::kTypeInt16:
            *entry = Entry<short>("");
            return true;
        case tw::kTypeUInt16:
            *entry = Entry<unsigned short>("");
            return true;
        case tw::kTypeInt32:
            *entry = Entry<int>("");
            return true;
        case tw::kTypeUInt32:
            *entry = Entry<unsigned int>("");
            return true;
        case tw::kTypeFloat:
            *entry = Entry<float>(" step = 0.01 ");
            return true;
        case tw::kTypeDouble:
            *entry = Entry<double>(" step = 0.01 ");
            return true;
        case tw::kTypeCString:
            *entry = Entry<const char*>("");
            return true;
        case tw::kTypeStdString:
            *entry = Entry<std::string>("");
            return true;
        case tw::kTypeQuaternion:
            *entry = Entry<SD::Quaternion>(" opened");
            return true;
        default:
            if (vec3Type != 0 && id == vec3Type) {
                *entry = Entry<SD::Vec3>(" opened");
                return true;
            }
            return false;
    }
}

// The factory's name first; without one, a component with id 7 is grouped as "Component 7". The
// name also labels the Delete button and keys the "opened" parameter, so two components with the
// same name share one group.
std::string GroupName(SD::Component* component) {
    SD::Factory_* factory = SD::Factory_::GetInstance();
    const std::string name = factory ? factory->GetComponentName(component->VGetID()) : std::string();
    if (!name.empty()) return name;
    return component->VGetID() == SD::CID_Transform ? "Transform" : "Component " + std::to_string(component->VGetID());
}

}  // namespace

TweakableSystem::TweakableSystem() {
    g_instance = this;
    // Describes SD::Vec3 to the bars as three floats at their real offsets, so a Vec3 variable's
    // buffer is the struct itself.
    static const tw::StructMember members[] = {
        {"X", tw::kTypeFloat, offsetof(SD::Vec3, x), " Step=0.01 "},
        {"Y", tw::kTypeFloat, offsetof(SD::Vec3, y), " Step=0.01 "},
        {"Z", tw::kTypeFloat, offsetof(SD::Vec3, z), " Step=0.01 "},
    };
    vec3Type_ = tw::DefineStruct("Vec3", members, 3, sizeof(SD::Vec3), nullptr, nullptr);
    // From here on, TypeIdProvider<SD::Vec3> yields vec3Type_, so getters returning Vec3 report
    // that id and LookUpType matches it.
    MFCore::TypeIdProvider<SD::Vec3>::provider = &ProvideVec3Type;
}

// Deletes each of its own bars one by one, while Shutdown deletes all the library's bars at once.
TweakableSystem::~TweakableSystem() {
    for (TweakBarRecord& record : records_) tw::DeleteBar(record.bar);
    records_.clear();
    if (g_instance == this) g_instance = nullptr;
}

TweakableSystem* TweakableSystem::GetInstance() { return g_instance; }

void TweakableSystem::Initialize() { tw::CopyCDStringToClientFunc(&CopyCDString); }

// Clearing records_ frees the Variables and DeleteRecords the bars' callbacks point at, so the
// bars are deleted before it.
void TweakableSystem::Shutdown() {
    tw::DeleteAllBars();
    records_.clear();
    pendingDeletes_.clear();
    edited_.clear();
}

// Queued deletions run first; they hide and re-show their objects. Then every bar whose handle no
// longer resolves is deleted and its record erased.
void TweakableSystem::Update(float) {
    DeletePendingComponents();
    for (auto it = records_.begin(); it != records_.end();) {
        if (it->handle.get()) {
            ++it;
            continue;
        }
        tw::DeleteBar(it->bar);
        it = records_.erase(it);
    }
}

// The existing buffer is reused when its current string is at least as long; strlen stands for its
// capacity. Example: "hello" holding "hi" is overwritten in place with 3 bytes. A null source
// copies "", and a failed realloc leaves *destination unchanged.
void TweakableSystem::CopyCDString(char** destination, const char* source) {
    if (!destination) return;
    const char* text = source ? source : "";
    const size_t length = std::strlen(text);
    if (!*destination || length > std::strlen(*destination)) {
        char* grown = static_cast<char*>(std::realloc(*destination, length + 1));
        if (!grown) return;
        *destination = grown;
    }
    std::memcpy(*destination, text, length + 1);
}

void TweakableSystem::ForwardToTweakBars(SD::WindowsMessage* message) {
    if (!message) return;
    // EventWin's result is nonzero when a bar took the event; the message is announced whatever
    // the result.
    message->handled = static_cast<uint32_t>(
        platform::tweak::EventWin(message->window, message->message, message->wParam, message->lParam));
    SD::TweakBarMessage result(message->handled, message);
    if (SD::Message_System* messages = SD::Message_System::GetInstance()) messages->SendMessage(result);
}

bool TweakableSystem::IsShown(const SD::GameObject* object) const {
    return object && std::any_of(records_.begin(), records_.end(),
                                 [object](const TweakBarRecord& r) { return r.handle.get() == object; });
}

// Bars are keyed by name, so two objects with the same label cannot both be shown; the second is
// refused.
void TweakableSystem::ShowObject(SD::GameObject* object) {
    if (!object) return;
    const std::string name = ObjectLabel(object);
    tw::Bar* bar = tw::NewBar(name.c_str());
    if (!bar) {
        SD_WARNING(Debug::kLogData, "No tweak bar for [%s]: a bar of that name is open.", name.c_str());
        return;
    }
    // records_ is a std::list, so this reference stays valid while other records are added or
    // erased.
    records_.emplace_back();
    TweakBarRecord& record = records_.back();
    record.handle = object->GetHandle();
    record.bar = bar;

    // Placed for the window's current size, at the time the bar is made.
    const editorlayout::BarPlace place =
        editorlayout::EditedObjectBar(editorlayout::WindowWidth(), editorlayout::WindowHeight());
    tw::Define(editorlayout::BarDefinition(name, place, true).c_str());

    // The transform goes first, so it is the first group and has no Delete button.
    record.components.push_back(&object->GetTransform());
    for (SD::Component* component : object->GetComponents()) record.components.push_back(component);
    for (size_t i = 0; i < record.components.size(); ++i) {
        SD::Component* component = record.components[i];
        const std::string group = GroupName(component);
        const std::string prefix = "group='" + group + "' ";
        if (component->VGetID() != SD::CID_Transform) {
            // Held through unique_ptr, so the address given to the button stays fixed as deletes
            // grows.
            record.deletes.push_back(
                std::make_unique<DeleteRecord>(DeleteRecord{this, object->GetHandle(), component}));
            tw::AddButton(bar, ("Delete " + group).c_str(), &OnDeleteComponentButton, record.deletes.back().get(),
                          prefix.c_str());
        }
        AddComponentVariables(record, component, prefix);
        const int opened = 1;
        tw::SetParam(bar, group.c_str(), "opened", tw::kParamInt32, 1, &opened);
        // Separators go only between groups, never after the last.
        if (i + 1 < record.components.size()) tw::AddSeparator(bar, nullptr, nullptr);
    }
}

void TweakableSystem::AddComponentVariables(TweakBarRecord& record, SD::Component* component,
                                            const std::string& prefix) {
    auto* reflected = dynamic_cast<IRTTIUser*>(component);
    if (!reflected) return;
    const IRTTIUser::ClassInfo info = reflected->GetBoundClassInfo();
    // The name "undefined" marks a component with no bound class info; such a component gets no
    // variables.
    if (info.name == "undefined") return;
    const auto& entries = info.functions;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!StartsWithEither(entries[i].name, "get", "Get")) continue;
        // A setter pairs only when it is the very next entry and has the same suffix. Example:
        // GetSpeed followed by SetSpeed gives a writable "Speed", and a lone GetSpeed gives a
        // read-only one.
        if (i + 1 < entries.size() && StartsWithEither(entries[i + 1].name, "set", "Set")) {
            if (entries[i].name.substr(3) == entries[i + 1].name.substr(3))
                AddVariable(record, component, prefix, entries[i], &entries[i + 1]);
            continue;
        }
        AddVariable(record, component, prefix, entries[i], nullptr);
    }
}

void TweakableSystem::AddVariable(TweakBarRecord& record, SD::Component* component, const std::string& prefix,
                                  const IRTTIUser::FunctionEntry& getter, const IRTTIUser::FunctionEntry* setter) {
    uint32_t type = 0;
    TypeEntry entry{};
    // Return types the bars cannot show are skipped without a word.
    if (!LookUpType(getter.function->GetSignature().returnTypeId, vec3Type_, &type, &entry)) return;
    auto variable = std::make_unique<Variable>();
    variable->component = MFCore::Any(component);
    variable->system = this;
    variable->owner = record.handle;
    variable->getter = getter;
    if (setter) variable->setter = *setter;
    const std::string field = getter.name.substr(3);
    std::string definition = prefix + entry.suffix;
    // Only float fields are looked up among the rules; a double field named RotateX passes
    // unchecked.
    const FieldRule* rule = type == tw::kTypeFloat ? RuleOf(component, field) : nullptr;
    if (rule) {
        variable->ruled = true;
        variable->field = field;
        variable->object = ObjectLabel(component->GetOwner());
        variable->range = rule->range();
        variable->shownPerUnit = rule->shownPerUnit;
        entry.set = &TweakableSystem::SetRuledValue;
        entry.get = &GetRuledCallback;
        if (rule->label) definition = prefix + " step = 1 label='" + rule->label + "' ";
    }
    // With no setter a null set callback is passed, which makes the variable read-only on the bar.
    tw::AddVarCB(record.bar, field.c_str(), type, setter ? entry.set : nullptr, entry.get, variable.get(),
                 definition.c_str());
    // The record owns the Variable, so its pointer stays valid as client data until the record is
    // erased.
    record.variables.push_back(std::move(variable));
}

// A ruled number typed: held to its range (an angle wraps) before it is set; a number held is
// told on a line and kept as the system's notice, for the editor to show.
void TweakableSystem::SetRuledValue(const void* value, void* client) {
    auto* variable = static_cast<TweakableSystem::Variable*>(client);
    float typed = 0.0f;
    std::memcpy(&typed, value, sizeof typed);
    float current = 0.0f;
    // A failed getter leaves 0 as the current value CheckNumber works from.
    if (!CallGetter(*variable, &current)) current = 0.0f;
    // The typed value is in the shown unit, so the current value is scaled to match before range
    // checking or wrapping.
    const SD::CheckedNumber checked = SD::CheckNumber(typed, "", current * variable->shownPerUnit, variable->range,
                                                      {"", "[" + variable->object + "]", variable->field});
    // Each correction replaces any notice not yet taken, so only the last one is kept.
    if (checked.changed)
        variable->system->notice_ = variable->field + " " + SD::NumberText(typed) + " is " + checked.why + "; " +
                                    SD::NumberText(checked.used) + " is used";
    // Back to the accessor's unit: a typed 30 that passes unchanged is set as 30 / shownPerUnit,
    // the radians for 30 degrees.
    CallSetter(*variable, static_cast<float>(checked.used / variable->shownPerUnit));
}

std::string TweakableSystem::TakeNotice() {
    std::string notice;
    // The swap leaves notice_ empty, so each notice is handed out once; TakeEdited works the same
    // way.
    notice.swap(notice_);
    return notice;
}

std::vector<SD::GameObjectHandle> TweakableSystem::TakeEdited() {
    std::vector<SD::GameObjectHandle> edited;
    edited.swap(edited_);
    return edited;
}

// Erasing a record frees its Variables and DeleteRecords, which is why Delete presses are not
// carried out inside the button's callback.
void TweakableSystem::HideObject(SD::GameObject* object) {
    if (!object) return;
    for (auto it = records_.begin(); it != records_.end();) {
        if (it->handle.get() != object) {
            ++it;
            continue;
        }
        tw::DeleteBar(it->bar);
        it = records_.erase(it);
    }
}

void TweakableSystem::OnDeleteComponentButton(void* clientData) {
    const auto* request = static_cast<const DeleteRecord*>(clientData);
    // Copied, so the request outlives the record (and its DeleteRecord) that the rebuild below
    // frees.
    request->system->pendingDeletes_.push_back(*request);
}

void TweakableSystem::DeletePendingComponents() {
    std::vector<DeleteRecord> pending;
    // Swapped first, so a request queued while this loop runs waits for the next update.
    pending.swap(pendingDeletes_);
    for (const DeleteRecord& request : pending) {
        SD::GameObject* object = request.object.get();
        if (!object) continue;
        const auto& components = object->GetComponents();
        // Pressed twice, or removed elsewhere since: nothing left to delete.
        if (std::find(components.begin(), components.end(), request.component) == components.end()) continue;
        // Hiding before removing means no bar callback can reach the removed component; re-showing
        // rebuilds the groups from what is left.
        HideObject(object);
        object->RemoveComponent(request.component);
        NoteEdited(request.object);
        ShowObject(object);
    }
}

}  // namespace QV
