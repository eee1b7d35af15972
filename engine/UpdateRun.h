#pragma once
// The component manager's frame walk and the runs it hands to one class at a time. A component
// made by its class's creator carries that class's run function (UpdateRunOf, in
// UpdateComponent.h); the walk calls it once for each run of such components that stand one after
// another, and the run updates each of them with a direct call to the class's own update, which
// the compiler can inline, instead of a virtual call a component. A component without one is
// updated through the virtual call.
#include <cstddef>
#include <cstdint>

#include "engine/RegistrationArray.h"

namespace SD {

class IUpdateComponent;

uint32_t& UpdateIndexOf(IUpdateComponent* const& component);
using UpdateEntries = RegistrationArray<IUpdateComponent*, &UpdateIndexOf>;

// Updates the run of components that starts at `first` (whose run function it is) and returns
// the index just past it.
using UpdateRun = std::size_t (*)(const UpdateEntries& entries, std::size_t first, float dt);

}  // namespace SD
