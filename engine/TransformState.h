#pragma once
// What a transform's per-frame refresh reads and writes, kept apart from the transform in a
// store of its own. Records are made one after another at a fixed stride of four cache lines,
// so the transformer's pass over the registered transforms streams through them without
// touching the game objects; a record never moves while its transform lives, so references
// to its fields stay valid.
#include <cstdint>

#include "core/Matrix.h"
#include "core/Vector.h"

namespace SD {

class Transform;

struct alignas(64) TransformState {
    // How the transformer treats the transform, worked out from its object's place in the
    // object tree and dropped whenever that place may have changed.
    enum FrameRole : uint8_t {
        kRoleUnknown = 0,
        kRoleLeafRoot,  // no parent object's transform above it, no children below, no
                        // transform-level parent
        kRoleTreeRoot,  // no parent object's transform above it, children or a
                        // transform-level parent
        kRoleChild,     // reached through its parent object's pass
    };

    // First line: what a rotation writes, and what the transformer's pass reads first.
    Mtx33 orientation;
    Vec3 angularDelta;
    uint32_t changeCount = 0;
    bool invalid = true;
    FrameRole role = kRoleUnknown;
    // Whether the transform has a transform-level parent; the parent itself is kept in the
    // transform, which the refresh reaches only then.
    bool hasParent = false;
    // Which of the two world-matrix slots holds the current world matrix; the other holds the
    // one it replaced (see `BeginWorld`).
    uint8_t worldSlot = 0;
    // The transform the record belongs to: the pass starts from the record, so its entries are
    // one pointer each.
    Transform* transform = nullptr;
    // Second line: the local placement and the motion records.
    Vec3 position;
    Vec3 previousPosition;
    Vec3 positionDelta;
    Vec3 previousAngularDelta;
    Vec3 scale{1.0f, 1.0f, 1.0f};
    // Where the transform stands in the transformer's pass, while it is registered.
    uint32_t walkIndex = 0;
    // Third and fourth lines: the world matrix and the one it replaced, in either order.
    Mtx44 worlds[2];

    const Mtx44& World() const { return worlds[worldSlot]; }
    Mtx44& World() { return worlds[worldSlot]; }
    // The slot for a new world matrix: the current one becomes the previous by a flip of the
    // slot, where a copy would read the current matrix's line and write another each refresh.
    Mtx44& BeginWorld() {
        worldSlot ^= 1;
        return worlds[worldSlot];
    }

    // The frame's motion: the move since the position kept at the last advance, and the
    // position kept for the next.
    void AdvancePosition() {
        positionDelta = position - previousPosition;
        previousPosition = position;
    }

    // A turn about one of the object's own axes (x, y, z): applied after the orientation, and its
    // angle added to the frame's rotation about that axis as it now lies. Inline, so that a
    // component turning its object every frame makes no call of its own for it.
    void TurnLocalX(float angle) { TurnLocal<0, &Mtx33::RotationX>(angle); }
    void TurnLocalY(float angle) { TurnLocal<1, &Mtx33::RotationY>(angle); }
    void TurnLocalZ(float angle) { TurnLocal<2, &Mtx33::RotationZ>(angle); }

    // A fresh record from the store for `transform`, and its return; safe from several threads.
    static TransformState* Acquire(Transform* transform);
    static void Release(TransformState* state);

private:
    // The turn leaves its own axis where it was, so the axis is read before the new orientation
    // is written: read after, it would be loaded across two of the stores just made and wait
    // until both are done. The rotation is made after the axis is read, so that the angle is not
    // held across its call.
    template <int Axis, Mtx33 (*Rotation)(float)>
    void TurnLocal(float angle) {
        angularDelta += orientation.GetColumn(Axis) * angle;
        orientation = orientation * Rotation(angle);
        ++changeCount;
        invalid = true;
    }
};

}  // namespace SD
