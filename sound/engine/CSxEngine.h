#pragma once
// The sound engine's managers and their one owner. The members are declared in the order the
// managers depend on one another, so C++ constructs them in that order and destroys them in the
// reverse; Start initialises them in the same order and Stop terminates them in the reverse,
// with the audio and bank threads stopped first. Exactly one engine object exists at a time
// (SX::SoundEngine::Init makes it in the default pool; a test of a few managers makes one of its
// own and initialises only those), and the code below the public API reaches each manager
// through its accessor (sound/engine/base/SxManagers.h), which stops loudly when no engine
// object exists: a wiring fault is heard as a stop at the fault, not as silence.
#include "sound/engine/base/SxInitSettings.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/base/SxTypes.h"
#include "sound/engine/audio/CSxAudioMgr.h"
#include "sound/engine/bank/CSxBankMgr.h"
#include "sound/engine/environments/CSxEnvironmentsMgr.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/mixbus/SxMixLookups.h"
#include "sound/engine/paths/CSxPathMgr.h"
#include "sound/engine/playing/CSxPlayingMgr.h"
#include "sound/engine/positions/CSxPositionRepository.h"
#include "sound/engine/registry/CSxRegistryMgr.h"
#include "sound/engine/rtpc/CSxRTPCMgr.h"
#include "sound/engine/states/CSxStateMgr.h"
#include "sound/engine/transitions/CSxTransitionMgr.h"

namespace SX {

class CSxEngine final : public ISxManagers, public ISxMixLookups {
public:
    // Installs its managers (sound/engine/base/SxManagers.h) and the answers of its loaded buses
    // and effects to the mix nodes (sound/engine/mixbus/SxMixLookups.h), and becomes the engine
    // SxEngine() returns; a second one while this one lives is a fault.
    CSxEngine();
    ~CSxEngine();
    CSxEngine(const CSxEngine&) = delete;
    CSxEngine& operator=(const CSxEngine&) = delete;

    // Initialises the managers in their order, then the lower engine, the hierarchy and the
    // audio manager with its thread, then the bank manager with its thread. On a failure the
    // caller calls Stop, which is safe after any prefix of this.
    SXRESULT Start(const SxInitSettings& settings, const SxPlatformInitSettings& platformSettings);
    // Stops both threads, then terminates everything Start began, in the reverse order.
    void Stop();

    CSxObjectIndex& ObjectIndex() override { return m_objectIndex; }
    CSxRTPCMgr& RTPCMgr() override { return m_rtpcMgr; }
    CSxEnvironmentsMgr& EnvironmentsMgr() override { return m_environmentsMgr; }
    CSxPlayingMgr& PlayingMgr() override { return m_playingMgr; }
    CSxPositionRepository& PositionRepository() override { return m_positionRepository; }
    CSxRegistryMgr& RegistryMgr() override { return m_registryMgr; }
    CSxTransitionMgr& TransitionMgr() override { return m_transitionMgr; }
    CSxPathMgr& PathMgr() override { return m_pathMgr; }
    CSxStateMgr& StateMgr() override { return m_stateMgr; }
    CSxAudioMgr& AudioMgr() override { return m_audioMgr; }
    CSxBankMgr& BankMgr() override { return m_bankMgr; }
    ISxMediaPreparation& MediaPreparation() override { return m_bankMgr; }

    // The master bus and the effects of the loaded banks (CSxEngineMixLookups.cpp).
    ISxBusObject* MasterMixBus() override;
    ISxEffectObject* FindEffectObject(SxUniqueID effectID, bool shareSet) override;
    SxFxSlotInfo EnvironmentFx(SxUniqueID environmentID, uint32_t slot) override;
    bool EnvironmentVolumes(SxUniqueID environmentID, float volumes[6]) override;

private:
    SXRESULT StartAudio(const SxInitSettings& settings, const SxPlatformInitSettings& platformSettings);
    SXRESULT StartBanks(const SxInitSettings& settings, const SxPlatformInitSettings& platformSettings);

    // Each manager comes after those it calls: the game parameters and states ramp through the
    // transitions, the playing IDs keep their positions in the repository, and a game object
    // leaving the registry unsubscribes from the game parameters.
    CSxObjectIndex m_objectIndex;
    bool m_curvesBuilt = false;
    CSxTransitionMgr m_transitionMgr;
    CSxRTPCMgr m_rtpcMgr;
    CSxEnvironmentsMgr m_environmentsMgr;
    CSxPositionRepository m_positionRepository;
    CSxPlayingMgr m_playingMgr;
    CSxRegistryMgr m_registryMgr;
    CSxPathMgr m_pathMgr;
    CSxStateMgr m_stateMgr;
    CSxAudioMgr m_audioMgr;
    CSxBankMgr m_bankMgr;
};

// The engine object that exists, for the code that holds the whole engine (its start and stop,
// the tests); the code below reaches one manager at a time through sound/engine/base/SxManagers.h.
CSxEngine& SxEngine();

}  // namespace SX
