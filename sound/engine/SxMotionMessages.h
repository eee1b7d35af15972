#pragma once
// The audio thread's handlers of the motion calls of the sound engine's API: they reach the
// motion device manager through the audio manager's queue.
namespace SX {

class CSxAudioMgr;

void InstallMotionHandlers(CSxAudioMgr& mgr);

}  // namespace SX
