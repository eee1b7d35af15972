/*
 * Listens for wind messages addressed to its object and leans the object's geometry with them.
 * Once the messages stop, it eases the lean away each frame. The registration made in VInitialize
 * is undone in the destructor through the saved index.
 */
#include "game/components/ShaderWind.h"

#include <cmath>

#include "core/MessageIds.h"
#include "core/MessageSystem.h"
#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "game/components/WindLogic.h"
#include "graphics/components/Geometry.h"

namespace QV {

ShaderWind::~ShaderWind() {
    if (!listening_) return;
    if (SD::Message_System* messages = SD::Message_System::GetInstance())
        messages->RemoveHandlersOf28(listenIndex_, this);
}

void ShaderWind::VSerialize(SD::IStream& stream, int) { stream.Serialize(temp_, "Temp", "Float"); }

void ShaderWind::VInitialize(bool) {
    SD::GameObject* owner = GetOwner();
    SD::Message_System* messages = SD::Message_System::GetInstance();
    if (!owner || !messages || listening_) return;
    // The index is kept so the destructor can remove the handler without going through the owner.
    listenIndex_ = owner->GetHandle().GetIndex();
    messages->RegisterObjectHandler(SD::MessageIds::WindMessage, listenIndex_, this, &ShaderWind::OnWind);
    listening_ = true;
}

void ShaderWind::OnWind(SD::IMessage* message) {
    auto* wind = static_cast<WindMessage*>(message);
    // The message names the object the wind touched; one for another object is not ours.
    if (!GetOwner() || wind->GetTarget() != GetOwner()->GetHandle() || !wind->GetWind()) return;
    calm_ = 0.0f;
    Lean(wind->GetWind()->GetDirection(), kStrengthScale * wind->GetWind()->GetStrength());
}

void ShaderWind::VUpdate(float dt) {
    calm_ += dt;
    if (calm_ <= kCalmAfter || strength_ == 0.0f) return;
    // The lean halves every kReturnHalfLife seconds whatever the frame rate. A lean of 50 drops
    // below kStillStrength after six halvings (0.6 s), then snaps to 0, which stops further
    // updates.
    const float eased = strength_ * std::exp2(-dt / kReturnHalfLife);
    Lean(direction_, std::fabs(eased) < kStillStrength ? 0.0f : eased);
}

void ShaderWind::Lean(const SD::Vec3& direction, float strength) {
    direction_ = direction;
    strength_ = strength;
    if (auto* geometry =
            GetOwner() ? static_cast<Aperture::Geometry*>(GetOwner()->GetComponent(SD::CID_Geometry)) : nullptr)
        geometry->SetWind(direction, strength);
}

}  // namespace QV
