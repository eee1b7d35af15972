#include "engine/Transformer.h"

#include <cstddef>

#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace SD {

namespace {
Transformer_* g_transformer = nullptr;
}  // namespace

Transformer_::Transformer_() { g_transformer = this; }

Transformer_::~Transformer_() {
    if (g_transformer == this) g_transformer = nullptr;
}

Transformer_* Transformer_::GetInstance() { return g_transformer; }

inline void Transformer_::RefreshLeafRoot(TransformState& s) {
    s.AdvancePosition();
    Transform::RefreshState<false>(s, nullptr);
}

void Transformer_::Update(float) {
    walk_.CloseHolesIfMany();
    // Nothing the pass calls registers or unregisters a transform, so the entries stay as they
    // are: read from where they start, not through the array after every record's stores, and
    // each one two records ahead, before the stores of the records before it. Read at the start
    // of its own record's refresh, after those stores, the pass took 1 to 1.4 ns a record more
    // over the same records in the same order; read one record ahead, 0.5 ns more at 100,000.
    const std::size_t count = walk_.Size();
    TransformState* const* const entries = walk_.Data();
    TransformState* next = count > 0 ? entries[0] : nullptr;
    TransformState* afterNext = count > 1 ? entries[1] : nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        TransformState* const state = next;
        next = afterNext;
        afterNext = i + 2 < count ? entries[i + 2] : nullptr;
        if (!state) continue;
        // Most records are leaf roots, refreshed here with one test of the role.
        if (state->role == TransformState::kRoleLeafRoot)
            RefreshLeafRoot(*state);
        else
            UpdateOtherRole(*state);
    }
}

void Transformer_::UpdateOtherRole(TransformState& s) {
    TransformState::FrameRole role = s.role;
    if (role == TransformState::kRoleUnknown) {
        // A transform below another object's is reached through its parent's pass.
        Transform& t = *s.transform;
        GameObject* owner = t.GetOwner();
        if (owner && owner->GetParent() && owner->GetParent()->GetComponent(t.GetID()))
            role = TransformState::kRoleChild;
        else if (!s.hasParent && (!owner || owner->GetChildren().Empty()))
            role = TransformState::kRoleLeafRoot;
        else
            role = TransformState::kRoleTreeRoot;
        // Only the own transform ID always finds the parent's transform; any other answer
        // may change with the parent's components and is asked again next frame.
        if (t.GetID() == CID_Transform) s.role = role;
    }
    if (role == TransformState::kRoleLeafRoot)
        RefreshLeafRoot(s);
    else if (role == TransformState::kRoleTreeRoot)
        s.transform->UpdateHierarchy();
}

void Transformer_::RegisterTransform(Transform* transform) {
    if (walk_.Contains(transform->state_)) return;
    walk_.Add(transform->state_);
}

void Transformer_::UnregisterTransform(Transform* transform) { walk_.Remove(transform->state_); }

uint32_t& Transformer_::WalkIndexOf(TransformState* const& state) { return state->walkIndex; }

}  // namespace SD
