/*
 * Runs one insert-effect slot of a voice. Init builds the slot's effect, with an insert context
 * when the slot names one, and Execute runs it on each buffer unless bypassed. A buffer marked
 * SX_NoMoreData sets the ended flag, which makes TimeSkip report the end until Reset clears it.
 */
#include "sound/engine/voice/CSxVPLFilterNode.h"

#include "sound/engine/upper/CSxPBI.h"
#include "sound/engine/voice/CSxVoiceFxContexts.h"

namespace SX {

SXRESULT CSxVPLFilterNode::Init(const SxFxSlotInfo& fx, uint32_t slot, CSxPBI* instance, const SxAudioFormat& format) {
    m_ended = false;
    m_bypass = m_bypassedLast = fx.bypass;
    CSxEffectContextBase* context =
        fx.effect ? SxNew<CSxInsertFXContext>(g_LEngineDefaultPoolId, instance, slot) : nullptr;
    const SXRESULT result = m_fx.CreateWithContext(fx, instance ? instance->GameObj() : nullptr, format, context);
    // A success that still yields no plug-in counts as failure, so the caller drops the node.
    if (result == SX_Success && !m_fx.HasPlugin()) return SX_Fail;
    return result;
}

// The slot holds the context this node made: an insert context, or none.
void CSxVPLFilterNode::SetInstance(CSxPBI* instance) {
    if (auto* insert = static_cast<CSxInsertFXContext*>(m_fx.Context())) insert->SetInstance(instance);
}

void CSxVPLFilterNode::Execute(SxAudioBuffer& buffer, bool bypassAll) {
    if (buffer.state == SX_NoMoreData) m_ended = true;
    const bool bypassed = m_bypass || bypassAll;
    if (bypassed) {
        // The effect is reset only on the frame bypass begins; later bypassed frames leave it as
        // it is.
        if (!m_bypassedLast) m_fx.Reset();
    } else {
        m_fx.Execute(buffer);
    }
    m_bypassedLast = bypassed;
}

SXRESULT CSxVPLFilterNode::TimeSkip(uint32_t frames) {
    if (m_ended) return SX_NoMoreData;
    // With no plug-in there is nothing to advance, so TimeSkip answers SX_DataReady.
    return m_fx.HasPlugin() ? m_fx.Plugin()->TimeSkip(frames) : SX_DataReady;
}

void CSxVPLFilterNode::Reset() {
    m_fx.Reset();
    m_ended = false;
}

}  // namespace SX
