/*
 * Keeps the lower engine's voices in one list, with a list of start-paused flags kept index for
 * index beside it. One manager lives in a file-scope pointer, and Install hands the engine a free
 * render function and an effect visitor that reach it through that pointer. StartVoice either
 * queues an instance behind the voice playing the part before it in its continuous sequence or
 * makes a new voice, and Command forwards transport asks to whichever voice holds the instance.
 * Each frame RenderVoices polls voices not yet started, starts whole batches together, renders
 * playing voices into their bus node, environments and motion devices, and destroys stopped or
 * finished voices.
 */
#include "sound/engine/voice/CSxVoiceMgr.h"

#include <algorithm>
#include <new>

#include "core/Assert.h"
#include "sound/engine/buses/CSxBusMixView.h"
#include "sound/engine/hierarchy/CSxSoundBase.h"
#include "sound/engine/lower/CSxLEngine.h"
#include "sound/engine/mixbus/SxMixLookups.h"
#include "sound/engine/motion/CSxMotionDeviceMgr.h"
#include "sound/engine/transitions/SxTimingSettings.h"
#include "sound/engine/upper/CSxPBI.h"
#include "sound/engine/voice/CSxSrcPhysModel.h"
#include "sound/engine/voice/CSxVPLSrcCbxNode.h"
#include "sound/engine/voice/SxInsertFx.h"

namespace SX {

namespace {

// The render and visitor hooks do nothing while this is null.
CSxVoiceMgr* s_manager = nullptr;

void RenderManagerVoices() {
    if (s_manager) s_manager->RenderVoices();
}

}  // namespace

void CSxVoiceMgr::VisitFxInstances(const ISxEffectObject* effect, SxFxInstanceCallback callback, void* cookie) {
    if (s_manager)
        for (const CSxVPLSrcCbxNode* voice : s_manager->m_voices) voice->ForEachFxInstance(effect, callback, cookie);
}

// A test that installed its own voice layer before the engine started keeps it: the manager's is
// then refused, and its voices still render (there are none).
void CSxVoiceMgr::Install() {
    // A repeated Install keeps the manager already made, and the voices it holds.
    if (!s_manager) s_manager = new CSxVoiceMgr();
    CSxLEngineCmds::SetVoiceLayer(s_manager);
    CSxLEngine::SetVoiceRenderer(&RenderManagerVoices);
    CSxLEngine::SetVoiceFxVisitor(&CSxVoiceMgr::VisitFxInstances);
}

// The hooks are taken out before the delete, so none of them is left naming the freed manager.
void CSxVoiceMgr::Remove() {
    CSxLEngine::RemoveVoiceRenderer(&RenderManagerVoices);
    CSxLEngine::RemoveVoiceFxVisitor(&CSxVoiceMgr::VisitFxInstances);
    CSxLEngineCmds::RemoveVoiceLayer(s_manager);
    delete s_manager;
    s_manager = nullptr;
}

CSxVoiceMgr* CSxVoiceMgr::Get() { return s_manager; }

CSxVoiceMgr::~CSxVoiceMgr() {
    while (!m_voices.empty()) DestroyVoice(m_voices.size() - 1);
    // m_direct exists only if FindTarget once needed the voices' own node.
    if (m_direct) {
        m_direct->Term();
        delete m_direct;
    }
}

CSxVPLSrcCbxNode* CSxVoiceMgr::SequenceVoice(const CSxPBI& instance) const {
    const uint32_t sequence = instance.ContinuousSequence();
    // Zero means the instance is part of no continuous sequence. Otherwise the voice must not be
    // stopped and must have no next source queued yet, since a voice holds at most one; the first
    // match in list order wins.
    if (sequence == 0) return nullptr;
    for (CSxVPLSrcCbxNode* voice : m_voices)
        if (voice->GetState() != CSxVPLSrcCbxNode::kStopped && !voice->HasNextSource() && voice->Instance() &&
            voice->Instance()->ContinuousSequence() == sequence)
            return voice;
    return nullptr;
}

bool CSxVoiceMgr::StartVoice(CSxPBI& instance, bool paused) {
    if (CSxVPLSrcCbxNode* voice = SequenceVoice(instance)) {
        // The instance joins an existing voice, which is not added to the list again, and the
        // paused flag is not applied to it.
        const SXRESULT result = voice->AddNextSrc(&instance);
        if (result != SX_Success && result != SX_NotReady) return false;
        instance.SetVoiceContext(voice);
        return true;
    }
    const uint32_t rate = SxTimingSettings::sampleRate;
    // A motion instance gets a voice at the motion rate, whose frame length is the motion device
    // manager's frame count for the audio rate, narrowed to 16 bits.
    auto* voice = instance.IsMotion()
                      ? new (std::nothrow)
                            CSxVPLSrcCbxNode(CSxSrcPhysModel::kMotionRate,
                                             static_cast<uint16_t>(CSxMotionDeviceMgr::MotionFrames(rate)), true)
                      : new (std::nothrow) CSxVPLSrcCbxNode(rate);
    if (!voice) return false;
    const SXRESULT result = voice->AddSrc(&instance);
    // Not ready (63) keeps the voice: RenderVoices polls it every frame until its source answers.
    if (result != SX_Success && result != SX_NotReady) {
        delete voice;
        return false;
    }
    instance.SetVoiceContext(voice);
    m_voices.push_back(voice);
    // Pushed together with the voice so that index i of both vectors always names the same voice.
    m_startPaused.push_back(paused);
    return true;
}

void CSxVoiceMgr::Command(CSxPBI& instance, SxLowerCommand command) {
    // The context is the voice pointer stored by StartVoice; an instance that never got one is
    // ignored.
    auto* voice = static_cast<CSxVPLSrcCbxNode*>(instance.VoiceContext());
    if (!voice) return;
    QV_ASSERT(std::find(m_voices.begin(), m_voices.end(), voice) != m_voices.end(),
              "an instance's voice context is no voice of the lower engine");
    if (voice->NextInstance() == &instance) {
        // Waiting behind another source: only a stop (or an end of its loop) reaches it.
        if (command == SxLowerCmd_Stop || command == SxLowerCmd_EndOfLoop) voice->DropNextSource();
        return;
    }
    // An instance that is neither the voice's current nor its next source gets nothing.
    if (voice->Instance() != &instance) return;
    if (voice->GetState() == CSxVPLSrcCbxNode::kCreated &&
        (command == SxLowerCmd_Pause || command == SxLowerCmd_Resume)) {
        // Not started yet: it starts as the last of these asks, paused or playing.
        const auto at = std::find(m_voices.begin(), m_voices.end(), voice);
        // For example, Pause and then Resume before the source is ready leave the flag false, so
        // the voice starts playing.
        if (at != m_voices.end())
            m_startPaused[static_cast<size_t>(at - m_voices.begin())] = command == SxLowerCmd_Pause;
        return;
    }
    // Stop, end of loop and seek reach a voice in any state, including one still waiting for its
    // source; the voice applies the last two once its source is ready.
    switch (command) {
        case SxLowerCmd_Stop:
            voice->Stop();
            break;
        case SxLowerCmd_Pause:
            voice->Pause();
            break;
        case SxLowerCmd_Resume:
            voice->Resume();
            break;
        case SxLowerCmd_EndOfLoop:
            voice->StopLooping();
            break;
        case SxLowerCmd_Seek:
            voice->SeekVoice();
            break;
        default:
            break;
    }
}

template <typename Fn>
void CSxVoiceMgr::ForVoicesOf(const CSxParameterNodeBase* node, Fn fn) {
    // A voice matches when its current instance's node is the given node or lies below it; voices
    // without an instance or a node are skipped.
    for (CSxVPLSrcCbxNode* voice : m_voices)
        if (voice->Instance() && voice->Instance()->Node() && voice->Instance()->Node()->IsSelfOrAncestor(node))
            fn(*voice);
}

void CSxVoiceMgr::BypassFx(const CSxParameterNodeBase* node, uint32_t bits, uint32_t mask) {
    ForVoicesOf(node, [&](CSxVPLSrcCbxNode& voice) { voice.BypassFx(bits, mask); });
}

void CSxVoiceMgr::RefreshFxBypass(const CSxParameterNodeBase* node, uint32_t slot) {
    ForVoicesOf(node, [&](CSxVPLSrcCbxNode& voice) { voice.RefreshFxBypass(slot); });
}

void CSxVoiceMgr::SetFx(const CSxParameterNodeBase* node, uint32_t slot) {
    ForVoicesOf(node, [&](CSxVPLSrcCbxNode& voice) { voice.SetFx(slot); });
}

void CSxVoiceMgr::EffectChanged(const CSxParameterNodeBase& node, uint32_t slot, bool effect) {
    // True means the slot's effect itself changed and is made again; false means only its bypass
    // is read again.
    if (effect)
        SetFx(&node, slot);
    else
        RefreshFxBypass(&node, slot);
}

void CSxVoiceMgr::DestroyVoice(size_t index) {
    CSxVPLSrcCbxNode* voice = m_voices[index];
    // NotifyEnd runs before the delete so the instances are told while the voice is whole; both
    // vectors are erased at the same index to stay aligned.
    voice->NotifyEnd();
    delete voice;
    m_voices.erase(m_voices.begin() + static_cast<std::ptrdiff_t>(index));
    m_startPaused.erase(m_startPaused.begin() + static_cast<std::ptrdiff_t>(index));
}

CSxMixBusNode* CSxVoiceMgr::Target(const CSxVPLSrcCbxNode& voice) {
    const CSxParameterNodeBase* from = voice.Instance()->Node();
    // A linear search of this frame's cache keyed by the instance's hierarchy node. A null result
    // is cached too, so a node without a reachable bus is searched only once a frame.
    for (const auto& known : m_targets)
        if (known.first == from) return known.second;
    CSxMixBusNode* target = FindTarget(from);
    m_targets.emplace_back(from, target);
    return target;
}

CSxMixBusNode* CSxVoiceMgr::FindTarget(const CSxParameterNodeBase* from) {
    // Without a mix bus below the master, the voice gathers in the master bus's node; without
    // any bus, in a node of its own at unity.
    ISxBusObject* bus = SxOutputMixBus(from);
    if (!bus) bus = SxMasterMixBus();
    if (bus)
        if (CSxMixBusNode* node = CSxLEngine::GetVPLMixBus(bus)) return node;
    // The voices' own node is made on first need and kept across frames. If its Init fails it is
    // freed, null is returned and the voice mixes into no bus this frame; the next frame tries
    // again.
    if (!m_direct) {
        m_direct = new (std::nothrow) CSxMixBusNode();
        if (m_direct && m_direct->Init(CSxLEngine::ChannelMask(), static_cast<uint16_t>(SxFrameLength), BusHandle()) !=
                            SX_Success) {
            delete m_direct;
            m_direct = nullptr;
        }
    }
    return m_direct;
}

void CSxVoiceMgr::MixIntoMotion(CSxVPLSrcCbxNode& voice) {
    CSxMotionDeviceMgr* motion = CSxMotionDeviceMgr::Active();
    const SxMotionVolumes& volumes = voice.MotionVolumes();
    // Nothing goes to motion without an active motion device manager, without a reached player, or
    // from an empty buffer.
    if (!motion || !volumes.Players() || !voice.Buffer().validFrames) return;
    if (voice.IsMotion()) {
        motion->MixVoice(voice.Buffer(), true, volumes, CSxLEngine::PanningRule());
        return;
    }
    // Audio sent to motion: a low-passed copy, so that only what a motor can follow remains.
    if (SxAudioBuffer* copy = voice.MotionCopy()) motion->MixVoice(*copy, false, volumes, CSxLEngine::PanningRule());
}

void CSxVoiceMgr::RenderVoices() {
    // The voices started in one batch start on one sample: while one of them waits for its
    // source, the others of its batch wait too.
    m_waitingBatches.clear();
    // The bus node cache holds for one frame only.
    m_targets.clear();
    for (CSxVPLSrcCbxNode* voice : m_voices) {
        if (voice->GetState() != CSxVPLSrcCbxNode::kCreated) continue;
        // Polling also counts a waiting voice's start offset down by one frame. A failed source
        // stops the voice, and the loop below destroys it.
        const SXRESULT ready = voice->IsReadyToPlay();
        if (ready == SX_Fail) voice->Stop();
        if (ready == SX_NotReady) m_waitingBatches.push_back(voice->StartBatch());
    }
    // The index moves by hand: DestroyVoice erases in place, so after it i already names the next
    // voice.
    for (size_t i = 0; i < m_voices.size();) {
        CSxVPLSrcCbxNode* voice = m_voices[i];
        // For example, voices A and B share batch 5 and A answers not ready: B, though ready, is
        // held this frame, and both start on the frame A becomes ready.
        if (voice->GetState() == CSxVPLSrcCbxNode::kCreated && voice->SourceReady()) {
            if (std::find(m_waitingBatches.begin(), m_waitingBatches.end(), voice->StartBatch()) !=
                m_waitingBatches.end()) {
                voice->HoldStart();
            } else {
                voice->Start();
                // Paused right after Start, so the voice leaves the created state and is not
                // polled again.
                if (m_startPaused[i]) voice->Pause();
                // A voice waiting again for its next source starts it playing.
                m_startPaused[i] = false;
            }
        }
        if (voice->GetState() == CSxVPLSrcCbxNode::kStopped) {
            DestroyVoice(i);
            continue;
        }
        // Paused voices are kept but render nothing.
        if (voice->GetState() != CSxVPLSrcCbxNode::kPlaying) {
            ++i;
            continue;
        }
        // Motion voices reach the motion devices only.
        CSxMixBusNode* target = voice->IsMotion() ? nullptr : Target(*voice);
        // Send volumes are computed only when the target bus feeds environments; a motion voice
        // has no target, so it never sends.
        voice->SetFeedsEnvironmental(target && target->Bus().FeedsEnvironmental());
        // A voice that is skipped this frame stays in the list, and FinishFrame is not called for
        // it.
        if (!voice->PrepareFrame()) {
            ++i;
            continue;
        }
        const SXRESULT result = voice->Render();
        // A failed render mixes nothing, but its frame is still finished before the voice is
        // destroyed.
        if (result != SX_Fail) {
            if (!voice->IsMotion()) voice->MixEnvironmentSends();
            MixIntoMotion(*voice);
            if (target) {
                // Attaching reloads the volumes of a node that was idle.
                target->Connect();
                target->MixVoice(voice->Buffer(), voice->Gains(), CSxLEngine::PanningRule());
                target->Release();
            }
        }
        // Runs for every rendered voice, so the next frame's ramp starts from this frame's
        // volumes.
        voice->FinishFrame();
        // A source that ended hands over to the voice's next source, if one waits.
        if (result == SX_Fail || (result == SX_NoMoreData && !voice->ContinueWithNextSource())) {
            DestroyVoice(i);
            continue;
        }
        ++i;
    }
    // The voices' own node is processed and mixed into the master only when some voice wrote
    // frames into it this frame, then cleared for the next frame.
    if (m_direct && m_direct->GetOutput().validFrames) {
        m_direct->ProcessEffects();
        CSxLEngine::MixIntoMaster(m_direct->GetOutput(), m_direct->PreviousGains(), m_direct->CurrentGains());
        m_direct->Clear();
    }
}

}  // namespace SX
