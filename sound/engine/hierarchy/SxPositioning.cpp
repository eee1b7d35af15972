/*
 * Reads a node's 3D positioning block, keeping a path's vertices and items only when the whole
 * block reads and checks out.
 */
#include "sound/engine/hierarchy/SxPositioning.h"

#include "sound/engine/hierarchy/SxReadFlag.h"

namespace SX {

SXRESULT SxPositioning::Read3D(SxReadCursor& cursor) {
    if (!cursor.U32(type) || !cursor.U32(attenuationID) || !SxReadFlag(cursor, flags3D, Sx3DFlag_Block)) return SX_Fail;
    if (type == SxPositioning_GameObject)
        return SxReadFlag(cursor, flags3D, Sx3DFlag_FollowObject) ? SX_Success : SX_Fail;
    if (type != SxPositioning_Path) return SX_Success;
    uint32_t vertexCount, itemCount;
    // Each vertex is three floats and a duration, 16 bytes, so the room check covers the unchecked
    // reads in the vertex loop.
    if (!cursor.U32(pathMode) || !SxReadFlag(cursor, flags3D, Sx3DFlag_PathLooping) || !cursor.U32(pathTransitionMs) ||
        !SxReadFlag(cursor, flags3D, Sx3DFlag_FirstListener) || !cursor.U32(vertexCount) ||
        !cursor.HasRoomFor(vertexCount, 16))
        return SX_Fail;
    std::vector<Vertex> readVertices(vertexCount);
    for (auto& v : readVertices) {
        cursor.F32(v.x);
        cursor.F32(v.y);
        cursor.F32(v.z);
        cursor.U32(v.durationMs);
    }
    if (!cursor.U32(itemCount) || !cursor.HasRoomFor(itemCount, 16)) return SX_Fail;
    std::vector<Item> readItems(itemCount);
    for (auto& item : readItems) {
        cursor.U32(item.firstVertex);
        cursor.U32(item.vertexCount);
    }
    // Items are read in two passes, first every index pair, then every range pair, 16 bytes per
    // item in all.
    for (auto& item : readItems) {
        cursor.F32(item.rangeX);
        cursor.F32(item.rangeZ);
    }
    // An empty path still succeeds but leaves the earlier vertices and items untouched.
    if (vertexCount == 0 || itemCount == 0) return SX_Success;
    for (const auto& item : readItems)
        if (item.firstVertex >= vertexCount) return SX_Fail;
    vertices = std::move(readVertices);
    items = std::move(readItems);
    return SX_Success;
}

}  // namespace SX
