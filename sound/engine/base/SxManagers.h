#pragma once
// The sound engine's managers as the code below the public API reaches them: one accessor per
// manager, so that a folder includes this header and the headers of the managers it uses, not
// the engine object that holds them all (sound/engine/CSxEngine.h, at the top of the engine).
// That object installs itself here as it is made and takes itself out as it goes, a seam
// (docs/seams.md), so that this lowest folder defines the accessors. Each accessor stops loudly
// when no engine object exists (a wiring fault is heard as a stop at the fault, not as silence);
// the public calls, which a game may make before Init or after Term, ask SxEngineExists at their
// entry and give their documented failure without one.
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

// The managers of the one engine object.
class ISxManagers {
public:
    virtual CSxObjectIndex& ObjectIndex() = 0;
    virtual CSxTransitionMgr& TransitionMgr() = 0;
    virtual CSxRTPCMgr& RTPCMgr() = 0;
    virtual CSxEnvironmentsMgr& EnvironmentsMgr() = 0;
    virtual CSxPositionRepository& PositionRepository() = 0;
    virtual CSxPlayingMgr& PlayingMgr() = 0;
    virtual CSxRegistryMgr& RegistryMgr() = 0;
    virtual CSxPathMgr& PathMgr() = 0;
    virtual CSxStateMgr& StateMgr() = 0;
    virtual CSxAudioMgr& AudioMgr() = 0;
    virtual CSxBankMgr& BankMgr() = 0;
    virtual ISxMediaPreparation& MediaPreparation() = 0;

protected:
    ~ISxManagers() = default;
};

// Installs the engine object's managers (the first installed stays; a second, or null, is refused
// with the seam's line, and false); only the one installed removes itself.
bool SxSetManagers(ISxManagers* managers);
void SxRemoveManagers(ISxManagers* managers);
// The installed managers; stops loudly while none are.
ISxManagers& SxManagers();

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
