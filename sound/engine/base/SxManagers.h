#pragma once
// The sound engine's managers as the code below the public API reaches them: one accessor per
// manager, so that a folder includes this header and the headers of the managers it uses, not
// the engine object that holds them all (sound/engine/CSxEngine.h, at the top of the engine).
// Each accessor stops loudly when no engine object exists (a wiring fault is heard as a stop at
// the fault, not as silence); the public calls, which a game may make before Init or after Term,
// ask SxEngineExists at their entry and give their documented failure without one.
namespace SX {

class CSxAudioMgr;
class CSxBankMgr;
class CSxEnvironmentsMgr;
class CSxObjectIndex;
class CSxPathMgr;
class CSxPlayingMgr;
class CSxPositionRepository;
class CSxRTPCMgr;
class CSxRegistryMgr;
class CSxStateMgr;
class CSxTransitionMgr;
class ISxMediaPreparation;

bool SxEngineExists();

CSxObjectIndex& SxObjectIndex();
CSxTransitionMgr& SxTransitionMgr();
CSxRTPCMgr& SxRTPCMgr();
CSxEnvironmentsMgr& SxEnvironmentsMgr();
CSxPositionRepository& SxPositionRepository();
CSxPlayingMgr& SxPlayingMgr();
CSxRegistryMgr& SxRegistryMgr();
CSxPathMgr& SxPathMgr();
CSxStateMgr& SxStateMgr();
CSxAudioMgr& SxAudioMgr();
CSxBankMgr& SxBankMgr();
// The bank manager as the sounds' sources prepare their media.
ISxMediaPreparation& SxMediaPreparation();

}  // namespace SX
