/*
 * Holds an object's position and orientation in a TransformState taken from
 * TransformState::Acquire and turns them into world values. Moves and turns change the local state
 * and set invalid, and turns also raise changeCount. UpdateHierarchy walks an object and its
 * descendants parents first, advancing and refreshing each one, so ApplyParents always combines a
 * child with a parent that is already current. GetPos works separately, by walking up the object
 * tree.
 */
#include "engine/Transform.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/EngineCore.h"
#include "engine/GameObject.h"
#include "engine/Transformer.h"

namespace SD {

Transform::Transform() : state_(TransformState::Acquire(this)) { SetID(CID_Transform); }

Transform::~Transform() {
    // Unregistered while state_ is still valid, before the state is given back.
    Transform::VUnregister();
    TransformState::Release(state_);
}

void Transform::SetOwner(GameObject* owner) {
    Component::SetOwner(owner);
    ForgetFrameRole();
}

void Transform::VInitialize(bool) {
    state_->positionDelta = Vec3();
    state_->angularDelta = Vec3();
    state_->previousAngularDelta = Vec3();
    state_->invalid = true;
    ForgetFrameRole();
    Refresh();
}

void Transform::VRegister() {
    ForgetFrameRole();
    if (Transformer_* transformer = Transformer_::GetInstance()) transformer->RegisterTransform(this);
}

void Transform::VUnregister() {
    if (Transformer_* transformer = Transformer_::GetInstance()) transformer->UnregisterTransform(this);
}

Vec3 Transform::GetRotateAngles() const {
    // With O = Ry(y) Rx(x) Rz(z): O(1,2) = -sin x, O(0,2) / O(2,2) = tan y, O(1,0) / O(1,1) = tan
    // z.
    const Mtx33& o = state_->orientation;
    // Clamped because rounding can push this entry just past ±1, where asin has no real value.
    const double sinX = std::clamp(-static_cast<double>(o(1, 2)), -1.0, 1.0);
    const double x = std::asin(sinX);
    // The threshold puts x within about 0.26 degrees of a quarter turn, where cos x, which scales
    // the entries used below, is under 0.0045.
    if (std::fabs(sinX) > 0.99999) {
        // Turned a quarter up or down, Y and Z turn about the same axis: Z is taken as 0.
        return Vec3(static_cast<float>(x), static_cast<float>(std::atan2(-o(2, 0), o(0, 0))), 0.0f);
    }
    return Vec3(static_cast<float>(x), static_cast<float>(std::atan2(o(0, 2), o(2, 2))),
                static_cast<float>(std::atan2(o(1, 0), o(1, 1))));
}

void Transform::SetRotateAngle(int axis, float angle) {
    Vec3 angles = GetRotateAngles();
    (axis == 0 ? angles.x : axis == 1 ? angles.y : angles.z) = angle;
    TransformState& s = *state_;
    s.orientation = Mtx33::RotationY(angles.y) * Mtx33::RotationX(angles.x) * Mtx33::RotationZ(angles.z);
    ++s.changeCount;
    s.invalid = true;
}

void Transform::TranslateLocal(const Vec3& v) {
    state_->position += state_->orientation * v;
    state_->invalid = true;
}

void Transform::SetPrevPos(const Vec3& p) {
    // positionDelta is the step from the stored previous position: going from (0,0,0) to (1,2,0)
    // gives (1,2,0).
    state_->positionDelta = p - state_->previousPosition;
    state_->previousPosition = p;
}

Vec3 Transform::GetFakeVel() const {
    const Core* core = Core::GetInstance();
    const float dt = core ? static_cast<float>(core->GetFrameTime()) : 0.0f;
    // A zero or missing frame time gives zero velocity instead of a division by zero; moving 0.5
    // in 0.02 gives 25 per second.
    if (dt > -0.0001f && dt < 0.0001f) return Vec3();
    return (state_->position - state_->previousPosition) * (1.0f / dt);
}

Transform* Transform::GetParentObjectTransform() const {
    GameObject* owner = GetOwner();
    if (!owner || !owner->GetParent()) return nullptr;
    return static_cast<Transform*>(owner->GetParent()->GetComponent(GetID()));
}

const Vec3& Transform::GetPos() {
    // Walks up the object tree and then computes each world position from the root down,
    // storing every one on the way as the recursive definition does.
    std::vector<Transform*> chain{this};
    for (Transform* t = GetParentObjectTransform(); t; t = t->GetParentObjectTransform()) chain.push_back(t);
    Transform* above = nullptr;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        Transform* t = *it;
        // Each position is the one above plus its own local position turned by the orientation of
        // the transform above: a parent at (1,0,0) with no turn and a child at (0,2,0) give
        // (1,2,0).
        t->worldPosition_ =
            above ? above->worldPosition_ + above->state_->orientation * t->state_->position : t->state_->position;
        above = t;
    }
    return worldPosition_;
}

void Transform::RotateGlobal(const Mtx33& rotation, int axis, float angle, const Vec3* pivot) {
    TransformState& s = *state_;
    // Multiplying on the left turns the object about fixed outer axes rather than its own; with a
    // pivot, the position swings around it at an unchanged distance.
    s.orientation = rotation * s.orientation;
    if (pivot) s.position = rotation * (s.position - *pivot) + *pivot;
    (axis == 0 ? s.angularDelta.x : axis == 1 ? s.angularDelta.y : s.angularDelta.z) += angle;
    ++s.changeCount;
    s.invalid = true;
}

void Transform::RotateLocalXRad(float angle) { state_->TurnLocalX(angle); }
void Transform::RotateLocalYRad(float angle) { state_->TurnLocalY(angle); }
void Transform::RotateLocalZRad(float angle) { state_->TurnLocalZ(angle); }
void Transform::RotateGlobalXRad(float angle) { RotateGlobal(Mtx33::RotationX(angle), 0, angle, nullptr); }
void Transform::RotateGlobalYRad(float angle) { RotateGlobal(Mtx33::RotationY(angle), 1, angle, nullptr); }
void Transform::RotateGlobalZRad(float angle) { RotateGlobal(Mtx33::RotationZ(angle), 2, angle, nullptr); }
void Transform::RotateGlobalXRad(float angle, const Vec3& pivot) {
    RotateGlobal(Mtx33::RotationX(angle), 0, angle, &pivot);
}
void Transform::RotateGlobalYRad(float angle, const Vec3& pivot) {
    RotateGlobal(Mtx33::RotationY(angle), 1, angle, &pivot);
}
void Transform::RotateGlobalZRad(float angle, const Vec3& pivot) {
    RotateGlobal(Mtx33::RotationZ(angle), 2, angle, &pivot);
}

void Transform::Rotate(float angle, const Vec3& axis) {
    TransformState& s = *state_;
    s.orientation = Mtx33::RotationAxisAngle(angle, axis) * s.orientation;
    s.changeCount += 10;
    s.angularDelta += axis * angle;
    s.invalid = true;
}

void Transform::Rotate(float angle, const Vec3& axis, const Vec3& pivot) {
    TransformState& s = *state_;
    const Mtx33 rotation = Mtx33::RotationAxisAngle(angle, axis);
    s.orientation = rotation * s.orientation;
    s.position = rotation * (s.position - pivot) + pivot;
    s.changeCount += 10;
    s.angularDelta += axis * angle;
    s.invalid = true;
}

void Transform::LookAt(const Vec3& target) {
    TransformState& s = *state_;
    // dir points from the target back toward the object, so the object's negative third axis faces
    // the target.
    const Vec3 dir = -(target - s.position).GetNormalized();
    Vec3 right = Vec3(0.0f, 0.0f, 1.0f).Cross(dir);
    // When dir lies along Z the cross product is zero, and X is used as right.
    right = right.Length() == 0.0f ? Vec3(1.0f, 0.0f, 0.0f) : right.GetNormalized();
    const Vec3 up = dir.Cross(right).GetNormalized();
    s.orientation = Mtx33::FromColumns(right, up, dir);
    s.changeCount = 0;
    s.invalid = true;
}

void Transform::OrthogonalizeOrient() {
    state_->orientation.Orthonormalize();
    state_->changeCount = 0;
}

void Transform::UpdateGlobalMatrix() { UpdateGlobalMatrixState(*state_, GetParentObjectTransform()); }

void Transform::ApplyParents(TransformState& s, const Transform* parentObject) {
    Mtx44& world = s.World();
    // Two parents can apply: the hasParent link through s.transform->parent_, applied first, then
    // the parent object, applied outermost.
    if (s.hasParent) world = s.transform->parent_->state_->World() * world;
    if (parentObject) {
        const TransformState& p = *parentObject->state_;
        world = p.World() * world;
        const Mtx33 parentBasis(p.World());
        const Vec3 offset = world.GetColumn3(3) - p.World().GetColumn3(3);
        // A point at offset from the parent's origin also moves by the parent's angular step
        // crossed with that offset, as a point on a turning body does.
        s.positionDelta = p.positionDelta + parentBasis * s.positionDelta + p.angularDelta.Cross(offset);
        s.angularDelta = p.angularDelta + parentBasis * s.angularDelta;
    }
}

void Transform::Refresh() { RefreshState(*state_, GetParentObjectTransform()); }

void Transform::UpdateHierarchy() {
    // Most objects have no children: they need no walk.
    GameObject* self = GetOwner();
    if (!self || self->GetChildren().Empty()) {
        state_->AdvancePosition();
        Refresh();
        return;
    }
    // Depth first, parents before children, without recursion so deep trees cannot exhaust
    // the stack.
    static thread_local std::vector<Transform*> pending;
    // The loop pops only entries above base, so entries already in this thread's vector are left
    // untouched, and the vector keeps its capacity between calls.
    const size_t base = pending.size();
    pending.push_back(this);
    while (pending.size() > base) {
        Transform* t = pending.back();
        pending.pop_back();
        t->state_->AdvancePosition();
        t->Refresh();
        GameObject* owner = t->GetOwner();
        if (!owner) continue;
        const size_t first = pending.size();
        for (GameObject* child : owner->GetChildren()) pending.push_back(&child->GetTransform());
        // Children pushed as A, B, C are reversed to C, B, A, so A is popped first, as a recursive
        // walk would visit them.
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
    }
}

}  // namespace SD
