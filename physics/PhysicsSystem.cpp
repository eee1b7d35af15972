#include "physics/PhysicsSystem.h"

#include <algorithm>
#include <cmath>

#include "core/Singleton.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "physics/Body.h"
#include "physics/Collider.h"
#include "physics/PairTests.h"
#include "physics/StaticProbe.h"

namespace Gedankenexperiment {
namespace {

using Instance = SD::Singleton<Physics_System>;

template <class T>
std::vector<T*> ListOf(SD::ComponentList& list) {
    std::vector<T*> out;
    out.reserve(list.Size());
    for (SD::Component* c : list) out.push_back(static_cast<T*>(c));
    return out;
}

// The list as an array, remade only when the list changed.
template <class T>
const std::vector<T*>& ArrayOf(SD::ComponentList& list, std::vector<T*>& array, bool& changed) {
    if (changed) {
        array = ListOf<T>(list);
        changed = false;
    }
    return array;
}

// A collider whose shape was taken away after it was registered takes part in nothing, and a
// pair whose filters refuse each other is not tested.
void Test(Collider& first, Collider& second, ContactTable& contacts) {
    Shape* a = first.GetShape();
    Shape* b = second.GetShape();
    if (a && b && Meet(first.filter, second.filter))
        GetPairTest(a->GetType(), b->GetType())(*a, first.position, *b, second.position, contacts);
}

}  // namespace

Physics_System* Physics_System::GetInstance() { return Instance::Get(); }
Physics_System* Physics_System::Peek() { return Instance::Peek(); }
void Physics_System::DestroyInstance() { Instance::Destroy(); }

Physics_System::~Physics_System() {
    for (SD::ComponentList* list : {&dynamic_, &static_})
        for (SD::Component* c : *list) {
            static_cast<Collider*>(c)->listed_ = Collider::Listed::kNone;
            static_cast<Collider*>(c)->slot_ = Collider::kNoSlot;
        }
}

void Physics_System::AddBody(Body* body) {
    if (body->listLink_.IsLinked()) return;
    bodies_.PushBack(body);
    bodiesChanged_ = true;
}

void Physics_System::RemoveBody(Body* body) {
    if (!body->listLink_.IsLinked()) return;
    bodies_.Remove(body);
    bodiesChanged_ = true;
}

void Physics_System::AddCollider(Collider* collider) {
    if (collider->listed_ != Collider::Listed::kNone) return;
    const bool dynamic = collider->IsDynamic();
    (dynamic ? dynamic_ : static_).PushBack(collider);
    collider->listed_ = dynamic ? Collider::Listed::kDynamic : Collider::Listed::kStatic;
    dynamicChanged_ = dynamicChanged_ || dynamic;
}

void Physics_System::RemoveCollider(Collider* collider) {
    if (collider->listed_ == Collider::Listed::kNone) return;
    const bool wasStatic = collider->listed_ == Collider::Listed::kStatic;
    (wasStatic ? static_ : dynamic_).Remove(collider);
    collider->listed_ = Collider::Listed::kNone;
    collider->slot_ = Collider::kNoSlot;
    collider->metIn_ = 0;
    dynamicChanged_ = dynamicChanged_ || !wasStatic;
    contacts_.Forget(collider);
    // The tree must not hand out a collider that is gone; an empty level needs no tree.
    if (wasStatic) {
        if (static_.Empty())
            tree_.Clear();
        else
            tree_.Remove(collider);
    }
}

void Physics_System::Step(float time) {
    const float half = time * 0.5f;
    float remaining = time;
    while (remaining > kShortestStep) {
        const float h = half < remaining ? half : remaining;
        // A remainder too short for a step of its own is dropped with it.
        if (!(h > 0.0f)) break;
        Substep(h);
        remaining -= h;
    }
}

void Physics_System::Substep(float h) {
    NextSubstep();
    contacts_.Reset();
    Integrate(h);
    Detect();
    CorrectPositions();
    ResolveVelocities(h);
    Notify();
    WriteBack();
}

bool Physics_System::CheckCollisionsNow() {
    // A pass that moves nothing pushes nothing: the pushes of the pair tests and of the callbacks
    // would wait in the bodies for the next step, one a pass, and a caller that runs a pass every
    // frame while the game stands still (the level editor) would have them all spent at once when
    // the game goes on.
    Body::HoldForces(BodyArray());
    NextSubstep();
    contacts_.Reset();
    Detect();
    const bool found = contacts_.Count() > 0;
    Notify();
    // The callbacks may have changed the list: a body added since keeps what it was given.
    Body::RestoreHeldForces(BodyArray());
    return found;
}

void Physics_System::BuildTree() { tree_.Build(ListOf<Collider>(static_)); }

const std::vector<Collider*>& Physics_System::SolidStaticsNear(const SD::Vec3& a, const SD::Vec3& b, float reach) {
    near_.clear();
    found_.clear();
    if (tree_.GetRoot()) {
        const SD::Vec3 lo(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
        const SD::Vec3 hi(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
        const SD::Vec3 grow(reach, reach, reach);
        tree_.QueryBox((lo + hi) * 0.5f, (hi - lo) * 0.5f + grow, found_);
        for (const std::vector<Collider*>* colliders : found_)
            for (Collider* c : *colliders)
                if (IsSolidStatic(*c) && std::find(near_.begin(), near_.end(), c) == near_.end()) near_.push_back(c);
    } else {
        for (SD::Component* c : static_)
            if (IsSolidStatic(*static_cast<Collider*>(c))) near_.push_back(static_cast<Collider*>(c));
    }
    return near_;
}

SD::Vec3 Physics_System::ClearView(const SD::Vec3& from, const SD::Vec3& wanted, float clearance) {
    // A push out of one collider may lead into another: a few rounds settle a corner between two.
    constexpr int kRounds = 3;
    SD::Vec3 place = wanted;
    for (int round = 0; round < kRounds; ++round) {
        bool pushed = false;
        for (Collider* c : SolidStaticsNear(place, place, clearance)) {
            const SD::Vec3 out = PushOutside(*c, place, clearance, from);
            pushed = pushed || !(out == place);
            place = out;
        }
        if (!pushed) break;
    }
    return from + (place - from) * ClearWay(from, place, clearance);
}

float Physics_System::ClearWay(const SD::Vec3& from, const SD::Vec3& to, float clearance) {
    return ClearPartAmong(SolidStaticsNear(from, to, clearance), from, to, clearance);
}

const std::vector<Body*>& Physics_System::BodyArray() { return ArrayOf(bodies_, bodyArray_, bodiesChanged_); }

const std::vector<Collider*>& Physics_System::DynamicArray() {
    if (dynamicChanged_) {
        ArrayOf(dynamic_, dynamicArray_, dynamicChanged_);
        for (uint32_t i = 0; i < dynamicArray_.size(); ++i) dynamicArray_[i]->slot_ = i;
        boxes_.resize(dynamicArray_.size());
    }
    return dynamicArray_;
}

void Physics_System::NextSubstep() {
    // No box is marked 0 but one not made yet.
    if (++substep_ == 0) ++substep_;
}

void Physics_System::Integrate(float h) {
    DynamicArray();  // the colliders' slots and their boxes
    const float decay = std::pow(Body::kDecayPerSecond, h);
    Body::IntegrateAll(BodyArray(), h, decay, boxes_.data(), substep_);
}

void Physics_System::Detect() {
    const std::vector<Collider*>& dynamic = DynamicArray();
    for (uint32_t i = 0; i < dynamic.size(); ++i) {
        WorldBox& box = boxes_[i];
        if (box.substep == substep_) continue;
        DynamicWorldBox(*dynamic[i], box);
        box.substep = substep_;
    }
    for (const auto& [i, j] : pairs_.Find(boxes_)) Test(*dynamic[i], *dynamic[j], contacts_);
    if (!tree_.GetRoot()) return;
    for (Collider* a : dynamic) {
        found_.clear();
        tree_.Query(*a, found_);
        // A static that several of the leaves hold is met once: each contact pushes, and one met
        // twice pushed twice as hard where a split runs through it.
        const uint32_t pass = found_.size() > 1 ? NextPass() : 0;
        for (const std::vector<Collider*>* colliders : found_)
            for (Collider* b : *colliders) {
                if (pass) {
                    if (b->metIn_ == pass) continue;
                    b->metIn_ = pass;
                }
                Test(*a, *b, contacts_);
            }
    }
}

uint32_t Physics_System::NextPass() {
    if (++pass_ == 0) {
        for (SD::Component* c : static_) static_cast<Collider*>(c)->metIn_ = 0;
        pass_ = 1;
    }
    return pass_;
}

void Physics_System::CorrectPositions() {
    for (uint32_t i = 0; i < contacts_.Count(); ++i) {
        Contact& c = contacts_[i];
        if (!c.first || c.first->ghost || c.second->ghost) continue;
        Collider& a = *c.first;
        Collider& b = *c.second;
        if (!b.GetBody()) {
            a.position += c.normal * c.depth;
        } else if (!a.GetBody()) {
            b.position -= c.normal * c.depth;
        } else {
            const float total = a.inverseMass + b.inverseMass;
            // Two bodies that nothing can move stay where they are.
            if (!(total > 0.0f)) continue;
            const float s = c.depth / total;
            a.position += c.normal * (s * a.inverseMass);
            b.position -= c.normal * (s * b.inverseMass);
        }
    }
}

void Physics_System::ResolveVelocities(float h) {
    for (uint32_t i = 0; i < contacts_.Count(); ++i) {
        Contact& c = contacts_[i];
        if (!c.first || c.first->ghost || c.second->ghost) continue;
        Collider& a = *c.first;
        Collider& b = *c.second;
        const float vs = c.normal.Dot(a.velocity - b.velocity);
        if (vs > 0.0f) continue;
        const float e = c.restitution;
        float vt = -(e * vs);
        const float va = c.normal.Dot((a.acceleration - b.acceleration) * h);
        if (va < 0.0f) {
            vt += e * va;
            if (vt < 0.0f) vt = 0.0f;
        }
        // The masses are summed, not the inverse masses: the game's bounces are tuned to it.
        const float j = (a.mass + b.mass) * (vt - vs);
        if (a.mass != 0.0f) a.velocity += c.normal * (j * a.inverseMass);
        if (b.mass != 0.0f) b.velocity -= c.normal * (j * b.inverseMass);
    }
}

void Physics_System::Notify() {
    for (uint32_t i = 0; i < contacts_.Count(); ++i) {
        Contact& c = contacts_[i];
        if (!c.first) continue;
        Collider* first = c.first;
        Collider* second = c.second;
        first->NotifyContact(second);
        // The first callback may have removed either collider, which clears the record.
        if (c.first) second->NotifyContact(first);
        c.first = nullptr;
    }
}

void Physics_System::WriteBack() {
    // Contact callbacks may have changed the list since detection.
    for (Collider* c : DynamicArray()) {
        if (SD::GameObject* owner = c->GetOwner()) owner->GetTransform().SetPos(c->position);
        c->previousPosition = c->position;
    }
}

}  // namespace Gedankenexperiment
