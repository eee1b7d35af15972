/*
 * Reads a music node's settings from the file cursor in a fixed order: id, base parameters,
 * children, grid fields, override flag, then the stinger list. It also answers grid and stinger
 * queries by walking up through music parents. Preparing a node prepares its stingers' segments
 * first and its own data second, and unpreparing runs in the reverse order.
 */
#include "sound/music/CSxMusicNode.h"

#include <algorithm>

#include "core/Logger.h"
#include "sound/engine/hierarchy/SxPrepareAll.h"
#include "sound/music/CSxMusicRenderer.h"
#include "sound/music/SxMusicRead.h"

namespace SX {
namespace {

// Five 32-bit fields per stinger. HasRoomFor checks this size for every record, so the reads below
// need no checks of their own.
constexpr uint32_t kStingerSize = 20;

// Null when the parent is absent or is not a music node.
const CSxMusicNode* MusicParent(const CSxParameterNodeBase* node) {
    return dynamic_cast<const CSxMusicNode*>(node->Parent());
}

}  // namespace

SXRESULT CSxMusicNode::SetMusicNodeParams(SxReadCursor& cursor) {
    uint32_t id;
    // The id is read only so it can be named in the warnings.
    if (!cursor.U32(id)) return SX_InvalidFile;
    SXRESULT result = SetNodeBaseParams(cursor, false);
    if (result != SX_Success) return result;
    result = SetChildren(cursor);
    if (result != SX_Success) return result;
    SxMusicGridFields fields;
    uint8_t overrideGrid;
    uint32_t stingerCount;
    if (!SxReadF64(cursor, fields.gridPeriodMs) || !SxReadF64(cursor, fields.gridOffsetMs) ||
        !cursor.F32(fields.tempo) || !cursor.U8(fields.beatsPerBar) || !cursor.U8(fields.beatValue) ||
        !cursor.U8(overrideGrid) || !cursor.U32(stingerCount) || !cursor.HasRoomFor(stingerCount, kStingerSize)) {
        SD_WARNING(Debug::kLogSevere, "music node %u: grid or stingers cut short", id);
        return SX_InvalidFile;
    }
    // A grid is kept only when the override flag is set and it computes; otherwise GetMusicGrid
    // takes a parent's.
    overrideGrid_ = false;
    if (overrideGrid) {
        if (SxComputeMusicGrid(fields, grid_) == SX_Success)
            overrideGrid_ = true;
        else
            SD_WARNING(Debug::kLogSevere, "music node %u: grid of tempo %g in %u/%u refused; the grid is inherited", id,
                       static_cast<double>(fields.tempo), fields.beatsPerBar, fields.beatValue);
    }
    stingers_.resize(stingerCount);
    for (SxStingerRecord& s : stingers_) {
        cursor.U32(s.triggerID);
        cursor.U32(s.segmentID);
        cursor.U32(s.syncType);
        cursor.U32(s.dontRepeatMs);
        cursor.U32(s.lookAheadCount);
    }
    return SX_Success;
}

SXRESULT CSxMusicNode::Play(SxPBIParams& params) { return CSxMusicRenderer::PlayNode(*this, params); }

SXRESULT CSxMusicNode::ExecuteAction(const SxActionParams& params) {
    if (params.flags[1]) PauseTransitions(params.kind == SxActionKind_Pause);
    return CSxMusicRenderer::ExecuteNodeAction(*this, params);
}

SxMusicGrid CSxMusicNode::GetMusicGrid() const {
    const CSxMusicNode* node = this;
    for (;;) {
        // The first node up the line that overrides gives the grid. When none does, the topmost
        // music node's grid is used.
        if (node->overrideGrid_) return node->grid_;
        const CSxMusicNode* parent = MusicParent(node);
        if (!parent) return node->grid_;
        node = parent;
    }
}

std::vector<SxStingerRecord> CSxMusicNode::GetStingers() const {
    std::vector<SxStingerRecord> stingers;
    // Built from the top ancestor down. An own stinger replaces the inherited one with the same
    // trigger: the last entry moves into its slot and the own one is appended. Example: parent
    // [A,B,C] with own B' gives [A,C,B'].
    if (const CSxMusicNode* parent = MusicParent(this)) stingers = parent->GetStingers();
    for (const SxStingerRecord& own : stingers_) {
        auto same = std::find_if(stingers.begin(), stingers.end(),
                                 [&](const SxStingerRecord& s) { return s.triggerID == own.triggerID; });
        if (same != stingers.end()) {
            *same = stingers.back();
            stingers.pop_back();
        }
        stingers.push_back(own);
    }
    return stingers;
}

std::vector<SxUniqueID> CSxMusicNode::MusicalDependencies() const {
    std::vector<SxUniqueID> segments;
    for (const SxStingerRecord& stinger : stingers_)
        if (stinger.segmentID != 0) segments.push_back(stinger.segmentID);
    return segments;
}

SXRESULT CSxMusicNode::PrepareMusicalDependencies() {
    return SxPrepareAll(MusicalDependencies(), CSxParameterNodeBase::PrepareNodeData,
                        CSxParameterNodeBase::UnPrepareNodeData);
}

void CSxMusicNode::UnPrepareMusicalDependencies() {
    const std::vector<SxUniqueID> segments = MusicalDependencies();
    // Released in the reverse order of preparation.
    for (auto it = segments.rbegin(); it != segments.rend(); ++it) CSxParameterNodeBase::UnPrepareNodeData(*it);
}

SXRESULT CSxMusicNode::PrepareData() {
    SXRESULT result = PrepareMusicalDependencies();
    if (result != SX_Success) return result;
    result = CSxParentNode::PrepareData();
    // If the node's own data fails to prepare, its stinger segments are unprepared again, so
    // nothing stays prepared.
    if (result != SX_Success) UnPrepareMusicalDependencies();
    return result;
}

void CSxMusicNode::UnPrepareData() {
    CSxParentNode::UnPrepareData();
    UnPrepareMusicalDependencies();
}

SXRESULT CSxMusicNode::CanAddMusicChild(CSxParameterNodeBase* child, std::initializer_list<SxNodeCategory> allowed) {
    // The checks run in order: the child limit, then the allowed categories, then the parent
    // node's own rules.
    if (ChildCount() >= kMaxChildren) return SX_MaxChildrenReached;
    if (std::find(allowed.begin(), allowed.end(), child->NodeCategory()) == allowed.end()) return SX_WrongChildKind;
    return CSxParentNode::CanAddChild(child);
}

}  // namespace SX
