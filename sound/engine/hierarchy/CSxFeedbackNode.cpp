/*
 * Loads a feedback node's sources from its record and keeps them as owned entries keyed by source,
 * company and device. Play copies the request, marks the copy for feedback and rescales its sample
 * offset to the motion rate, then starts an instance for each source whose device a player uses.
 * Break actions make the matching instances play to their end. SxGetFeedbackParams walks a node
 * and its parents to decide whether an instance sends to motion, and at what level and low-pass.
 */
#include "sound/engine/hierarchy/CSxFeedbackNode.h"

#include <algorithm>
#include <new>

#include "core/Logger.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/hierarchy/CSxSound.h"
#include "sound/engine/hierarchy/ISxBusRouting.h"
#include "sound/engine/hierarchy/ISxNodePlayer.h"
#include "sound/engine/hierarchy/SxPrepareAll.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/motion/CSxMotionDeviceMgr.h"
#include "sound/engine/transitions/SxTimingSettings.h"

namespace SX {

namespace {

// More sources than device kinds exist is a corrupt record.
constexpr uint32_t kMaxSources = 64;

}  // namespace

CSxFeedbackNode* CSxFeedbackNode::Create(SxUniqueID id) {
    auto* node = SxNew<CSxFeedbackNode>(g_DefaultPoolId, id);
    if (node) SxObjectIndex().AddToIndex(node);
    return node;
}

CSxFeedbackNode::~CSxFeedbackNode() { ClearSources(); }

SXRESULT CSxFeedbackNode::SetInitialValues(const uint8_t* body, uint32_t size) {
    SxReadCursor cursor(body, size);
    uint32_t id, count;
    if (!cursor.U32(id) || !cursor.U32(count)) return SX_Fail;
    // Refused before any entry is made, so a bad count allocates nothing.
    if (count > kMaxSources) {
        SD_WARNING(Debug::kLogSevere, "feedback node %u: %u sources, at most %u; refused", id, count, kMaxSources);
        return SX_Fail;
    }
    for (uint32_t i = 0; i < count; ++i) {
        auto* info = new (std::nothrow) SrcInfo();
        if (!info) return SX_InsufficientMemory;
        SXRESULT result = SX_Fail;
        if (cursor.U16(info->companyID) && cursor.U16(info->deviceID) && cursor.F32(info->volumeOffsetDb))
            result = SxLoadSource(cursor, info->source);
        info->sourceID = info->source.MediaID();
        // A source already held keeps its first description.
        if (result != SX_Success || Find(info->sourceID, info->companyID, info->deviceID)) {
            delete info;
            if (result != SX_Success) return result;
            continue;
        }
        if (!Insert(info)) return SX_InsufficientMemory;
    }
    // The common node block follows the last source.
    return SetNodeBaseParams(cursor, false);
}

bool CSxFeedbackNode::Insert(SrcInfo* info) {
    try {
        m_sources.push_back(info);
    } catch (const std::bad_alloc&) {
        delete info;
        return false;
    }
    return true;
}

CSxFeedbackNode::SrcInfo* CSxFeedbackNode::Find(SxUniqueID sourceID, uint16_t companyID, uint16_t deviceID) {
    for (SrcInfo* info : m_sources)
        if (info->sourceID == sourceID && info->companyID == companyID && info->deviceID == deviceID) return info;
    return nullptr;
}

SXRESULT CSxFeedbackNode::AddSource(SxUniqueID sourceID, uint16_t companyID, uint16_t deviceID) {
    // An existing key succeeds without change.
    if (Find(sourceID, companyID, deviceID)) return SX_Success;
    auto* info = new (std::nothrow) SrcInfo();
    if (!info) return SX_Fail;
    info->sourceID = sourceID;
    info->companyID = companyID;
    info->deviceID = deviceID;
    // Only the ID is set; the offset stays 0 until SetSourceVolumeOffset changes it.
    info->source.SetSourceByID(sourceID);
    return Insert(info) ? SX_Success : SX_Fail;
}

// Every entry with that source ID takes the offset, across all companies and devices.
void CSxFeedbackNode::SetSourceVolumeOffset(SxUniqueID sourceID, float offsetDb) {
    // The voices read the offset each frame, so only the instances of this source change.
    for (SrcInfo* info : m_sources)
        if (info->sourceID == sourceID) info->volumeOffsetDb = offsetDb;
}

// Matched by address, so only a source held in this node's own entries finds its offset.
float CSxFeedbackNode::GetSourceVolumeOffset(const CSxSource* source) const {
    for (const SrcInfo* info : m_sources)
        if (&info->source == source) return info->volumeOffsetDb;
    return 0.0f;
}

void CSxFeedbackNode::ClearSources() {
    for (SrcInfo* info : m_sources) delete info;
    m_sources.clear();
}

SXRESULT CSxFeedbackNode::Play(SxPBIParams& params) {
    // A copy, so that siblings played with the same request (a layer's) stay audio.
    SxPBIParams motionParams = params;
    motionParams.forFeedback = 1;
    // The offset counts output frames; motion runs at 384000 / output rate frames per 1024.
    const uint32_t rate = SxTimingSettings::sampleRate;
    // Motion frames per 1024 output frames: at 48000 Hz the step is 8, and a rate of 0 also uses
    // 8.
    const auto step = static_cast<uint16_t>(rate ? 384000 / rate : 8);
    // The offset is scaled by step/1024, so 4800 frames at 48000 Hz give 4800*8>>10 = 37; the
    // product is taken in 64 bits so a large offset cannot overflow before the shift.
    motionParams.sampleOffset = static_cast<uint32_t>((static_cast<uint64_t>(params.sampleOffset) * step) >> 10);
    const CSxMotionDeviceMgr* motion = CSxMotionDeviceMgr::Active();
    // Without an active motion device manager nothing plays, yet the result is success.
    if (!motion) return SX_Success;
    for (SrcInfo* info : m_sources)
        if (motion->IsPlayerUsingDevice(info->companyID, info->deviceID))
            SxNodePlayer().Play(this, &info->source, motionParams);
    return SX_Success;
}

SXRESULT CSxFeedbackNode::ExecuteAction(const SxActionParams& params) {
    SXRESULT result;
    // BeginAction's result is returned when it handled the action or when the kind is not a break.
    if (BeginAction(params, result) || params.kind != SxActionKind_Break) return result;
    // A null game object or a zero playing ID matches every instance.
    for (CSxNodeInstance* instance = FirstInstance(); instance; instance = instance->NextOfNode())
        if ((!params.gameObj || instance->GameObj() == params.gameObj) &&
            (!params.playingID || instance->PlayingID() == params.playingID))
            instance->PlayToEnd(params.targetID);
    return SX_Success;
}

namespace {

struct TreeSums {
    bool feedbackVolumeSet = false;
    bool feedbackBusNamed = false;
    float feedbackVolumeDb = 0.0f;
    float lowPass = 0.0f;
};

// Walks from the node up through every parent, adding each level's feedback volume and low-pass.
TreeSums SumTree(const CSxParameterNodeBase* node) {
    TreeSums sums;
    for (; node; node = node->Parent()) {
        const SxPropBundle& props = node->Props();
        if (props.Find(SxProp_FeedbackVolume)) sums.feedbackVolumeSet = true;
        if (node->FeedbackBusID()) sums.feedbackBusNamed = true;
        sums.feedbackVolumeDb += props.GetFloat(SxProp_FeedbackVolume);
        sums.lowPass += props.GetFloat(SxProp_FeedbackLPF);
    }
    return sums;
}

}  // namespace

SxFeedbackParams SxGetFeedbackParams(const CSxSoundBase* node, const CSxSource* source, bool motion) {
    SxFeedbackParams params;
    if (!node) return params;
    const TreeSums sums = SumTree(node);
    // Motion instances always send; others send only when some level sets a feedback volume or
    // names a feedback bus. Without a send, the level and low-pass stay 0.
    params.send = motion || sums.feedbackVolumeSet || sums.feedbackBusNamed;
    if (!params.send) return params;
    params.volumeDb = sums.feedbackVolumeDb;
    // Only a feedback node has per-source offsets to add.
    if (node->NodeCategory() == SxNodeCategory_FeedbackNode)
        params.volumeDb += static_cast<const CSxFeedbackNode*>(node)->GetSourceVolumeOffset(source);
    // Every path to the motion devices goes through the node's motion bus and those above it.
    params.volumeDb += SxBusRouting().MotionRouteVolumeDb(node);
    // The summed low-pass is held to 0..100: 60 and 70 on two levels give 100.
    params.lowPass = std::min(100.0f, std::max(0.0f, sums.lowPass));
    return params;
}

SXRESULT CSxFeedbackNode::PrepareData() {
    return SxPrepareAll(
        m_sources, [](SrcInfo* info) { return info->source.PrepareData(); },
        [](SrcInfo* info) { info->source.UnPrepareData(); });
}

void CSxFeedbackNode::UnPrepareData() {
    for (SrcInfo* info : m_sources) info->source.UnPrepareData();
}

}  // namespace SX
