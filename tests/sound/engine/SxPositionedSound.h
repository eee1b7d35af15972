#pragma once
// Positioning shared by the tests of sounds heard in space: a sound node at its game object or
// on a path across the default listener, and a game object placed in front of that listener.
#include <gtest/gtest.h>

#include "sound/engine/SxSoundEngine.h"
#include "sound/engine/hierarchy/CSxParameterNodeBase.h"
#include "tools/bankwriter/BankWriter.h"

namespace sxtest {

// A 3D node that overrides its parent's positioning, of a type.
inline bankwriter::NodeBase Positioned3D(SX::SxPositioningType type) {
    bankwriter::NodeBase node;
    node.positioning.overrideParent = true;
    node.positioning.is3D = true;
    node.positioning.type = type;
    return node;
}

// On a path from 10 to the left of the default listener to 10 to its right, a unit in front of
// it, in one second.
inline bankwriter::NodeBase OnPathAcrossListener() {
    bankwriter::NodeBase node = Positioned3D(SX::SxPositioning_Path);
    node.positioning.vertices = {{-10, 0, 1, 1000}, {10, 0, 1, 0}};
    node.positioning.items = {{0, 2}};
    return node;
}

// The object facing the default listener, x across it and z in front of it.
inline void PlaceInFront(SX::SxGameObjectID object, float x, float z) {
    SX::SxSoundPosition at;
    at.position = {x, 0, z};
    at.orientation = {0, 0, -1};
    ASSERT_EQ(SX::SoundEngine::SetPosition(object, at), SX::SX_Success);
}

}  // namespace sxtest
