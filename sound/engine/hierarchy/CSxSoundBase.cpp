/*
 * Keeps a node's playback instances in a doubly linked list running through the instances' own
 * links, with the head in m_instances. New instances go in at the head, so every walk runs newest
 * first. Volume modifiers and per-instance actions walk that list, and BeginAction does the
 * opening step that every action on a sound shares.
 */
#include "sound/engine/hierarchy/CSxSoundBase.h"

#include "sound/engine/hierarchy/ISxNodePlayer.h"

namespace SX {

void CSxSoundBase::AddInstance(CSxNodeInstance* instance) {
    instance->m_prevOfNode = nullptr;
    instance->m_nextOfNode = m_instances;
    if (m_instances) m_instances->m_prevOfNode = instance;
    m_instances = instance;
}

void CSxSoundBase::RemoveInstance(CSxNodeInstance* instance) {
    if (instance->m_prevOfNode)
        instance->m_prevOfNode->m_nextOfNode = instance->m_nextOfNode;
    else if (m_instances == instance)
        m_instances = instance->m_nextOfNode;
    if (instance->m_nextOfNode) instance->m_nextOfNode->m_prevOfNode = instance->m_prevOfNode;
    // Clearing both links makes a second removal of the same instance a no-op.
    instance->m_nextOfNode = instance->m_prevOfNode = nullptr;
}

void CSxSoundBase::SetVolumeModifier(float factor, CSxRegisteredObj* gameObj, const void* key, bool exclusive) {
    for (CSxNodeInstance* instance = m_instances; instance; instance = instance->m_nextOfNode)
        if (!gameObj || instance->GameObj() == gameObj) instance->SetVolumeModifier(factor, key, 0, exclusive);
}

void CSxSoundBase::ForEachInstanceBelow(void (CSxNodeInstance::*action)()) {
    for (CSxNodeInstance* instance = m_instances; instance; instance = instance->m_nextOfNode) (instance->*action)();
}

bool CSxSoundBase::BeginAction(const SxActionParams& params, SXRESULT& result) {
    if (params.flags[1]) PauseTransitions(params.kind == SxActionKind_Pause);
    result = SX_Success;
    // A node that is not playing settles every action at once with success.
    if (!IsPlaying()) return true;
    const SxFadeParams fade{params.transitionMs, params.curve};
    switch (params.kind) {
        case SxActionKind_Stop:
            result = SxNodePlayer().Stop(this, params.gameObj, fade, params.playingID);
            return true;
        case SxActionKind_Pause:
            result = SxNodePlayer().Pause(this, params.gameObj, fade, params.playingID);
            return true;
        case SxActionKind_Resume:
            // Resume also passes whether flags[2] is set.
            result = SxNodePlayer().Resume(this, params.gameObj, fade, params.flags[2] != 0, params.playingID);
            return true;
        default:
            // Any other kind goes back to the caller with result still at success.
            return false;
    }
}

}  // namespace SX
