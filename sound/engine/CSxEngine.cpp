/*
 * Brings the sound engine object up and down. The constructor registers the object as the global
 * manager set and mix-lookup provider, and the destructor withdraws both. Start runs each
 * initialisation only while every earlier one succeeded and returns the first failure. StartAudio
 * installs the audio manager's message handlers before its thread starts, and StartBanks sets up
 * bank release before the bank manager starts. Stop halts both worker threads before anything
 * else, so no handler runs during teardown, then terminates the rest in roughly the reverse order.
 */
#include "sound/engine/CSxEngine.h"

#include "core/Assert.h"
#include "sound/engine/SxHierarchyHooks.h"
#include "sound/engine/SxListenerMessages.h"
#include "sound/engine/SxManagerMessages.h"
#include "sound/engine/SxMotionMessages.h"
#include "sound/engine/base/SxBehavioralExtensions.h"
#include "sound/engine/curves/SxCurveTable.h"
#include "sound/engine/lower/CSxLEngine.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/motion/CSxMotionDeviceMgr.h"
#include "sound/engine/plugin/SxPluginTable.h"
#include "sound/engine/upper/CSxURenderer.h"
#include "sound/engine/voice/CSxVoiceMgr.h"

namespace SX {

CSxEngine::CSxEngine() {
    // Because of the &&, the mix lookups are installed only when the managers were; the destructor
    // removes both either way.
    const bool installed = SxSetManagers(this) && SxSetMixLookups(this);
    QV_ASSERT(installed, "one sound engine object at a time");
}

CSxEngine::~CSxEngine() {
    SxRemoveMixLookups(this);
    SxRemoveManagers(this);
}

// The one installer of the managers is the engine object.
CSxEngine& SxEngine() { return static_cast<CSxEngine&>(SxManagers()); }

SXRESULT CSxEngine::Start(const SxInitSettings& settings, const SxPlatformInitSettings& platformSettings) {
    m_objectIndex.Init();
    SXRESULT result = SxCurveTable::BuildAll(333, 333, 255);
    // This is recorded apart from the result, so Stop frees the curve tables only when this build
    // succeeded, even if a later step failed.
    m_curvesBuilt = result == SX_Success;
    if (result == SX_Success) result = m_transitionMgr.Init(settings.maxNumTransitions);
    if (result == SX_Success) result = m_rtpcMgr.Init();
    if (result == SX_Success) result = m_environmentsMgr.Init();
    if (result == SX_Success) result = m_positionRepository.Init();
    if (result == SX_Success) result = m_playingMgr.Init();
    if (result == SX_Success) result = m_registryMgr.Init();
    if (result == SX_Success) result = m_pathMgr.Init(settings.maxNumPaths);
    if (result == SX_Success) result = m_stateMgr.Init();
    if (result == SX_Success) result = StartAudio(settings, platformSettings);
    if (result == SX_Success) result = StartBanks(settings, platformSettings);
    return result;
}

SXRESULT CSxEngine::StartAudio(const SxInitSettings& settings, const SxPlatformInitSettings& platformSettings) {
    // The lower engine comes first; if it fails, nothing else in this method runs and its result
    // is returned.
    SXRESULT result = CSxLEngine::Init(platformSettings);
    if (result != SX_Success) return result;
    // These handlers go in before m_audioMgr.Init and Start, so they are in place before the audio
    // thread runs.
    InstallManagerHandlers(m_audioMgr);
    InstallListenerHandlers(m_audioMgr);
    InstallMotionHandlers(m_audioMgr);
    m_audioMgr.SetHandler(SxMsg_SetPanningRule, [](const SxQueuedMsgHeader& record) {
        CSxLEngine::SetPanningRule(SxMsgAs<SxMsgSetPanningRule>(record).rule);
    });
    result = SxInitHierarchy(m_audioMgr, settings.defaultMemoryThreshold, platformSettings.lowerEngineMemoryThreshold);
    // The voice manager is installed only once the hierarchy's handlers and the upper renderer are
    // up.
    if (result == SX_Success) CSxVoiceMgr::Install();
    if (result == SX_Success) result = m_audioMgr.Init(settings);
    if (result == SX_Success) result = m_audioMgr.Start(platformSettings.audioThread);
    return result;
}

SXRESULT CSxEngine::StartBanks(const SxInitSettings& settings, const SxPlatformInitSettings& platformSettings) {
    // What plays from the bank's media stops before the bank lets its media go.
    m_audioMgr.SetHandler(SxMsg_BankRelease, [](const SxQueuedMsgHeader& record) {
        CSxLoadedBank* bank = SxMsgAs<SxMsgBankRelease>(record).bank;
        CSxURenderer::StopAllOfBank(bank);
        bank->Release();
    });
    const SxMemPoolId mediaPool =
        MemoryMgr::CheckPoolId(settings.preparePoolId) == SX_Success ? settings.preparePoolId : g_DefaultPoolId;
    return m_bankMgr.Init(platformSettings.bankThread, mediaPool);
}

void CSxEngine::Stop() {
    // Both threads stop before anything they call into is torn down.
    m_bankMgr.StopThread();
    m_audioMgr.StopThread();
    // Active() can return null, so motion devices are stopped only when a motion device manager is
    // active.
    if (CSxMotionDeviceMgr* motion = CSxMotionDeviceMgr::Active()) motion->StopAll();
    CSxLEngine::Stop();
    // Voices give back the media they hold before the banks go.
    CSxVoiceMgr::Remove();
    m_bankMgr.Term();
    SxTermHierarchy();
    SxBehavioralExtensions::Call(true);
    SxBehavioralExtensions::Clear();
    CSxLEngine::Term();
    m_audioMgr.Term();
    // The objects leave the index while the managers they subscribe to are still up.
    m_objectIndex.Term();
    m_stateMgr.Term();
    m_pathMgr.Term();
    m_registryMgr.Term();
    m_playingMgr.Term();
    m_positionRepository.Term();
    m_environmentsMgr.Term();
    m_rtpcMgr.Term();
    m_transitionMgr.Term();
    SxPluginTable::Clear();
    // The flag is reset so that a second Stop does not free the tables again.
    if (m_curvesBuilt) SxCurveTable::FreeAll();
    m_curvesBuilt = false;
}

}  // namespace SX
