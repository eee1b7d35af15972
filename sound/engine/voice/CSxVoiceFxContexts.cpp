/*
 * Answers a voice's plug-in contexts from the playback instance each was given. Without an
 * instance every answer falls back: playing ID 0, loop count 0, media ID -1, and held media goes
 * unnoted.
 */
#include "sound/engine/voice/CSxVoiceFxContexts.h"

#include "sound/engine/upper/CSxPBI.h"
#include "sound/engine/voice/SxInsertFx.h"

namespace SX {

void CSxInsertFXContext::SetInstance(CSxPBI* instance) {
    m_instance = instance;
    // Media the effect already holds is noted again against the new instance, so it is counted as
    // that instance's.
    if (m_instance) ForEachHeld([this](const SxHeldMedia& held) { OnMediaHeld(held); });
}

void CSxInsertFXContext::OnMediaHeld(const SxHeldMedia& media) {
    if (m_instance) m_instance->NoteHeldMedia(media.holder, media.data, true);
}

SxPlayingID CSxInsertFXContext::GetPlayingID() const { return m_instance ? m_instance->PlayingID() : 0; }

int32_t CSxInsertFXContext::MediaID(uint32_t dataIndex) const {
    return m_instance ? SxGetInsertFxMediaID(*m_instance, Slot(), dataIndex) : -1;
}

uint16_t CSxSourceFXContext::GetNumLoops() const { return m_instance ? m_instance->LoopCount() : 0; }

SxPlayingID CSxSourceFXContext::GetPlayingID() const { return m_instance ? m_instance->PlayingID() : 0; }

}  // namespace SX
