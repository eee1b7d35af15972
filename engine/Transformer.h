#pragma once
// The system that brings every registered transform up to date once a frame, starting from
// the transforms whose object has no parent and going down the object tree.
#include <cstdint>

#include "core/System.h"
#include "engine/RegistrationArray.h"
#include "platform/TestProbe.h"

namespace SD {

class Transform;
struct TransformState;

class Transformer_ : public ISystem {
public:
    // The one transformer, published for the transforms' registration; cleared by the destructor.
    Transformer_();
    ~Transformer_() override;
    static Transformer_* GetInstance();

    const char* GetName() const override { return "Transformer"; }
    void Update(float dt) override;

    void RegisterTransform(Transform* transform);
    // Leaves alone a transform that is not registered.
    void UnregisterTransform(Transform* transform);

private:
    friend struct platform::TestProbe<Transformer_>;

    // The pass walks the registered transforms' records, one after another, and leaves the
    // objects alone; a record leads back to its transform where the pass needs it.
    static uint32_t& WalkIndexOf(TransformState* const& state);
    // The frame's position delta and refresh of a record without parents or children.
    static void RefreshLeafRoot(TransformState& s);
    // A record of any role but a known leaf root: its role worked out when unknown, then a
    // leaf root refreshed, a tree root's hierarchy walked and a child left to its parent's pass.
    static void UpdateOtherRole(TransformState& s);

    RegistrationArray<TransformState*, &WalkIndexOf> walk_;
};

}  // namespace SD
