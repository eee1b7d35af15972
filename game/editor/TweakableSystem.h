#pragma once
// Shows a game object's reflected properties on a tweak bar of its own: one group per
// component, one variable per getter (writable when its setter follows it), and a "Delete"
// button for every component but the transform. Values pass only through the components'
// bound getters and setters; what a bar writes is noted as a change of its object by hand
// (TakeEdited), which the level editor saves. Bars of objects that have died go at the next update.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "core/NumberRule.h"
#include "core/RTTI.h"
#include "core/System.h"
#include "engine/GameObjectHandle.h"
#include "platform/TestProbe.h"

namespace platform::tweak {
class Bar;
}

namespace SD {
class Component;
class GameObject;
struct WindowsMessage;
}  // namespace SD

namespace QV {

class TweakableSystem : public SD::ISystem {
public:
    // Becomes the one instance and defines the "Vec3" struct type, which from then on is the
    // type id of SD::Vec3 values.
    TweakableSystem();
    ~TweakableSystem() override;
    TweakableSystem(const TweakableSystem&) = delete;
    TweakableSystem& operator=(const TweakableSystem&) = delete;
    static TweakableSystem* GetInstance();

    const char* GetName() const override { return "TweakableSystem"; }
    // Hands the tweak bars the copy function for C strings.
    void Initialize() override;
    void Shutdown() override;
    // Carries out the component deletions asked for by "Delete" buttons, then removes the bars
    // of objects that no longer exist.
    void Update(float dt) override;

    // Builds a bar for the object (nothing for null, or when a bar of that name is open).
    void ShowObject(SD::GameObject* object);
    // Removes every bar of the object.
    void HideObject(SD::GameObject* object);
    bool IsShown(const SD::GameObject* object) const;
    uint32_t GetVec3Type() const { return vec3Type_; }

    // The tweak bars' copy function: (re)allocates *destination with malloc to hold source.
    static void CopyCDString(char** destination, const char* source);
    // Offers a window message to the bars: their result is stored in the message's `handled`
    // and announced with a TweakBarMessage, so a listener (the editor's spherical camera)
    // knows whether a click was theirs. The window does not call it: the bars take the mouse
    // through their own window layer (platform/sdl/TweakBarWindow).
    static void ForwardToTweakBars(SD::WindowsMessage* message);

    // What the last value typed into a bar became when it could not be taken as typed (a place
    // beyond the world's bound, not a number): one line for the screen, handed out once.
    std::string TakeNotice();
    // The objects a bar wrote a value into, or deleted a component of, since this was last asked:
    // the designer's changes, as against what the world's logic does to them. Handed out once.
    std::vector<SD::GameObjectHandle> TakeEdited();
    // A bar's setter wrote into the object (called by the bars' setters).
    void NoteEdited(const SD::GameObjectHandle& object) { edited_.push_back(object); }

    // The client data of one variable: the component and its bound accessors.
    struct Variable {
        MFCore::Any component;
        IRTTIUser::FunctionEntry getter;
        IRTTIUser::FunctionEntry setter;  // no function for a read-only variable
        // The bar reads a value every time it draws: a getter that fails is told once.
        bool failureTold = false;
        // A number field whose value is checked as it is typed, as a level file's would be when
        // read: the field's name, the object's label, the range, and how many of the shown unit
        // make one of the accessor's (degrees for radians). Unruled fields pass as typed.
        bool ruled = false;
        std::string field;
        std::string object;
        SD::NumberRange range;
        double shownPerUnit = 1.0;
        TweakableSystem* system = nullptr;
        SD::GameObjectHandle owner;  // the object whose bar shows the variable
    };

private:
    friend struct platform::TestProbe<TweakableSystem>;

    struct DeleteRecord {
        TweakableSystem* system;
        SD::GameObjectHandle object;
        SD::Component* component;
    };
    struct TweakBarRecord {
        SD::GameObjectHandle handle;
        platform::tweak::Bar* bar = nullptr;
        std::vector<SD::Component*> components;
        std::vector<std::unique_ptr<DeleteRecord>> deletes;
        std::vector<std::unique_ptr<Variable>> variables;
    };

    static void OnDeleteComponentButton(void* clientData);
    // The bar's setter of a ruled number field (see Variable).
    static void SetRuledValue(const void* value, void* client);
    void DeletePendingComponents();
    void AddComponentVariables(TweakBarRecord& record, SD::Component* component, const std::string& prefix);
    void AddVariable(TweakBarRecord& record, SD::Component* component, const std::string& prefix,
                     const IRTTIUser::FunctionEntry& getter, const IRTTIUser::FunctionEntry* setter);

    std::list<TweakBarRecord> records_;
    uint32_t vec3Type_ = 0;
    // (object, component) pairs whose "Delete" button was pressed, carried out at the next
    // update so that no bar is freed while its own button runs.
    std::vector<DeleteRecord> pendingDeletes_;
    std::string notice_;
    std::vector<SD::GameObjectHandle> edited_;
};

}  // namespace QV
