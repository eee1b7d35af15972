/*
 * Implements the collider component: it pairs with the owner's Body and copies its mass, reads its
 * shape and restitution from data, joins the physics system only when it has a shape, and passes
 * contacts to a script callback. Body and collider name each other, and each destructor clears the
 * other's pointer, so either may be destroyed first.
 */
#include "physics/Collider.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/Logger.h"
#include "engine/DataFileScope.h"
#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "engine/MathSerialize.h"
#include "engine/Transform.h"
#include "physics/Body.h"
#include "physics/MutualNames.h"
#include "physics/PhysicsSystem.h"

namespace Gedankenexperiment {
Collider::Collider() { SetID(SD::CID_Collider); }

Collider::~Collider() {
    if (Physics_System* system = Physics_System::Peek()) system->RemoveCollider(this);
    NameBody(nullptr);
    // Each body that named this collider forgets it.
    for (Body* body : namedBy_) body->collider_ = nullptr;
}

void Collider::VInitialize(bool) {
    SD::GameObject* owner = GetOwner();
    NameBody(static_cast<Body*>(owner->GetComponent(SD::CID_Body)));
    // Without a body both masses are 0, which makes the collider immovable. Body::VInitialize
    // copies them too, so the order of initialisation does not matter.
    mass = body_ ? body_->GetMass() : 0.0f;
    inverseMass = body_ ? body_->GetInverseMass() : 0.0f;
    SD::Transform& transform = owner->GetTransform();
    position = previousPosition = transform.GetLocalPos();
    acceleration = velocity = SD::Vec3();
    if (shape_ && shape_->GetType() == kShapeHeightMap) {
        auto& map = static_cast<HeightMap&>(*shape_);
        const SD::Vec3& scale = transform.GetScale();
        map.sizeX = scale.x;
        // A height map is sized by the scale, with y taken at a tenth: a y scale of 20 gives
        // heightScale 2.
        map.heightScale = scale.y * 0.1f;
        map.sizeZ = scale.z;
    }
}

void Collider::VSerialize(SD::IStream& stream, int version) {
    const bool reading = stream.GetDirection() == SD::IStream::kRead;
    // Only version 3 has the offset, versions 2 and 3 the ghost flag, and versions 1 to 3 the
    // shape. Other versions hold restitution alone.
    if (version == 3) SD::SerializeVec3(stream, "Position Offset", positionOffset, SD::NumberRange::Offset());
    if (version == 2 || version == 3) stream.Serialize(ghost, "Ghost Collision", "Boolean");
    if (version >= 1 && version <= 3) {
        std::string text;
        if (!reading) {
            const char* known = shape_ ? ShapeTypeText(shape_->GetType()) : nullptr;
            text = known ? known : "ERROR KITTY!";
        }
        stream.Serialize(text, "Shape Type", "String");
        // Empty text keeps the current shape. A known type equal to the current one keeps that
        // object, and its fields are then read over it; a different type gets a fresh shape first.
        if (reading && !text.empty()) {
            ShapeType type;
            if (!ShapeTypeFromText(text, &type)) {
                SD_WARNING(Debug::kLogError,
                           "Collider of %s: \"Shape Type\" is an unknown shape type \"%s\"; none is used: it has "
                           "no shape",
                           SD::DescribeOwner(*this).c_str(), text.c_str());
                SetShape(nullptr);
            } else if (!shape_ || shape_->GetType() != type) {
                SetShape(CreateShape(type));
            }
        }
        if (shape_) shape_->SerializeFields(stream);
    }
    // A bounce keeps at most all of the speed it meets: beyond 1 every contact adds speed.
    SD::SerializeWithin(stream, restitution, "Restitution", "Float", SD::NumberRange::Fraction());
}

void Collider::VRegister() {
    if (!shape_) {
        SD_WARNING(Debug::kLogError, "Collider of object %s has no shape; it takes no part in collisions",
                   SD::OwnerName(*this).c_str());
        return;
    }
    Physics_System::GetInstance()->AddCollider(this);
}

void Collider::VUnregister() {
    if (Physics_System* system = Physics_System::Peek()) system->RemoveCollider(this);
}

void Collider::RegisterFunctions() {
    RTTI_GETTER(&Collider::GetRadius);
    RTTI_SETTER(&Collider::SetRadius);
}

IRTTIUser::ClassInfo Collider::GetBoundClassInfo() {
    ClassInfo info = BindClassInfo(this);
    // Radius accessors stay bound for spheres only; for other shapes they would return 0 and do
    // nothing.
    if (shape_ && shape_->GetType() == kShapeSphere) return info;
    auto& functions = info.functions;
    functions.erase(
        std::remove_if(functions.begin(), functions.end(),
                       [](const FunctionEntry& e) { return e.name == "GetRadius" || e.name == "SetRadius"; }),
        functions.end());
    return info;
}

float Collider::GetRadius() const {
    return shape_ && shape_->GetType() == kShapeSphere ? static_cast<const Sphere&>(*shape_).radius : 0.0f;
}

void Collider::SetRadius(float radius) {
    if (shape_ && shape_->GetType() == kShapeSphere) static_cast<Sphere&>(*shape_).radius = radius;
}

void Collider::SetCallback(MFCore::BoundFunction* callback) {
    noCallback_ = false;
    // reset takes ownership and deletes any previous callback; setting one turns notification back
    // on.
    callback_.reset(callback);
}

void Collider::NotifyContact(Collider* other) {
    if (noCallback_ || !callback_) return;
    std::vector<MFCore::Any> args{MFCore::Any(other)};
    callback_->Invoke(args);
}

void Collider::SyncFromTransform() {
    // Colliders moved by a body take their position from integration. A body-less one copies the
    // transform into both positions, so the two agree.
    if (body_ || !GetOwner()) return;
    position = previousPosition = GetOwner()->GetTransform().GetLocalPos();
}

void Collider::SetShape(std::unique_ptr<Shape> shape) {
    shape_ = std::move(shape);
    // The shape is told its collider; a null shape leaves the collider shapeless.
    if (shape_) shape_->SetCollider(this);
}

void Collider::NameBody(Body* body) { NameOther(this, body_, body, &Body::namedBy_); }

SD::Transform* Collider::GetTransform() const { return GetOwner() ? &GetOwner()->GetTransform() : nullptr; }

SD::Vec3 Collider::GetScale() const {
    // The scale is unit when there is no owner.
    return GetOwner() ? GetOwner()->GetTransform().GetScale() : SD::Vec3(1.0f, 1.0f, 1.0f);
}

}  // namespace Gedankenexperiment
