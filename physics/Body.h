#pragma once
// The component that gives a game object mass, velocity and forces. The physics system
// integrates every registered Body once per substep; game logic and scripts add forces and read
// the motion back.
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/Vector.h"
#include "engine/Component.h"

namespace SD {
class Transform;
}

namespace Gedankenexperiment {

class Collider;
struct WorldBox;

class Body : public SD::Component {
public:
    static constexpr int kDataVersion = 4;
    // The world's gravity.
    static const SD::Vec3 kGravity;
    // Above this speed a velocity is cut down to kCutSpeed in the same direction.
    static constexpr float kSpeedLimit = 4000.0f;
    static constexpr float kCutSpeed = 200.0f;
    // Velocities fall to this fraction per second of simulated time.
    static constexpr float kDecayPerSecond = 0.1f;
    // The heaviest a body may be made, from its data or a script.
    static constexpr double kHeaviestMass = 1.0e7;

    Body();
    ~Body() override;

    SD::ComponentID VGetID() const override { return SD::CID_Body; }
    int VGetVersion() const override { return kDataVersion; }
    void VInitialize(bool fromScript) override;
    void VSerialize(SD::IStream& stream, int version) override;
    void VRegister() override;
    void VUnregister() override;

    // A mass of 0 makes the body immovable by forces and contacts (inverse mass 0); the
    // collider takes both values too.
    void SetMass(float mass);
    void AddForce(float x, float y, float z);
    // Also the collider's copy, which the next integration starts from.
    void SetVelocity(const SD::Vec3& v);
    // Moves the collider when there is one, else the transform; counted as a put.
    void SetPosition(const SD::Vec3& p);
    // How often the body was put somewhere (SetPosition) rather than moved by the steps: whoever
    // follows it tells a put from a fast flight by the count.
    uint32_t GetPutCount() const { return puts_; }
    const SD::Vec3& GetAppliedGravity() const { return appliedGravity_; }
    void SetAppliedGravity(const SD::Vec3& g) { appliedGravity_ = g; }

    // One substep of length h; `decay` is kDecayPerSecond to the power h, which a caller that
    // integrates many bodies computes once.
    void Integrate(float h);
    void Integrate(float h, float decay);
    // Integrates each body of the list, the forces' lock taken once for them all, and makes the
    // world box of each listed dynamic collider, in `boxes` at its slot, marked with `substep`.
    static void IntegrateAll(const std::vector<Body*>& bodies, float h, float decay, WorldBox* boxes, uint32_t substep);
    // Notes each body's force, and puts back the noted force of each that still has one: what
    // is added between the two is dropped, on the bodies of the list and no others.
    static void HoldForces(const std::vector<Body*>& bodies);
    static void RestoreHeldForces(const std::vector<Body*>& bodies);

    float GetMass() const { return mass_; }
    float GetInverseMass() const { return inverseMass_; }
    const SD::Vec3& GetPosition() const { return position_; }
    const SD::Vec3& GetVelocity() const { return velocity_; }
    const SD::Vec3& GetAcceleration() const { return acceleration_; }
    SD::Vec3 GetForce();
    Collider* GetCollider() const { return collider_; }
    // Makes the collider (or none) the one this body moves. The collider notes the body, so that
    // whichever of the two goes first, the other forgets it: an object may hold a second Body
    // or Collider, and each names the first of the other kind.
    void NameCollider(Collider* collider);

private:
    friend class Collider;

    SD::Transform* transform_ = nullptr;
    Collider* collider_ = nullptr;
    float mass_ = 0.0f;
    float inverseMass_ = 0.0f;
    SD::Vec3 position_;
    SD::Vec3 velocity_;
    SD::Vec3 acceleration_;
    SD::Vec3 force_;
    SD::Vec3 appliedGravity_;
    SD::Vec3 heldForce_;
    uint32_t puts_ = 0;
    bool forceHeld_ = false;
    std::vector<Collider*> namedBy_;  // the colliders whose Body this is, kept apart from the motion

    // Guards every body's force_ alone, which game code adds to (AddForce) while the physics
    // system integrates it; the other fields are touched only by the physics system's update.
    // One lock for all: the system takes it once a substep instead of once a body.
    static std::mutex& ForceLock();
    // One substep with the forces' lock held; the collider's box made as IntegrateAll tells.
    void Step(float h, float decay, WorldBox* boxes, uint32_t substep);
};

}  // namespace Gedankenexperiment
