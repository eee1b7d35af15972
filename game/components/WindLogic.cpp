/*
 * Implements wind objects and the trigger that spawns a gust. WindLogic attaches to its owner's
 * collider and turns its data direction by the owner's orientation. It creates one stream object
 * per slot in streams_ and destroys them again in its destructor. Once Expire reports true it
 * destroys its owner, and each frame it feeds strength over power to the audio wind level.
 * WindTubeLogic reshapes its collider into a cylinder between two data points. WindTrigger adds a
 * guarded callback to the object's Trigger; when fired it spawns a gust at the player, and once
 * that gust object is gone it re-arms the trigger.
 */
#include "game/components/WindLogic.h"

#include <algorithm>
#include <cmath>

#include "core/Delegate.h"
#include "core/Logger.h"
#include "core/MessageSystem.h"
#include "engine/DataFileScope.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "engine/MathSerialize.h"
#include "engine/PlayStateQuery.h"
#include "engine/Transform.h"
#include "game/components/Trigger.h"
#include "game/world/AudioLogic.h"
#include "game/world/WorldLogic.h"
#include "physics/Collider.h"
#include "physics/PhysicsSystem.h"
#include "physics/Shapes.h"

namespace QV {
namespace {

constexpr const char* kStreamBlueprint = "ObjectTemplates/WindStream";
constexpr const char* kGustBlueprint = "ObjectTemplates/WindSphere";

Gedankenexperiment::Collider* ColliderOf(SD::GameObject* object) {
    return object ? static_cast<Gedankenexperiment::Collider*>(object->GetComponent(SD::CID_Collider)) : nullptr;
}

}  // namespace

WindLogic::~WindLogic() {
    SD::Factory_* factory = SD::Factory_::GetInstance();
    for (const SD::GameObjectHandle& stream : streams_) {
        if (SD::GameObject* object = stream.get(); object && factory) factory->DestroyGameObject(object);
    }
}

void WindLogic::VInitialize(bool) {
    SD::GameObject* owner = GetOwner();
    if (!owner) return;
    Attach(ColliderOf(owner));
    // The data direction is in the owner's frame and is rotated by its orientation here, before
    // any stream is placed.
    direction_ = owner->GetTransform().GetOrient() * direction_;
    SD::Factory_* factory = SD::Factory_::GetInstance();
    if (!factory) return;
    const SD::Vec3 at = owner->GetTransform().GetLocalPos();
    for (SD::GameObjectHandle& slot : streams_) {
        SD::GameObject* stream = factory->CreateObject(kStreamBlueprint, nullptr);
        if (!stream) continue;
        SD::Transform& transform = stream->GetTransform();
        // Each stream sits left of the owner by its own X scale: an owner at x = 10 with a stream
        // scale.x of 3 puts the stream at x = 7.
        transform.SetPos(SD::Vec3(at.x - transform.GetScale().x, at.y, at.z));
        // The handle is stored before Initialize; the destructor destroys only streams whose
        // handles still resolve.
        slot = stream->GetHandle();
        stream->Initialize(false);
    }
}

void WindLogic::VUpdate(float dt) {
    if (Expire(dt)) {
        if (SD::Factory_* factory = SD::Factory_::GetInstance()) factory->DestroyGameObject(GetOwner());
    }
    // A wind of no power blows no level rather than dividing by zero.
    AudioLogic_::GetInstance().SetWindLevel(power_ != 0.0f ? GetStrength() / power_ : 0.0f);
}

void WindTubeLogic::VSerialize(SD::IStream& stream, int) {
    SerializeWind(stream);
    SD::SerializeVec3(stream, "Point1", point1_, SD::NumberRange::Offset());
    SD::SerializeVec3(stream, "Point2", point2_, SD::NumberRange::Offset());
}

const SD::Vec3& WindTubeLogic::GetDirection() const {
    const SD::Vec3 span = point2_ - point1_;
    const float length = span.Length();
    // For points (0,0,0) and (0,3,4) the length is 5, so along_ is (0,0.6,0.8); points that
    // coincide give a zero vector. The result is cached in along_ so it can be returned by
    // reference.
    along_ = length > 0.0f ? span * (1.0f / length) : SD::Vec3();
    return along_;
}

void WindTubeLogic::VInitialize(bool) {
    // A tube starts blowing with the power its data gives; SetPower may change it later.
    strength_ = power_;
    Gedankenexperiment::Collider* collider = ColliderOf(GetOwner());
    if (!collider) {
        SD_WARNING(Debug::kLogError, "Wind tube of object %s has no collider; it blows nothing",
                   SD::OwnerName(*this).c_str());
        return;
    }
    // The tube is as wide as the collider its data gives it: a sphere's radius, or the radius of
    // the tube it already is (initialised again, or saved as one).
    const Gedankenexperiment::Shape* shape = collider->GetShape();
    // kShapeTypeCount stands for a missing shape and falls into the warning branch.
    const auto type = shape ? shape->GetType() : Gedankenexperiment::kShapeTypeCount;
    if (type == Gedankenexperiment::kShapeSphere) {
        radius_ = static_cast<const Gedankenexperiment::Sphere*>(shape)->radius;
    } else if (type == Gedankenexperiment::kShapeCylinder) {
        radius_ = static_cast<const Gedankenexperiment::Cylinder*>(shape)->radius;
    } else {
        // radius_ keeps whatever value it already held.
        SD_WARNING(Debug::kLogData,
                   "Wind tube of object %s: its collider is no sphere to take the tube's radius from; the tube "
                   "blows only along its axis",
                   SD::OwnerName(*this).c_str());
    }
    auto tube = std::make_unique<Gedankenexperiment::Cylinder>();
    tube->point1 = point1_;
    tube->point2 = point2_;
    tube->radius = radius_;
    // The collider's shape is replaced, so a later VInitialize finds the cylinder and reuses its
    // radius.
    collider->SetShape(std::move(tube));
    Attach(collider);
}

void WindTubeLogic::VUpdate(float dt) {
    if (!Expire(dt)) return;
    if (SD::Factory_* factory = SD::Factory_::GetInstance()) factory->DestroyGameObject(GetOwner());
}

WindLogic* SpawnGust(const SD::Vec3& position, const SD::Vec3& direction, float radius) {
    SD::Factory_* factory = SD::Factory_::GetInstance();
    SD::GameObject* sphere = factory ? factory->CreateObject(kGustBlueprint, nullptr) : nullptr;
    if (!sphere) return nullptr;
    sphere->GetTransform().SetPos(position);
    sphere->Initialize(false);
    if (Gedankenexperiment::Collider* collider = ColliderOf(sphere)) {
        // Setting both positions to the spawn point means the collider starts with no displacement
        // between them.
        collider->position = collider->previousPosition = position;
        collider->SetRadius(radius);
        // A sphere without a body is static: the broad phase, built with the level, learns of it
        // only when rebuilt.
        if (!collider->IsDynamic()) Gedankenexperiment::Physics_System::GetInstance()->BuildTree();
    }
    auto* wind = static_cast<WindLogic*>(sphere->GetComponent(SD::CID_WindLogic));
    // This is null when the created object has no WindLogic, and callers check for it.
    if (wind) wind->SetDirection(direction);
    return wind;
}

void WindTrigger::VInitialize(bool) {
    auto* trigger = GetOwner() ? static_cast<Trigger*>(GetOwner()->GetComponent(SD::CID_Trigger)) : nullptr;
    // The lifetime token drops this callback from the trigger once this component is gone.
    if (trigger)
        trigger->AddCallback(new MFCore::Delegate_0Parameters<void, WindTrigger>(this, &WindTrigger::OnTriggered),
                             lifetime_.Token());
}

void WindTrigger::VSerialize(SD::IStream& stream, int) {
    int saveMe = 0;
    stream.Serialize(saveMe, "Save Me", "Integer");
}

void WindTrigger::OnTriggered() {
    SD::GameObject* player = FindPlayer();
    if (!player) return;
    SD::Transform& transform = player->GetTransform();
    WindLogic* wind = SpawnGust(transform.GetLocalPos(), transform.GetDir(), kGustRadius);
    // If spawning fails, windAlive_ stays false and the trigger stays fired.
    if (!wind) return;
    wind->SetPower(kGustPower);
    wind->SetDuration(kGustSeconds);
    windObject_ = wind->GetOwner()->GetHandle();
    AudioLogic_::PostEvent("Play_Flower", nullptr);
    windAlive_ = true;
}

void WindTrigger::VUpdate(float) {
    // The trigger waits until the gust's handle no longer resolves, meaning it has been destroyed,
    // and then re-arms once.
    if (!windAlive_ || windObject_.get()) return;
    windAlive_ = false;
    if (auto* trigger = GetOwner() ? static_cast<Trigger*>(GetOwner()->GetComponent(SD::CID_Trigger)) : nullptr)
        trigger->SetFired(false);
}

}  // namespace QV
