/*
 * Forwards a source's start, stop, pause, resume and position to its playback instance, the
 * playing manager and, for position-tracking instances, the position repository.
 */
#include "sound/engine/voice/CSxSrcNotifier.h"

#include <cmath>

#include "sound/engine/base/SxManagers.h"
#include "sound/engine/hierarchy/CSxSoundBase.h"
#include "sound/engine/playing/CSxPlayingMgr.h"
#include "sound/engine/positions/CSxPositionRepository.h"
#include "sound/engine/upper/CSxPBI.h"

namespace SX {

SxPlayingID CSxSrcNotifier::PlayingID() const { return m_instance->PlayingID(); }

bool CSxSrcNotifier::TracksPosition() const { return m_instance->TracksPosition(); }

void CSxSrcNotifier::NotifyStart(float sourceDurationMs) {
    // A duration that is not finite is reported as 0.
    const float duration = std::isfinite(sourceDurationMs) ? sourceDurationMs : 0.0f;
    m_instance->RefreshParameters();
    const float cents = m_instance->Pitch();
    // A pitch that is not a number plays at its own speed.
    const float effective = duration / std::pow(2.0f, std::isfinite(cents) ? cents * 0.00083333335f : 0.0f);
    m_instance->NotifyStarted(effective);
    const SxPlayingID playingID = PlayingID();
    // An instance without a node reports node ID 0.
    SxPlayingMgr().NotifyDuration(playingID, duration, effective, m_instance->Node() ? m_instance->Node()->ID() : 0);
    if (TracksPosition()) SxPositionRepository().AddSource(playingID, this);
}

void CSxSrcNotifier::NotifyStop() {
    // The instance leaves the repository before it is destroyed, since both calls read it.
    if (TracksPosition()) SxPositionRepository().RemoveSource(PlayingID(), this);
    m_instance->Destroy(0);
}

void CSxSrcNotifier::NotifyPause() {
    // A paused position stays where it is between frames.
    if (TracksPosition()) SxPositionRepository().SetRate(PlayingID(), 0.0f);
    m_instance->NotifyPaused();
}

void CSxSrcNotifier::NotifyResume(float pitchRatio) {
    if (TracksPosition()) SxPositionRepository().SetRate(PlayingID(), pitchRatio);
    m_instance->NotifyResumed();
}

void CSxSrcNotifier::NotifyPosition(uint32_t frame, float rate, uint32_t durationFrames, uint32_t sampleRate) {
    if (!TracksPosition()) return;
    SxPositionInfo info;
    info.position = frame;
    info.rate = rate;
    info.duration = durationFrames;
    info.sampleRate = sampleRate;
    SxPositionRepository().UpdatePosition(PlayingID(), info, this);
}

}  // namespace SX
