#pragma once
// What tests read of a transform's record (its motion records, change count and invalid flag)
// and of the transformer's pass over the registered transforms.
#include <cstddef>
#include <vector>

#include "engine/Transform.h"
#include "engine/TransformState.h"
#include "engine/Transformer.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<SD::Transform> {
    static const SD::TransformState& State(const SD::Transform& transform) { return *transform.state_; }
};

template <>
struct platform::TestProbe<SD::Transformer_> {
    // The registered transforms in the order of the pass, its holes left out.
    static std::vector<const SD::Transform*> Registered(const SD::Transformer_& transformer) {
        std::vector<const SD::Transform*> registered;
        for (std::size_t i = 0; i < transformer.walk_.Size(); ++i)
            if (const SD::TransformState* state = transformer.walk_[i]) registered.push_back(state->transform);
        return registered;
    }
    // The pass's entries, its holes included.
    static std::size_t Entries(const SD::Transformer_& transformer) { return transformer.walk_.Size(); }
};

namespace enginetest {

// The transform's record: its motion records, change count and invalid flag.
inline const SD::TransformState& RecordOf(const SD::Transform& transform) {
    return platform::TestProbe<SD::Transform>::State(transform);
}

// The world matrix the transform's last refresh replaced: the slot the current one is not in.
inline const SD::Mtx44& PreviousWorldOf(const SD::Transform& transform) {
    const SD::TransformState& record = RecordOf(transform);
    return record.worlds[record.worldSlot ^ 1];
}

}  // namespace enginetest
