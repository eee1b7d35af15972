#pragma once
// The positioning block of a node that overrides its parent's: how its sounds are placed, and
// for a path, the vertices and play-list items they move along.
#include <cstdint>
#include <vector>

#include "sound/engine/base/SxReadCursor.h"
#include "sound/engine/base/SxTypes.h"

namespace SX {

// How a 3D node's sounds are placed.
enum SxPositioningType : uint32_t {
    SxPositioning_Path = 2,        // moved along the node's position paths
    SxPositioning_GameObject = 3,  // at the game object's positions
};

// Bits of SxPositioning::flags3D.
enum Sx3DFlag : uint8_t {
    Sx3DFlag_Block = 1 << 0,          // the block's own flag
    Sx3DFlag_FollowObject = 1 << 3,   // the game object's positions are read on every frame
    Sx3DFlag_FirstListener = 1 << 4,  // a path is heard by listener 0 alone
    Sx3DFlag_PathLooping = 1 << 5,    // a path starts again when it ends
};

// A path that keeps to listener 0 is heard there alone, and its cone turns towards it.
inline bool SxPathKeepsToFirstListener(uint32_t type, uint8_t flags3D) {
    return type == SxPositioning_Path && (flags3D & Sx3DFlag_FirstListener);
}

// The node's own copy of the positioning block.
struct SxPositioning {
    uint32_t type = 0;  // SxPositioningType, or another value the block names
    SxUniqueID attenuationID = 0;
    uint8_t flags3D = 0;  // Sx3DFlag bits
    uint32_t pathMode = 0;
    uint32_t pathTransitionMs = 0;
    struct Vertex {
        float x, y, z;
        uint32_t durationMs;
    };
    struct Item {
        uint32_t firstVertex, vertexCount;
        float rangeX, rangeZ;
    };
    std::vector<Vertex> vertices;
    std::vector<Item> items;
    // Where the automation stands between the node's sounds when each takes one path: the next
    // path and the paths played in the current cycle. Run-time state of the node's sounds.
    mutable uint16_t nextPath = 0;
    mutable std::vector<uint8_t> pathsPlayed;

    // The 3D part of the block, after its 3D flag. A path is kept only when it has vertices
    // and items; an item whose first vertex lies beyond them refuses the block.
    SXRESULT Read3D(SxReadCursor& cursor);
};

}  // namespace SX
