/*
 * Reads a sound's bank body: the ID, a source description parsed into the owned source, then the
 * common node block. Playing hands the node and its source to the node player. Actions first go
 * through BeginAction, which settles stop, pause and resume. Break and seek are then applied to
 * each live instance that matches the game object and playing ID.
 */
#include "sound/engine/hierarchy/CSxSound.h"

#include <algorithm>

#include "sound/engine/base/SxManagers.h"
#include "sound/engine/hierarchy/ISxNodePlayer.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/memory/SxMemoryMgr.h"

namespace SX {

SXRESULT SxLoadSource(SxReadCursor& cursor, CSxSource& source) {
    uint32_t pluginID, streamType, mediaID, fileID, offset = 0, size = 0;
    uint8_t sourceFlags;
    if (!cursor.U32(pluginID) || !cursor.U32(streamType) || !cursor.U32(mediaID) || !cursor.U32(fileID)) return SX_Fail;
    // The low 4 bits give the plug-in type; only 0, 1, 2 and 5 are accepted.
    const uint32_t type = pluginID & 0xF;
    if (type != 0 && type != 1 && type != 2 && type != 5) return SX_Fail;
    if (type == 1 && streamType > 2) return SX_Fail;
    // Stream type 1 carries no offset or size, and both stay 0.
    if (streamType != 1 && (!cursor.U32(offset) || !cursor.U32(size))) return SX_Fail;
    if (!cursor.U8(sourceFlags)) return SX_Fail;
    // Types 2 and 5 copy their parameter block into the source and skip over it. The flags byte is
    // read but not used for them.
    if (type == 2 || type == 5) {
        uint32_t paramSize;
        if (!cursor.U32(paramSize) || !cursor.HasRoomFor(paramSize, 1)) return SX_Fail;
        source.SetSourceByID(pluginID);
        if (!source.SetPluginParams(cursor.Data(), paramSize)) return SX_InsufficientMemory;
        cursor.Skip(paramSize);
        return SX_Success;
    }
    // Flag bits map as follows: 1 to kFlag0, 2 to kLFE, 4 to kFlag2.
    uint32_t flags = (sourceFlags & 1) ? CSxSource::kFlag0 : 0;
    if (streamType == 2) flags |= CSxSource::kPrefetch;
    if (type == 1)
        flags |= (streamType == 0 ? CSxSource::kKindInMemory : CSxSource::kKindStreamed) << CSxSource::kKindShift;
    if (sourceFlags & 2) flags |= CSxSource::kLFE;
    if (sourceFlags & 4) flags |= CSxSource::kFlag2;
    source.SetSource(pluginID, mediaID, fileID, offset, size, flags);
    return SX_Success;
}

CSxSound* CSxSound::Create(SxUniqueID id) {
    auto* node = SxNew<CSxSound>(g_DefaultPoolId, id);
    if (node) SxObjectIndex().AddToIndex(node);
    return node;
}

SXRESULT CSxSound::SetInitialValues(const uint8_t* body, uint32_t size) {
    SxReadCursor cursor(body, size);
    uint32_t id;
    if (!cursor.U32(id)) return SX_Fail;
    // A source that fails ends the read before the node block.
    const SXRESULT result = SxLoadSource(cursor, m_source);
    if (result != SX_Success) return result;
    return SetNodeBaseParams(cursor, false);
}

SXRESULT CSxSound::Play(SxPBIParams& params) { return SxNodePlayer().Play(this, &m_source, params); }

SXRESULT CSxSound::ExecuteAction(const SxActionParams& params) {
    SXRESULT result;
    if (BeginAction(params, result)) return result;
    // Action kinds ordered after Seek have no effect here.
    if (params.kind > SxActionKind_Seek) return SX_Success;
    bool targetChecked = false;
    for (CSxNodeInstance* instance = FirstInstance(); instance; instance = instance->NextOfNode()) {
        // A zero game object or playing ID matches every instance.
        if (params.gameObj && instance->GameObj() != params.gameObj) continue;
        if (params.playingID && instance->PlayingID() != params.playingID) continue;
        if (params.kind == SxActionKind_Break) {
            // The target is looked up once per call, and only when a matching instance exists. If
            // it is no longer loaded, nothing is broken.
            if (!targetChecked) {
                // The element that asked must still be loaded.
                CSxIndexable* target = SxObjectIndex().GetPtrAndAddRef(SxIndex_Node, params.targetID);
                if (!target) return SX_Success;
                target->Release();
                targetChecked = true;
            }
            instance->PlayToEnd(params.targetID);
        } else if (params.seekBits & 1) {
            // Bit 0 selects a fraction, clamped so that 1.4 seeks to 1. Bit 1 is passed on to the
            // seek.
            instance->SeekPercent(std::clamp(params.seekValue, 0.0f, 1.0f), params.seekBits & 2);
        } else {
            // Milliseconds are truncated and negatives raised to 0: 1500.9 gives 1500 and -20.7
            // gives 0.
            const auto ms = static_cast<int32_t>(params.seekValue);
            instance->SeekTime(ms < 0 ? 0 : ms, params.seekBits & 2);
        }
    }
    return SX_Success;
}

}  // namespace SX
