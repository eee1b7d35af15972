#pragma once
// A component that the component manager updates every frame while it is registered; one that
// simulates (flies, follows) also steps on the simulation's fixed clock.
#include <cstddef>
#include <cstdint>

#include "engine/Component.h"
#include "engine/UpdateRun.h"

namespace SD {

class IUpdateComponent : public Component {
public:
    // Leaves the update list when destroyed while still in it.
    ~IUpdateComponent() override;

    // Appends this component to the component manager's update list, then VOnRegistered.
    void VRegister() override;
    // Unlinks it, then VOnUnregistered.
    void VUnregister() override;

    virtual void VUpdate(float dt) = 0;
    // Asked once as the component registers: whether it also takes the fixed steps. Those run
    // before the frame's VUpdate, zero or more of them a frame (core/FixedSteps.h).
    virtual bool VTakesFixedSteps() const { return false; }
    virtual void VFixedUpdate(float step) { (void)step; }
    virtual void VOnDevPauseEnter();
    virtual void VOnDevPauseExit();
    virtual void VOnRegistered();
    virtual void VOnUnregistered();
    // Put the owner back into the state last captured, and capture its current state; the
    // classes that move their owner use them around edits of the level.
    virtual void VRestoreStartState() {}
    virtual void VCaptureStartState() {}

    // Its class's run, set by the creator that made it; null for one made otherwise.
    UpdateRun GetUpdateRun() const { return updateRun_; }

private:
    friend class ComponentManager_;
    friend uint32_t& UpdateIndexOf(IUpdateComponent* const& component);
    template <class T>
    friend class ComponentCreator;

    // First, beside the owner's record (Component::GetOwnerState) that the update reads.
    UpdateRun updateRun_ = nullptr;
    // Where the component stands in the component manager's walks, while it is registered.
    uint32_t updateIndex_ = 0;
    uint32_t fixedIndex_ = 0;
};

// The run of class T, for components whose class is exactly T (its creator makes them). Each
// entry is read anew from the array, which a component's update may grow (moving it) or leave
// holes in: a hole ends the run, as does a component of another class.
template <class T>
std::size_t UpdateRunOf(const UpdateEntries& entries, std::size_t first, float dt) {
    std::size_t i = first;
    for (; i < entries.Size(); ++i) {
        IUpdateComponent* component = entries[i];
        if (!component || component->GetUpdateRun() != &UpdateRunOf<T>) break;
        static_cast<T*>(component)->T::VUpdate(dt);
    }
    return i;
}

}  // namespace SD
