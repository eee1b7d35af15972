/*
 * Bobs its object up and down by moveExtent_ times sin(moveSpeed_ times the elapsed bob time),
 * starting from a state captured at initialization that restore brings back.
 */
#include "game/components/FloatingLogic.h"

#include <cmath>

#include "engine/IStream.h"
#include "game/world/WorldLogic.h"

namespace QV {

void FloatingLogic::VInitialize(bool) { VCaptureStartState(); }

void FloatingLogic::VCaptureStartState() { bob_.Capture(GetOwner()); }

void FloatingLogic::VRestoreStartState() { bob_.Restore(GetOwner()); }

void FloatingLogic::VSerialize(SD::IStream& stream, int version) {
    // Only version 1 data carries extent and speed; any other version leaves both unchanged.
    if (version != 1) return;
    stream.Serialize(moveExtent_, "Move Extent", "Float");
    stream.Serialize(moveSpeed_, "Move Speed", "Float");
}

void FloatingLogic::VUpdate(float dt) {
    if (!IsRunning() || !GetOwner()) return;
    bob_.Lift(GetOwner(), moveExtent_ * std::sin(moveSpeed_ * bob_.time));
    // Time advances after the lift, so the first frame lifts by sin(0), which is 0.
    bob_.time += dt;
}

void FloatingLogic::RegisterFunctions() {
    RTTI_GETTER(&FloatingLogic::GetMoveDelta);
    RTTI_SETTER(&FloatingLogic::SetMoveDelta);
    RTTI_GETTER(&FloatingLogic::GetMoveSpeed);
    RTTI_SETTER(&FloatingLogic::SetMoveSpeed);
}

}  // namespace QV
