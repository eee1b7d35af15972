/*
 * Implements the game-facing sound engine API. Init checks its prerequisites, fixes up and stores
 * the settings, then makes the default pool and the engine object; Term tears them down. Almost
 * every other call fills a message record and hands it to the audio manager's queue through Queue,
 * which fails when no engine exists. The audio thread applies the records later, so most results
 * only say whether queuing worked. Calls that carry an event take a reference on it, and that
 * reference is released here whenever the record is never queued.
 */
#include "sound/engine/SxSoundEngine.h"

#include <algorithm>
#include <atomic>

#include "platform/os/Clock.h"
#include "sound/engine/CSxEngine.h"
#include "sound/engine/SxListenerMessages.h"
#include "sound/engine/base/SxBehavioralExtensions.h"
#include "sound/engine/events/CSxEvent.h"
#include "sound/engine/lower/CSxLEngine.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/plugin/SxPluginTable.h"
#include "sound/engine/positions/CSxPositionRepository.h"
#include "sound/engine/records/SxHircReader.h"
#include "sound/engine/registry/CSxRegistryMgr.h"
#include "sound/engine/rtpc/CSxRTPCMgr.h"
#include "sound/engine/states/CSxStateMgr.h"
#include "sound/engine/streamapi/ISxStreams.h"
#include "sound/engine/transitions/CSxTransitionMgr.h"
#include "sound/engine/upper/CSxURenderer.h"
#include "sound/engine/voice/CSxVoiceMgr.h"

namespace SX {
// Stays 0 until Init fills it; Term leaves the last value in place.
float g_fTicksPerMs = 0.0f;
// Copied from the init settings on each Init; null when the settings give none.
SxAssertHook g_pAssertHook = nullptr;
// Set by Init to whether enableGameSyncPreparation is nonzero.
bool g_bGameSyncPreparation = false;
}  // namespace SX

namespace SX::SoundEngine {

namespace {
// The settings of the last Init, with defaults in place of a null record; they are written back
// into the caller's record.
SxInitSettings g_initSettings;
// The platform settings in use, with numRefillsInVoice raised to 4 when it is below 2.
SxPlatformInitSettings g_platformSettings;
// True only between a successful Init and the next Term; a second Init while it is true fails.
bool g_initialized = false;
// Made by Init in the default pool, destroyed by Term.
CSxEngine* g_engineObject = nullptr;
// Shared by PostEvent, PlaySourcePlugin and NextPlayingID. It is pre-incremented, so the first ID
// handed out is 1 and 0 stays free as the failure value. Being atomic, concurrent callers each get
// a distinct value.
std::atomic<uint32_t> g_playingIDCounter{0};
constexpr SxUniqueID kStateNone = 0x2CA33BDBu;  // the ID of the state name "none"

// Enqueues size bytes starting at record.header, so the header must open the record. Callers pass
// a smaller size to cut trailing optional fields, or a larger one when data follows the record in
// the same storage. Returns SX_Fail without an engine, otherwise the audio manager's result.
template <typename Record>
SXRESULT Queue(Record& record, uint32_t size = sizeof(Record)) {
    if (!SxEngineExists()) return SX_Fail;
    return SxAudioMgr().Enqueue(record.header, size);
}

// Builds the one record shape shared by the register, unregister and stop-all messages; type picks
// the message.
SXRESULT QueueGameObject(uint16_t type, SxGameObjectID gameObject) {
    if (!SxEngineExists()) return SX_Fail;
    SxMsgGameObject record;
    record.type = type;
    record.gameObject = gameObject;
    return SxAudioMgr().Enqueue(record, sizeof record);
}

// The mixing kernels' least instruction set.
bool ProcessorHasSSE() {
    // Fills the CPU feature data that __builtin_cpu_supports reads; this is needed when the query
    // can run before static constructors.
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse");
}

}  // namespace

// Value-initialises a fresh record, discarding whatever the caller put in it.
void GetDefaultInitSettings(SxInitSettings& settings) { settings = SxInitSettings(); }

void GetDefaultPlatformInitSettings(SxPlatformInitSettings& settings) {
    CSxLEngine::GetDefaultPlatformInitSettings(settings);
}

// The hardware, memory manager and stream manager are checked before g_initialized, so those
// errors come back even on a running engine. Nothing global changes until every check has passed.
SXRESULT Init(SxInitSettings* settings, SxPlatformInitSettings* platformSettings) {
    if (!ProcessorHasSSE()) return SX_SSENotSupported;
    if (!MemoryMgr::IsInitialized()) return SX_MemoryMgrNotInitialized;
    // Streamed sounds and bank files are read through the stream manager.
    if (!ISxStreamMgr::m_pStreamMgr) return SX_StreamMgrNotInitialized;
    // A running engine keeps its settings: refuse before touching them.
    if (g_initialized) return SX_Fail;
    ResetSettingOwners();
    // The voice limit goes back to its default before the new settings are read, so a previous
    // run's limit does not carry over.
    g_u16MaxNumVoices = kDefaultMaxNumVoices;
    // A null record means all defaults; the copy is what the engine keeps.
    g_initSettings = settings ? *settings : SxInitSettings();
    g_pAssertHook = g_initSettings.assertHook;
    g_bGameSyncPreparation = g_initSettings.enableGameSyncPreparation != 0;
    if (platformSettings)
        g_platformSettings = *platformSettings;
    else
        CSxLEngine::GetDefaultPlatformInitSettings(g_platformSettings);
    // Fewer than two refills is replaced by 4, not clamped to 2: 0 or 1 becomes 4, while 2 and up
    // stay as given.
    if (g_platformSettings.numRefillsInVoice < 2) g_platformSettings.numRefillsInVoice = 4;
    // Writes the adjusted values back, so the caller sees, for example, the 4 refills actually
    // used.
    if (platformSettings) *platformSettings = g_platformSettings;

    // A pool made earlier is reused; only a missing one is created here.
    if (g_DefaultPoolId == SxInvalidPoolId) {
        // Sizes of 64 bytes or less fall back to 0x1000000, that is 16 MiB; 65 is taken as given.
        const uint32_t size = g_initSettings.defaultPoolSize > 64 ? g_initSettings.defaultPoolSize : 0x1000000;
        g_DefaultPoolId = MemoryMgr::CreatePool(nullptr, size, 64, SxMemPool_Heap, 0);
        if (g_DefaultPoolId == SxInvalidPoolId) return SX_InsufficientMemory;
    }
    // Counter ticks per ms: a 10 MHz counter gives 10,000,000 / 1000 = 10,000.
    g_fTicksPerMs = static_cast<float>(platform::CounterFrequency()) / 1000.0f;
    // Allocated from the default pool, so the pool must exist first; Term deletes the object
    // before destroying the pool.
    g_engineObject = SxNew<CSxEngine>(g_DefaultPoolId);
    SXRESULT result =
        g_engineObject ? g_engineObject->Start(g_initSettings, g_platformSettings) : SX_InsufficientMemory;
    // Written back even on failure, so the caller sees the settings that were tried.
    if (settings) *settings = g_initSettings;
    // A failed start goes through Term, so whatever Init made is released and g_initialized stays
    // false.
    if (result == SX_Success)
        g_initialized = true;
    else
        Term();
    return result;
}

// Runs with or without a prior Init; each step checks what exists before releasing it.
void Term() {
    if (g_engineObject) {
        // Stop comes before the delete, so the engine shuts its parts down while its memory still
        // exists.
        g_engineObject->Stop();
        SxDelete(g_DefaultPoolId, g_engineObject);
        g_engineObject = nullptr;
    } else {
        // What a game registers before Init is let go of even when Init never made the engine.
        SxBehavioralExtensions::Call(true);
        SxBehavioralExtensions::Clear();
        SxPluginTable::Clear();
    }
    // The pool goes after the engine object that was allocated in it. The ID is reset so the next
    // Init creates a fresh pool.
    if (g_DefaultPoolId != SxInvalidPoolId) MemoryMgr::DestroyPool(g_DefaultPoolId);
    g_DefaultPoolId = SxInvalidPoolId;
    g_initialized = false;
}

bool IsInitialized() { return g_initialized; }

// SX_Fail without an engine; otherwise the bank manager judges the values.
SXRESULT SetBankLoadIOSettings(float throughput, uint8_t priority) {
    return SxEngineExists() ? SxBankMgr().SetBankLoadIOSettings(throughput, priority) : SX_Fail;
}

// Hands the batch to the audio manager; SX_Fail when no engine exists.
SXRESULT RenderAudio() { return SxEngineExists() ? SxAudioMgr().RenderAudio() : SX_Fail; }

SxPlayingID NextPlayingID() { return ++g_playingIDCounter; }

// Steps run in order, so each failure undoes only what came before: copy the external sources,
// find and reference the event, register the playing ID, queue the record. For example, an unknown
// event with two external sources releases the copied array and returns 0 without consuming a
// playing ID.
SxPlayingID PostEvent(SxUniqueID eventID, SxGameObjectID gameObject, uint32_t callbackFlags, SxCallbackFunc callback,
                      void* cookie, uint32_t externalSourceCount, const SxExternalSourceInfo* externalSources,
                      SxPlayingID callerPlayingID) {
    if (!SxEngineExists()) return 0;
    SxExternalSourceArray* array = nullptr;
    // A nonzero count with a null array is treated as no external sources, not as an error.
    if (externalSourceCount > 0 && externalSources) {
        array = SxExternalSourceArray::Create(externalSources, externalSourceCount);
        if (!array) return 0;
    }
    ISxPostedEvent* event = SxFindEventAndAddRef(eventID);
    // An ID is taken only for an event that was found.
    const SxPlayingID playingID = event ? ++g_playingIDCounter : 0;
    if (event) {
        SxPostInfo post;
        post.eventID = eventID;
        post.playingID = playingID;
        post.gameObj = gameObject;
        post.callback = callback;
        post.pCookie = cookie;
        post.flags = callbackFlags;
        // The ID is registered before the record is queued. A failure drops the event reference
        // and falls into the cleanup below.
        if (SxPlayingMgr().AddPlayingID(post) != SX_Success) {
            event->Release();
            event = nullptr;
        }
    }
    if (!event) {
        if (array) array->Release();
        return 0;
    }
    SxMsgPostEvent record;
    record.gameObject = gameObject;
    record.playingID = playingID;
    record.callerPlayingID = callerPlayingID;
    // From here the record carries the event reference and the array.
    record.externalSources.array = array;
    record.event = event;
    if (Queue(record) != SX_Success) {
        // Nothing will apply the record: undo what it would have balanced.
        SxPlayingMgr().RemovePendingCount(playingID);
        event->Release();
        if (array) array->Release();
        return 0;
    }
    return playingID;
}

// Hashes the name with GetIDFromString, so an unknown name behaves like an unknown ID.
SxPlayingID PostEvent(const char* eventName, SxGameObjectID gameObject, uint32_t callbackFlags, SxCallbackFunc callback,
                      void* cookie, uint32_t externalSourceCount, const SxExternalSourceInfo* externalSources,
                      SxPlayingID callerPlayingID) {
    return PostEvent(GetIDFromString(eventName), gameObject, callbackFlags, callback, cookie, externalSourceCount,
                     externalSources, callerPlayingID);
}

void CancelEventCallback(SxPlayingID playingID) {
    if (SxEngineExists()) SxPlayingMgr().CancelEventCallback(playingID);
}

void CancelEventCallbackCookie(void* cookie) {
    if (SxEngineExists()) SxPlayingMgr().CancelEventCallbackCookie(cookie);
}

// A null output is rejected before the engine check, so nothing is written; without an engine the
// output is set to 0.
SXRESULT GetSourcePlayPosition(SxPlayingID playingID, int32_t* positionMs, bool extrapolate) {
    if (!positionMs) return SX_InvalidParameter;
    if (!SxEngineExists()) {
        *positionMs = 0;
        return SX_Fail;
    }
    return SxPositionRepository().GetCurrPosition(playingID, positionMs, extrapolate);
}

void SetStateHook(ISxStateHook* hook) {
    // The audio frame calls the hook: change it only between frames.
    platform::Lock lock(g_csMain);
    CSxStateMgr::SetStateHook(hook);
}

void RemoveStateHook(ISxStateHook* hook) {
    // Same lock as SetStateHook, so removal cannot interleave with a frame.
    platform::Lock lock(g_csMain);
    CSxStateMgr::RemoveStateHook(hook);
}

void SetHircObjectHook(ISxHircObjectReader* reader) {
    // Banks read records under the global audio lock.
    platform::Lock lock(g_csMain);
    SxSetHircObjectHook(reader);
}

void RemoveHircObjectHook(ISxHircObjectReader* reader) {
    platform::Lock lock(g_csMain);
    SxRemoveHircObjectHook(reader);
}

// With transitionMs 0 the record keeps its default type and is queued without the trailing
// transitionMs and curve, so those two fields must stay last in SxMsgSetRTPC. A nonzero transition
// switches the type and sends the full record.
SXRESULT SetRTPCValue(SxUniqueID gameParameter, float value, SxGameObjectID gameObject, int32_t transitionMs,
                      SxCurveInterpolation curve) {
    SxMsgSetRTPC record;
    if (transitionMs != 0) record.header.type = SxMsg_SetRTPCWithTransition;
    record.gameParameter = gameParameter;
    record.value = value;
    record.gameObject = gameObject;
    record.transitionMs = transitionMs;
    record.curve = curve;
    return Queue(record,
                 transitionMs != 0 ? sizeof record : sizeof record - sizeof record.transitionMs - sizeof record.curve);
}

SXRESULT SetState(SxStateGroupID group, SxUniqueID state) {
    SxMsgSetState record;
    record.group = group;
    // kStateNone is sent as 0, so naming that state and passing 0 queue the same record.
    record.state = state == kStateNone ? 0 : state;
    return Queue(record);
}

SXRESULT SetSwitch(SxUniqueID switchGroup, SxUniqueID switchState, SxGameObjectID gameObject) {
    SxMsgSetSwitch record;
    record.gameObject = gameObject;
    record.switchGroup = switchGroup;
    record.switchState = switchState;
    return Queue(record);
}

SXRESULT RegisterGameObj(SxGameObjectID gameObject) {
    // 0 is never accepted, and SxAllGameObjects is refused here because it addresses every object.
    if (gameObject == 0 || gameObject == SxAllGameObjects) return SX_Fail;
    return QueueGameObject(SxMsg_RegisterGameObj, gameObject);
}

SXRESULT UnregisterGameObj(SxGameObjectID gameObject) {
    // SxAllGameObjects is let through here, because UnregisterAllGameObj sends it to unregister
    // every object.
    if (gameObject == 0) return SX_Fail;
    return QueueGameObject(SxMsg_UnregisterGameObj, gameObject);
}

SXRESULT UnregisterAllGameObj() { return QueueGameObject(SxMsg_UnregisterGameObj, SxAllGameObjects); }

SXRESULT SetPosition(SxGameObjectID gameObject, const SxSoundPosition& position, uint32_t listener) {
    if (gameObject == 0) return SX_Fail;
    SxMsgSetPosition record;
    record.gameObject = gameObject;
    record.position = position;
    // Only the low 5 bits are kept: listener 33 is queued as 1.
    record.listener = listener & 31;
    return Queue(record);
}

SXRESULT SetMultiplePositions(SxGameObjectID gameObject, const SxSoundPosition* positions, uint16_t count,
                              uint32_t type) {
    // type must be 0, 1 or 2, and a null array is accepted only with count 0.
    if (type > 2 || (count > 0 && !positions)) return SX_InvalidParameter;
    // The positions follow the record in one buffer, so the total must fit one queue chunk. count
    // is 16 bits, so the product stays far below 32-bit overflow.
    const uint32_t size = sizeof(SxMsgSetMultiplePositions) + count * sizeof(SxSoundPosition);
    if (size > SxChunkRing::kChunkSize) return SX_Fail;
    // A stack buffer of one chunk, aligned for the record; placement new gives the record its
    // default member values inside it.
    alignas(8) uint8_t storage[SxChunkRing::kChunkSize];
    auto* record = new (storage) SxMsgSetMultiplePositions;
    record->gameObject = gameObject;
    record->count = count;
    record->type = type;
    // Positions are written right after the record, where the size computed above counts them.
    auto* out = reinterpret_cast<SxSoundPosition*>(storage + sizeof(SxMsgSetMultiplePositions));
    for (uint16_t i = 0; i < count; ++i) out[i] = positions[i];
    // The queued size covers the record and its positions; count 0 queues the record alone.
    return Queue(*record, size);
}

void StopAll(SxGameObjectID gameObject) {
    // Only a successfully queued stop of every object is followed by RenderAudio, which closes the
    // batch at once. Per-object stops wait for the game's next RenderAudio.
    if (QueueGameObject(SxMsg_StopAll, gameObject) == SX_Success && gameObject == SxAllGameObjects) RenderAudio();
}

void StopPlayingID(SxPlayingID playingID, int32_t transitionMs, SxCurveInterpolation curve) {
    SxMsgStopPlayingID record;
    record.playingID = playingID;
    record.transitionMs = transitionMs;
    record.curve = curve;
    // The queue result is dropped, so the caller cannot tell whether the stop was queued.
    Queue(record);
}

SXRESULT SetRTPCValue(const char* gameParameter, float value, SxGameObjectID gameObject, int32_t transitionMs,
                      SxCurveInterpolation curve) {
    return SetRTPCValue(GetIDFromString(gameParameter), value, gameObject, transitionMs, curve);
}

// Sized like SetRTPCValue: without a transition, transitionMs and curve are cut from the queued
// record.
SXRESULT ResetRTPCValue(SxUniqueID gameParameter, SxGameObjectID gameObject, int32_t transitionMs,
                        SxCurveInterpolation curve) {
    SxMsgResetRTPC record;
    if (transitionMs != 0) record.header.type = SxMsg_ResetRTPCWithTransition;
    record.gameParameter = gameParameter;
    record.gameObject = gameObject;
    record.transitionMs = transitionMs;
    record.curve = curve;
    return Queue(record,
                 transitionMs != 0 ? sizeof record : sizeof record - sizeof record.transitionMs - sizeof record.curve);
}

SXRESULT SetState(const char* group, const char* state) {
    return SetState(GetIDFromString(group), GetIDFromString(state));
}

// Same "none" mapping as SetState, plus the two flags that the public SetState leaves at their
// defaults.
SXRESULT SetStateInternal(SxStateGroupID group, SxUniqueID state, bool skipTransition, bool skipNotification) {
    SxMsgSetState record;
    record.group = group;
    record.state = state == kStateNone ? 0 : state;
    record.skipTransition = skipTransition;
    record.skipNotification = skipNotification;
    return Queue(record);
}

SXRESULT SetSwitch(const char* switchGroup, const char* switchState, SxGameObjectID gameObject) {
    return SetSwitch(GetIDFromString(switchGroup), GetIDFromString(switchState), gameObject);
}

SXRESULT PostTrigger(SxUniqueID trigger, SxGameObjectID gameObject) {
    SxMsgTrigger record;
    record.gameObject = gameObject;
    record.trigger = trigger;
    return Queue(record);
}

SXRESULT PostTrigger(const char* trigger, SxGameObjectID gameObject) {
    return PostTrigger(GetIDFromString(trigger), gameObject);
}

SXRESULT SetActiveListeners(SxGameObjectID gameObject, uint32_t listenerMask) {
    SxMsgSetActiveListeners record;
    record.gameObject = gameObject;
    record.listenerMask = listenerMask;
    return Queue(record);
}

SXRESULT SetListenerPosition(const SxListenerPosition& position, uint32_t listener) {
    SxMsgSetListenerPosition record;
    record.listener = listener;
    record.position = position;
    return Queue(record);
}

SXRESULT SetListenerSpatialization(uint32_t listener, bool spatialized, const float* volumes) {
    SxMsgSetListenerSpatialization record;
    record.listener = listener;
    record.spatialized = spatialized;
    record.volumesPresent = volumes != nullptr;
    // Exactly six volumes are read from a non-null pointer. With null, volumesPresent is false and
    // record.volumes keeps its defaults.
    if (volumes) std::copy(volumes, volumes + 6, record.volumes);
    return Queue(record);
}

SXRESULT SetListenerPipeline(uint32_t listener, bool audio, bool motion) {
    SxMsgSetListenerPipeline record;
    record.listener = listener;
    record.audio = audio;
    record.motion = motion;
    return Queue(record);
}

SXRESULT SetListenerScalingFactor(uint32_t listener, float factor) {
    // Written as a negated greater-than, so NaN, 0 and negatives all fail.
    if (!(factor > 0.0f)) return SX_InvalidParameter;
    SxMsgTargetValue<SxMsg_SetListenerScaling> record;
    record.target = listener;
    record.value = factor;
    return Queue(record);
}

SXRESULT SetGameObjectEnvironmentsValues(SxGameObjectID gameObject, const SxEnvironmentValue* values, uint32_t count) {
    if (count > 4 || (count > 0 && !values)) return SX_InvalidParameter;
    // Pairwise duplicate check; with at most 4 values it makes at most 6 comparisons.
    for (uint32_t i = 0; i < count; ++i)
        for (uint32_t j = i + 1; j < count; ++j)
            if (values[i].environmentID == values[j].environmentID) return SX_InvalidParameter;
    SxMsgSetEnvironmentsValues record;
    record.gameObject = gameObject;
    record.count = count;
    // With count 0 and null values the copy is an empty range.
    std::copy(values, values + count, record.values);
    return Queue(record);
}

SXRESULT SetGameObjectDryLevelValue(SxGameObjectID gameObject, float level) {
    SxMsgTargetValue<SxMsg_SetDryLevel> record;
    record.target = gameObject;
    record.value = level;
    return Queue(record);
}

SXRESULT SetEnvironmentVolumes(SxUniqueID environment, const float volumes[6]) {
    if (!volumes) return SX_InvalidParameter;
    SxMsgSetEnvironmentVolumes record;
    record.environment = environment;
    std::copy(volumes, volumes + 6, record.volumes);
    return Queue(record);
}

SXRESULT BypassEnvironment(SxUniqueID environment, bool bypass) {
    SxMsgBypassEnvironment record;
    record.environment = environment;
    record.bypass = bypass;
    return Queue(record);
}

SXRESULT SetObjectObstructionAndOcclusion(SxGameObjectID gameObject, uint32_t listener, float obstruction,
                                          float occlusion) {
    SxMsgSetObstructionAndOcclusion record;
    record.gameObject = gameObject;
    record.listener = listener;
    record.obstruction = obstruction;
    record.occlusion = occlusion;
    return Queue(record);
}

SXRESULT SetAttenuationScalingFactor(SxGameObjectID gameObject, float factor) {
    // Same positivity test as the listener scaling factor, NaN included.
    if (!(factor > 0.0f)) return SX_InvalidParameter;
    SxMsgTargetValue<SxMsg_SetAttenuationScaling> record;
    record.target = gameObject;
    record.value = factor;
    return Queue(record);
}

namespace {
// Queues a record that holds a reference to the event; the reference goes when queuing fails.
template <typename Record>
SXRESULT QueueWithEvent(SxUniqueID eventID, Record& record) {
    // No event lookup happens without an engine; Queue checks again.
    if (!SxEngineExists()) return SX_Fail;
    record.event = SxFindEventAndAddRef(eventID);
    if (!record.event) return SX_Fail;
    const SXRESULT result = Queue(record);
    // Released only on failure; once queued, the reference travels with the record.
    if (result != SX_Success) record.event->Release();
    return result;
}
}  // namespace

SXRESULT ExecuteActionOnEvent(SxUniqueID event, SxActionOnEventKind kind, SxGameObjectID gameObject,
                              int32_t transitionMs, SxCurveInterpolation curve, SxPlayingID playingID) {
    SxMsgExecuteActionOnEvent record;
    record.gameObject = gameObject;
    record.kind = kind;
    record.transitionMs = transitionMs;
    record.curve = curve;
    record.playingID = playingID;
    return QueueWithEvent(event, record);
}

SXRESULT SeekOnEvent(SxUniqueID event, SxGameObjectID gameObject, int32_t positionMs, bool snapToMarker) {
    SxMsgSeekOnEvent record;
    record.gameObject = gameObject;
    record.position.positionMs = positionMs;
    record.snapToMarker = snapToMarker;
    return QueueWithEvent(event, record);
}

SXRESULT SeekOnEvent(SxUniqueID event, SxGameObjectID gameObject, float fraction, bool snapToMarker) {
    SxMsgSeekOnEvent record;
    record.gameObject = gameObject;
    record.position.fraction = fraction;
    // isFraction tells which member of position holds the value; the ms overload does not set it.
    record.isFraction = 1;
    record.snapToMarker = snapToMarker;
    return QueueWithEvent(event, record);
}

SxPlayingID PlaySourcePlugin(uint32_t pluginID, uint32_t companyID, SxGameObjectID gameObject) {
    SxMsgSourcePlugin record;
    record.gameObject = gameObject;
    // The ID is taken before queuing, so a failed queue still consumes a counter value.
    record.playingID = ++g_playingIDCounter;
    record.pluginID = pluginID;
    record.companyID = companyID;
    return Queue(record) == SX_Success ? record.playingID : 0;
}

SXRESULT StopSourcePlugin(uint32_t pluginID, uint32_t companyID, SxPlayingID playingID) {
    SxMsgSourcePlugin record;
    record.playingID = playingID;
    record.pluginID = pluginID;
    record.companyID = companyID;
    // stop turns the same record into a stop request for the given playing ID, with gameObject
    // left unset.
    record.stop = 1;
    return Queue(record);
}

SXRESULT SetEffect(SxUniqueID nodeID, uint32_t slot, SxUniqueID effectID) {
    SxMsgSetEffect record;
    record.nodeID = nodeID;
    record.slot = slot;
    record.effectID = effectID;
    return Queue(record);
}

SXRESULT SetPanningRule(uint32_t rule) {
    SxMsgSetPanningRule record;
    record.rule = rule;
    return Queue(record);
}

uint32_t GetPanningRule() {
    // The audio thread applies a queued rule under the audio lock.
    platform::Lock lock(g_csMain);
    return CSxLEngine::PanningRule();
}
// Read without the lock, unlike GetPanningRule.
uint32_t GetSpeakerConfiguration() { return CSxLEngine::ChannelMask(); }

SXRESULT AddBehavioralExtension(SxBehavioralExtension function) { return SxBehavioralExtensions::Add(function); }
SXRESULT RemoveBehavioralExtension(SxBehavioralExtension function) { return SxBehavioralExtensions::Remove(function); }

SXRESULT RegisterGlobalCallback(SxBehavioralExtension function) {
    platform::Lock lock(g_csMain);
    return SxBehavioralExtensions::Add(function);
}

SXRESULT UnregisterGlobalCallback(SxBehavioralExtension function) {
    platform::Lock lock(g_csMain);
    return SxBehavioralExtensions::Remove(function);
}

SXRESULT StopOutputCapture() { return static_cast<SXRESULT>(4); }

}  // namespace SX::SoundEngine

namespace SX::MotionEngine {

using SoundEngine::Queue;

namespace {
// Add and remove share one record type; add selects which one the handler performs, and removal
// passes null initData.
SXRESULT QueueDevice(uint8_t player, uint16_t companyID, uint16_t deviceID, void* initData, bool add) {
    SxMsgMotionPlayerDevice record;
    record.player = player;
    record.companyID = companyID;
    record.deviceID = deviceID;
    record.initData = initData;
    record.add = add;
    return Queue(record);
}
}  // namespace

SXRESULT AddPlayerMotionDevice(uint8_t player, uint16_t companyID, uint16_t deviceID, void* initData) {
    return QueueDevice(player, companyID, deviceID, initData, true);
}

SXRESULT RemovePlayerMotionDevice(uint8_t player, uint16_t companyID, uint16_t deviceID) {
    return QueueDevice(player, companyID, deviceID, nullptr, false);
}

SXRESULT SetPlayerListener(uint8_t player, uint8_t listener) {
    SxMsgMotionSetPlayerListener record;
    record.player = player;
    record.listener = listener;
    return Queue(record);
}

SXRESULT SetPlayerVolume(uint8_t player, float volumeDb) {
    SxMsgMotionSetPlayerVolume record;
    record.player = player;
    record.volumeDb = volumeDb;
    return Queue(record);
}

}  // namespace SX::MotionEngine
