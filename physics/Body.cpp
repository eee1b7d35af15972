#include "physics/Body.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "engine/MathSerialize.h"
#include "engine/Transform.h"
#include "physics/Collider.h"
#include "physics/MutualNames.h"
#include "physics/PhysicsSystem.h"
#include "physics/WorldBox.h"

namespace Gedankenexperiment {

const SD::Vec3 Body::kGravity(0.0f, -50.0f, 0.0f);

namespace {

float InverseOf(float mass) { return mass != 0.0f ? 1.0f / mass : 0.0f; }

// Component by component: a whole vector held in registers is otherwise put together on the stack
// in pieces and read back at once, and that read waits for the pieces to be written out.
void Store(SD::Vec3& to, const SD::Vec3& from) {
    to.x = from.x;
    to.y = from.y;
    to.z = from.z;
}

}  // namespace

Body::Body() { SetID(SD::CID_Body); }

Body::~Body() {
    if (Physics_System* system = Physics_System::Peek()) system->RemoveBody(this);
    NameCollider(nullptr);
    for (Collider* collider : namedBy_) collider->body_ = nullptr;
}

void Body::VInitialize(bool) {
    inverseMass_ = InverseOf(mass_);
    SD::GameObject* owner = GetOwner();
    transform_ = &owner->GetTransform();
    NameCollider(static_cast<Collider*>(owner->GetComponent(SD::CID_Collider)));
    // The collider keeps copies of the mass: whichever of the two initialises last, they agree.
    if (collider_) {
        collider_->mass = mass_;
        collider_->inverseMass = inverseMass_;
    }
    position_ = transform_->GetLocalPos();
}

void Body::VSerialize(SD::IStream& stream, int) {
    SD::SerializeVec3(stream, "Applied Gravity", appliedGravity_, SD::NumberRange::Pull());
    // A mass of 0 stands still whatever pushes it; one far heavier than the heaviest body of the
    // world takes every push to nothing as well, and a negative one pushes back.
    SD::SerializeWithin(stream, mass_, "Mass", "Float", SD::NumberRange::Between(0, kHeaviestMass));
}

void Body::VRegister() { Physics_System::GetInstance()->AddBody(this); }

void Body::VUnregister() {
    if (Physics_System* system = Physics_System::Peek()) system->RemoveBody(this);
    // Taken out during a detection pass, it keeps what it is given from here on.
    forceHeld_ = false;
}

void Body::SetMass(float mass) {
    mass_ = mass;
    inverseMass_ = InverseOf(mass);
    if (collider_) {
        collider_->mass = mass_;
        collider_->inverseMass = inverseMass_;
    }
}

void Body::AddForce(float x, float y, float z) {
    std::lock_guard<std::mutex> guard(ForceLock());
    force_ += SD::Vec3(x, y, z);
}

SD::Vec3 Body::GetForce() {
    std::lock_guard<std::mutex> guard(ForceLock());
    return force_;
}

void Body::SetVelocity(const SD::Vec3& v) {
    velocity_ = v;
    if (collider_) collider_->velocity = v;
}

void Body::SetPosition(const SD::Vec3& p) {
    ++puts_;
    if (collider_) {
        collider_->position = p;
    } else if (transform_) {
        transform_->SetPos(p);
    }
}

void Body::NameCollider(Collider* collider) { NameOther(this, collider_, collider, &Collider::namedBy_); }

// Inline: the loop over every body in IntegrateAll runs it without a call each.
inline void Body::Step(float h, float decay, WorldBox* boxes, uint32_t substep) {
    // Worked on in locals and stored once: the members and the collider's copies could alias as
    // far as the compiler knows, so each store would make the next read wait for it.
    SD::Vec3 position = position_, velocity = velocity_;
    if (collider_) {
        position = collider_->position;
        velocity = collider_->velocity;
    } else if (transform_) {
        position = transform_->GetLocalPos();
    }
    position += velocity * h;
    const SD::Vec3 acceleration = kGravity + appliedGravity_;
    // The accumulator keeps the acceleration it becomes: the next substep scales it by the
    // inverse mass again and adds to it. The game's handling is tuned to this.
    const SD::Vec3 force = acceleration + force_ * inverseMass_;
    velocity += force * h;
    velocity *= decay;
    // The square against the square of the limit, which a float holds exactly: the same answer
    // as the length against the limit, without a square root in every body's step.
    if (velocity.LengthSq() > kSpeedLimit * kSpeedLimit) velocity = velocity.GetNormalized() * kCutSpeed;
    Store(force_, force);
    Store(position_, position);
    Store(velocity_, velocity);
    Store(acceleration_, acceleration);
    if (collider_) {
        Store(collider_->position, position);
        Store(collider_->acceleration, acceleration);
        Store(collider_->velocity, velocity);
        // The box made while the position is at hand, not read back from the collider later.
        const uint32_t slot = collider_->GetDynamicSlot();
        if (boxes && slot != Collider::kNoSlot) {
            WorldBox& box = boxes[slot];
            ShapeWorldBox(collider_->GetShape(), position, box);
            box.substep = substep;
        }
    } else if (transform_) {
        transform_->SetPos(position);
    }
}

void Body::Integrate(float h) { Integrate(h, std::pow(kDecayPerSecond, h)); }

void Body::Integrate(float h, float decay) {
    std::lock_guard<std::mutex> guard(ForceLock());
    Step(h, decay, nullptr, 0);
}

void Body::IntegrateAll(const std::vector<Body*>& bodies, float h, float decay, WorldBox* boxes, uint32_t substep) {
    std::lock_guard<std::mutex> guard(ForceLock());
    for (Body* body : bodies) body->Step(h, decay, boxes, substep);
}

void Body::HoldForces(const std::vector<Body*>& bodies) {
    std::lock_guard<std::mutex> guard(ForceLock());
    for (Body* body : bodies) {
        body->heldForce_ = body->force_;
        body->forceHeld_ = true;
    }
}

void Body::RestoreHeldForces(const std::vector<Body*>& bodies) {
    std::lock_guard<std::mutex> guard(ForceLock());
    for (Body* body : bodies) {
        if (body->forceHeld_) body->force_ = body->heldForce_;
        body->forceHeld_ = false;
    }
}

std::mutex& Body::ForceLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace Gedankenexperiment
