#pragma once
// What tests read of the physics system's private state: its lists of bodies and colliders, the
// broad-phase tree and the contact table; and whether a point lies in the solid statics, asked
// the way the cameras ask (physics/StaticProbe.h).
#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "physics/Body.h"
#include "physics/Collider.h"
#include "physics/PhysicsSystem.h"
#include "physics/StaticProbe.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<Gedankenexperiment::Physics_System> {
    using System = Gedankenexperiment::Physics_System;

    static std::vector<Gedankenexperiment::Body*> Bodies(System& system) {
        return ListOf<Gedankenexperiment::Body>(system.bodies_);
    }
    static std::vector<Gedankenexperiment::Collider*> DynamicColliders(System& system) {
        return ListOf<Gedankenexperiment::Collider>(system.dynamic_);
    }
    static std::vector<Gedankenexperiment::Collider*> StaticColliders(System& system) {
        return ListOf<Gedankenexperiment::Collider>(system.static_);
    }
    static const Gedankenexperiment::AxisABoxTree& Tree(System& system) { return system.tree_; }
    static Gedankenexperiment::ContactTable& Contacts(System& system) { return system.contacts_; }
    // The count of substeps (and detection passes) run so far.
    static uint32_t Substeps(System& system) { return system.substep_; }

    // Whether the point is within `clearance` of the inside of a solid static collider.
    static bool InsideStatic(System& system, const SD::Vec3& point, float clearance) {
        for (Gedankenexperiment::Collider* c : system.SolidStaticsNear(point, point, clearance))
            if (Gedankenexperiment::PointInside(*c, point, clearance)) return true;
        return false;
    }

private:
    template <class T>
    static std::vector<T*> ListOf(SD::ComponentList& list) {
        std::vector<T*> out;
        for (SD::Component* c : list) out.push_back(static_cast<T*>(c));
        return out;
    }
};

namespace physicstest {
using PhysicsProbe = platform::TestProbe<Gedankenexperiment::Physics_System>;
}  // namespace physicstest
