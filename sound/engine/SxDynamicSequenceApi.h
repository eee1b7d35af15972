#pragma once
// The public calls of the dynamic sequences (dialogue/CSxDynamicSequence.h): a game opens one
// on a game object, fills its playlist and plays it; the calls queue commands the audio thread
// carries out (SxDynamicSequenceApi.cpp).
#include "sound/engine/dialogue/CSxDynamicSequence.h"

namespace SX {

class CSxAudioMgr;

namespace SoundEngine::DynamicSequence {
// A new sequence on the game object; its playing ID, or 0.
SxPlayingID Open(SxGameObjectID gameObject, uint32_t callbackFlags = 0, SxCallbackFunc callback = nullptr,
                 void* cookie = nullptr, uint32_t type = 0);
// 2 for an unknown or closed sequence.
SXRESULT Play(SxPlayingID id, int32_t transitionMs = 0, SxCurveInterpolation curve = SxCurve_Linear);
SXRESULT Pause(SxPlayingID id, int32_t transitionMs = 0, SxCurveInterpolation curve = SxCurve_Linear);
SXRESULT Resume(SxPlayingID id, int32_t transitionMs = 0, SxCurveInterpolation curve = SxCurve_Linear);
SXRESULT Stop(SxPlayingID id, int32_t transitionMs = 0, SxCurveInterpolation curve = SxCurve_Linear);
SXRESULT Break(SxPlayingID id);
// No call reaches the sequence afterwards; it goes once its last item has ended.
SXRESULT Close(SxPlayingID id);
// The playlist, locked for the calling thread until UnlockPlaylist; null for an unknown or
// closed sequence.
SxDynSeqPlaylist* LockPlaylist(SxPlayingID id);
// 2 for an unknown sequence or a thread that did not lock it.
SXRESULT UnlockPlaylist(SxPlayingID id);
}  // namespace SoundEngine::DynamicSequence

// The audio thread's handlers of the sequences' messages: the game object a sequence plays on,
// and the commands the game gives it.
void SxInstallDynamicSequenceHandlers(CSxAudioMgr& mgr);

}  // namespace SX
