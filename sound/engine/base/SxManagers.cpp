/*
 * Holds the one installed ISxManagers behind a named seam and forwards each per-manager accessor
 * through SxManagers. As a result, every accessor asserts when no engine object is installed, and
 * only SxEngineExists asks without asserting.
 */
#include "sound/engine/base/SxManagers.h"

#include "core/Assert.h"
#include "platform/Seam.h"

namespace SX {

namespace {
platform::Seam<ISxManagers> g_managers("SX::ISxManagers");
}  // namespace

// The result of Install is passed straight back, so the seam's rules decide what is refused.
bool SxSetManagers(ISxManagers* managers) { return g_managers.Install(managers); }
void SxRemoveManagers(ISxManagers* managers) { g_managers.Remove(managers); }

ISxManagers& SxManagers() {
    ISxManagers* managers = g_managers.Installed();
    // This is checked before the dereference, so a call made outside the engine object's lifetime
    // stops here.
    QV_ASSERT(managers, "the sound engine's managers reached while no engine object exists");
    return *managers;
}

bool SxEngineExists() { return g_managers.Installed() != nullptr; }

CSxObjectIndex& SxObjectIndex() { return SxManagers().ObjectIndex(); }
CSxTransitionMgr& SxTransitionMgr() { return SxManagers().TransitionMgr(); }
CSxRTPCMgr& SxRTPCMgr() { return SxManagers().RTPCMgr(); }
CSxEnvironmentsMgr& SxEnvironmentsMgr() { return SxManagers().EnvironmentsMgr(); }
CSxPositionRepository& SxPositionRepository() { return SxManagers().PositionRepository(); }
CSxPlayingMgr& SxPlayingMgr() { return SxManagers().PlayingMgr(); }
CSxRegistryMgr& SxRegistryMgr() { return SxManagers().RegistryMgr(); }
CSxPathMgr& SxPathMgr() { return SxManagers().PathMgr(); }
CSxStateMgr& SxStateMgr() { return SxManagers().StateMgr(); }
CSxAudioMgr& SxAudioMgr() { return SxManagers().AudioMgr(); }
CSxBankMgr& SxBankMgr() { return SxManagers().BankMgr(); }
ISxMediaPreparation& SxMediaPreparation() { return SxManagers().MediaPreparation(); }

}  // namespace SX
