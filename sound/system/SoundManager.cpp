/*
 * Starts and ends the sound engine and everything it runs on, then keeps what the game loads and
 * plays in it. StartEngine brings up memory, streaming, the file device, the engine, the music
 * engine, plug-ins and the listener pipeline in that order, setting a flag after each stage. Init
 * then loads packages, Init.bnk, the configured banks and prepared events. Posts are remembered so
 * that Term can cancel, stop and unload in reverse, and the destructor ends only the stages whose
 * flags were set. Failures are both logged and kept in failures_.
 */
#include "sound/system/SoundManager.h"

#include <algorithm>
#include <cmath>

#include "core/Logger.h"
#include "core/NeededData.h"
#include "core/RunFailures.h"
#include "engine/GameObject.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/bank/SxBankCalls.h"
#include "sound/engine/lower/CSxLEngine.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/playing/CSxPlayingMgr.h"
#include "sound/engine/vorbis/CSxSrcBankVorbis.h"
#include "sound/music/SxMusicEngine.h"
#include "sound/plugins/effects/SxEffectPluginsRegistry.h"
#include "sound/plugins/motion/SxMotionPluginsRegistry.h"
#include "sound/plugins/studio/StudioPlugins.h"
#include "sound/plugins/synth/SxSourcePluginsRegistry.h"
#include "sound/stream/SxStreamMgr.h"
#include "sound/stream/manager/CSxStreamMgr.h"
#include "sound/system/ResultWords.h"
#include "sound/system/SxBankHooks.h"

namespace SD {
namespace {

constexpr uint32_t kMaxPools = 20;
constexpr uint32_t kEnginePoolSize = 0x500000;
constexpr int32_t kDefaultPool = -1;
constexpr char kInitBank[] = "Init.bnk";

// The music engine is started after the sound engine, with its default settings, and ended
// before it.
SX::SXRESULT StartMusicEngine() {
    SX::SxMusicSettings settings;
    SX::MusicEngine::GetDefaultInitSettings(settings);
    return SX::MusicEngine::Init(&settings);
}

// A zero ID stands for the default object, which Init registers as "Dummy", so posts without an
// object still reach a registered one.
SX::SxGameObjectID ObjectOrDefault(SX::SxGameObjectID object) { return object ? object : kDefaultSoundObject; }

// The engine takes a file it cannot open for a missing one, or tells no reason; a file there
// that cannot be read is told with its own (a folder, no permission).
std::string FileResultWords(SX::SXRESULT result, const std::string& path,
                            std::string (*words)(SX::SXRESULT) = ResultWords) {
    if (result != SX::SX_Success) {
        // Only on failure is the file itself checked. An answer of "is missing", or none, defers
        // to the engine's words, so only other reasons, such as a folder in the file's place,
        // replace them.
        const std::string why = SD::WhyUnreadable(path);
        if (!why.empty() && why != "is missing") return "it " + why;
    }
    return words(result);
}

// A bank the bank reader refused for a part of it is told in the reader's words, which its own
// line gave with the part it refused; the other results in the engine's words.
std::string BankWords(SX::SXRESULT result) {
    const std::string refused = SX::CSxBankMgr::FailureWords(SX::SX_Fail);
    // The engine's words for a result are compared with its words for SX_Fail. When they match,
    // the refusal phrase is used; otherwise the general result words are.
    return SX::CSxBankMgr::FailureWords(result) == refused ? refused : ResultWords(result);
}

std::wstring Widen(const std::string& text) {
    // Names are cut to 255 characters, and each byte becomes one wide character of the same value.
    const std::string cut = text.substr(0, 255);
    return std::wstring(cut.begin(), cut.end());
}

// A listener vector the engine can take: no NaN, infinity or denormal.
bool Usable(float v) { return std::fpclassify(v) == FP_ZERO || std::fpclassify(v) == FP_NORMAL; }

}  // namespace

// Splits on single spaces, dropping empty pieces, so "A.bnk  B.bnk " gives {"A.bnk", "B.bnk"} and
// an empty text gives none. The loop runs while start is at most the size, so the last name after
// the final space is still taken.
std::vector<std::string> SplitNames(const std::string& text) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// Only stores the settings; nothing starts until Init.
Manager::Manager(Settings settings) : settings_(std::move(settings)) {}

// Stages end in the reverse of their start: hooks, music, sound engine, the device before its
// stream manager, then memory. Each runs only if its flag was set, so a start that failed halfway
// ends just what began.
Manager::~Manager() {
    if (hooksInstalled_) RemoveBankHooks();
    if (musicStarted_) SX::MusicEngine::Term();
    if (engineStarted_ && SX::SoundEngine::IsInitialized()) SX::SoundEngine::Term();
    if (streamsCreated_ && SX::ISxStreamMgr::m_pStreamMgr) {
        lowLevelIO_.Term();
        SX::ISxStreamMgr::m_pStreamMgr->Destroy();
    }
    if (memoryStarted_ && SX::MemoryMgr::IsInitialized()) SX::MemoryMgr::Term();
}

std::string Manager::NamedBy(const char* keys) const {
    return settings_.source.empty() ? std::string() : " (" + settings_.source + " " + keys + ")";
}

void Manager::Fail(const std::string& what) {
    failures_.push_back(what);
    SD_WARNING(Debug::kLogError, "Sound: %s", what.c_str());
}

// Each stage needs the ones before it. A failing stage returns false at once, leaving the flags
// already set for the destructor.
bool Manager::StartEngine() {
    SX::SxMemoryMgrSettings memory;
    memory.maxPools = kMaxPools;
    SX::SXRESULT result = SX::MemoryMgr::Init(&memory);
    if (result != SX::SX_Success) {
        Fail("SX::MemoryMgr::Init() failed: " + ResultWords(result));
        return false;
    }
    memoryStarted_ = true;
    SX::SxStreamMgrSettings streams;
    SX::StreamMgr::GetDefaultSettings(streams);
    if (!SX::StreamMgr::Create(streams)) {
        Fail("SX::StreamMgr::Create() failed");
        return false;
    }
    streamsCreated_ = true;
    SX::SxDeviceSettings device;
    SX::StreamMgr::GetDefaultDeviceSettings(device);
    // Only "Deferred" changes the device's scheduler; any other setting keeps the default.
    if (settings_.deferredStreams) device.schedulerTypeFlags = SX::SX_SCHEDULER_DEFERRED_LINED_UP;
    result = lowLevelIO_.Init(device);
    if (result != SX::SX_Success) {
        Fail("the device that streams sounds from files did not start: " + ResultWords(result));
        return false;
    }
    SX::SxInitSettings init;
    SX::SxPlatformInitSettings platform;
    SX::SoundEngine::GetDefaultInitSettings(init);
    SX::SoundEngine::GetDefaultPlatformInitSettings(platform);
    init.defaultPoolSize = kEnginePoolSize;
    platform.lowerEnginePoolSize = kEnginePoolSize;
    init.enableGameSyncPreparation = settings_.gameSyncPreparation ? 1 : 0;
    result = SX::SoundEngine::Init(&init, &platform);
    if (result != SX::SX_Success) {
        Fail("SX::SoundEngine::Init() failed: " + ResultWords(result));
        return false;
    }
    engineStarted_ = true;
    // Refused settings leave the defaults: the banks still load.
    const int priority = settings_.bankReadPriority;
    // The range check comes before narrowing to uint8_t, so a priority of 300 given through
    // SetSettings is reported refused instead of wrapping to 44. ReadConfig already limits it to 0
    // to 100.
    result = priority >= 0 && priority <= 255
                 ? SX::SoundEngine::SetBankLoadIOSettings(settings_.bankReadThroughput, static_cast<uint8_t>(priority))
                 : SX::SX_InvalidParameter;
    if (result != SX::SX_Success)
        Fail("the bank read settings (BankReadThroughput " + std::to_string(settings_.bankReadThroughput) +
             ", BankReadPriority " + std::to_string(priority) + ") were refused: " + ResultWords(result));
    // The engine runs on without a device, into a sink that nobody hears.
    if (!SX::CSxLEngine::UsingDeviceSink()) Fail("no sound output device: the sound is not heard");
    result = StartMusicEngine();
    if (result != SX::SX_Success) {
        Fail("SX::MusicEngine::Init() failed: " + ResultWords(result));
        return false;
    }
    musicStarted_ = true;
    // Each registration stands alone: one that fails leaves the others' sounds playing.
    SX::RegisterSourcePlugins();
    SX::RegisterEffectPlugins();
    SX::RegisterStudioPlugins();
    SX::RegisterVorbisCodec();
    // Only the motion plug-ins' result is checked, and its failure ends the start.
    result = SX::RegisterMotionPlugins();
    if (result != SX::SX_Success) {
        Fail("the motion plug-ins did not register: " + ResultWords(result));
        return false;
    }
    SX::MotionEngine::AddPlayerMotionDevice(0, 0, SX::kRumbleDeviceID, nullptr);
    SX::MotionEngine::SetPlayerListener(0, 0);
    if (SX::SoundEngine::SetListenerPipeline(0, true, true) != SX::SX_Success) {
        Fail("SX::SoundEngine::SetListenerPipeline() failed");
        return false;
    }
    return true;
}

// When the start fails, started_ stays false, and with it Update, Term and KeepPrepared do
// nothing.
void Manager::Init() {
    started_ = StartEngine();
    // Nothing can be loaded into an engine that did not start.
    if (!started_) return;
    InstallBankHooks();
    hooksInstalled_ = true;
    // The base path is set before any package or bank is opened. Messages likewise prefix it to
    // the names.
    lowLevelIO_.SetBasePath(Widen(settings_.basePath).c_str());
    for (const std::string& package : SplitNames(settings_.packages)) {
        uint32_t id = 0;
        const SX::SXRESULT result = lowLevelIO_.LoadPackage(Widen(package).c_str(), id);
        // A package whose language did not load still keeps its ID, so Term unloads it.
        if (result == SX::SX_Success || result == SX::SX_LanguageNotLoaded)
            packages_.push_back(id);
        else
            Fail("package \"" + package + "\" did not load: " + FileResultWords(result, settings_.basePath + package) +
                 NamedBy("Packages"));
    }
    // Init.bnk always loads first, even with no Banks configured; its failure is recorded like any
    // other bank's, and the configured banks still load.
    LoadBank(kInitBank);
    for (const std::string& bank : SplitNames(settings_.banks)) LoadBank(bank);
    PrepareEvents();
    // Registered last, under "Dummy", it is the object that ObjectOrDefault maps zero IDs to; Term
    // unregisters it with the rest of objects_.
    RegisterObject(kDefaultSoundObject, "Dummy");
}

void Manager::PrepareEvents() {
    for (const std::string& name : SplitNames(settings_.preparedEvents)) {
        const SX::SxUniqueID id = SX::SoundEngine::GetIDFromString(name.c_str());
        // Events are prepared one at a time, so one that fails does not keep the others back. Only
        // the IDs that succeeded are kept for UnprepareAll.
        const SX::SXRESULT result = SX::SoundEngine::PrepareEvent(SX::SxPreparation_Load, &id, 1);
        if (result == SX::SX_Success)
            preparedEvents_.push_back(id);
        else
            Fail("event \"" + name + "\" was not prepared: " + ResultWords(result) + NamedBy("PreparedEvents"));
    }
}

// Makes the group's prepared values equal to values by loading what is new and unloading what is
// gone. For example, prepared {1, 2} and values {2, 3} give fresh {3} and gone {1}; after both
// calls succeed the record is {2, 3}. The group's type is taken from the latest call.
void Manager::KeepPrepared(uint32_t groupType, uint32_t group, const std::vector<uint32_t>& values) {
    if (!started_) return;
    PreparedGroup& prepared = prepared_[group];
    prepared.type = groupType;
    std::vector<uint32_t> gone, fresh;
    for (uint32_t value : prepared.values)
        if (std::find(values.begin(), values.end(), value) == values.end()) gone.push_back(value);
    for (uint32_t value : values)
        if (std::find(prepared.values.begin(), prepared.values.end(), value) == prepared.values.end())
            fresh.push_back(value);
    // The new values first, so that media both need stay loaded across the change.
    if (!fresh.empty()) {
        const SX::SXRESULT result = SX::SoundEngine::PrepareGameSyncs(
            SX::SxPreparation_Load, groupType, group, fresh.data(), static_cast<uint32_t>(fresh.size()));
        if (result == SX::SX_Success)
            prepared.values.insert(prepared.values.end(), fresh.begin(), fresh.end());
        else
            Fail("values of group " + std::to_string(group) + " were not prepared: " + ResultWords(result));
    }
    // If the unload fails, the gone values stay recorded, so UnprepareAll still unloads them at
    // Term.
    if (!gone.empty() && SX::SoundEngine::PrepareGameSyncs(SX::SxPreparation_Unload, groupType, group, gone.data(),
                                                           static_cast<uint32_t>(gone.size())) == SX::SX_Success) {
        for (uint32_t value : gone)
            prepared.values.erase(std::find(prepared.values.begin(), prepared.values.end(), value));
    }
}

void Manager::UnprepareAll() {
    // Results are not looked at; the records are cleared either way.
    for (SX::SxUniqueID id : preparedEvents_) SX::SoundEngine::PrepareEvent(SX::SxPreparation_Unload, &id, 1);
    preparedEvents_.clear();
    for (auto& [group, prepared] : prepared_)
        if (!prepared.values.empty())
            SX::SoundEngine::PrepareGameSyncs(SX::SxPreparation_Unload, prepared.type, group, prepared.values.data(),
                                              static_cast<uint32_t>(prepared.values.size()));
    prepared_.clear();
}

void Manager::LoadBank(const std::string& name) {
    SX::SxBankID id = 0;
    // lastBankResult_ keeps the latest load or unload result.
    lastBankResult_ = SX::SoundEngine::LoadBank(Widen(name).c_str(), kDefaultPool, id);
    if (lastBankResult_ != SX::SX_Success) {
        std::string why = FileResultWords(lastBankResult_, settings_.basePath + name, BankWords);
        // What the reader refused, with the bank and record at fault when another bank's damage
        // left out an object this one names.
        const std::string refusal = SX::SxBankMgr().Refusal(id);
        // The bank manager's refusal for this bank, when it has one, is appended to the reason.
        if (!refusal.empty()) why += ": " + refusal;
        Fail("bank \"" + name + "\" did not load: " + why);
        // The banks the configuration names hold every sound of the game.
        SD::NoteNeededDataUnread("sound bank \"" + settings_.basePath + name + "\": " + why +
                                 NamedBy("BasePath, Banks"));
        return;
    }
    // A name loaded twice is in bankOrder_ twice but in banks_ once, so Term unloads it once: the
    // first unload erases the entry and the second finds nothing.
    banks_[name] = id;
    bankOrder_.push_back(name);
}

// Teardown order: callbacks are cancelled so none arrives after this, remembered posts are
// stopped, objects unregistered, and a render sends the stops on. Only then are events and game
// syncs unprepared, banks unloaded newest first, and packages unloaded.
void Manager::Term() {
    if (!started_) return;
    for (SX::SxPlayingID id : withCallbacks_) SX::SoundEngine::CancelEventCallback(id);
    withCallbacks_.clear();
    for (SX::SxPlayingID id : toStop_) SX::SoundEngine::StopPlayingID(id, 0, SX::SxCurve_Linear);
    toStop_.clear();
    for (const auto& object : objects_) SX::SoundEngine::UnregisterGameObj(object.second);
    objects_.clear();
    // The stops must reach the audio thread before the banks their voices play from can go.
    SX::SoundEngine::RenderAudio();
    UnprepareAll();
    // Banks go in the reverse order of loading: "Init.bnk" last.
    for (auto name = bankOrder_.rbegin(); name != bankOrder_.rend(); ++name) {
        const auto found = banks_.find(*name);
        if (found != banks_.end()) lastBankResult_ = SX::SoundEngine::UnloadBank(found->second);
        banks_.erase(*name);
    }
    bankOrder_.clear();
    for (uint32_t id : packages_) lowLevelIO_.UnloadPackage(id);
    packages_.clear();
}

void Manager::UpdateListener() {
    GameObject* listener = listener_.get();
    if (!listener) return;
    Transform& transform = listener->GetTransform();
    const Vec3 front = transform.GetDir();
    const Vec3 top = transform.GetUp();
    const Vec3 position = transform.GetPos();
    const float all[9] = {front.x, front.y, front.z, top.x, top.y, top.z, position.x, position.y, position.z};
    // One unusable value among the nine skips the whole update, so the engine keeps the previous
    // frame's listener.
    if (!std::all_of(all, all + 9, Usable)) return;
    SX::SxListenerPosition at;
    at.front = {front.x, front.y, front.z};
    at.top = {top.x, top.y, top.z};
    at.position = {position.x, position.y, position.z};
    SX::SoundEngine::SetListenerPosition(at, 0);
}

void Manager::Update(float) {
    if (!started_) return;
    UpdateListener();
    // Events that have ended need neither stopping nor cancelling any more.
    const auto ended = [](SX::SxPlayingID id) { return !SX::SxPlayingMgr().IsActive(id); };
    // Pruning ended IDs each frame keeps both lists from growing with every post over a long run.
    toStop_.erase(std::remove_if(toStop_.begin(), toStop_.end(), ended), toStop_.end());
    withCallbacks_.erase(std::remove_if(withCallbacks_.begin(), withCallbacks_.end(), ended), withCallbacks_.end());
    // RenderAudio runs once per frame after the listener and the pruning.
    SX::SoundEngine::RenderAudio();
}

void Manager::Remember(SX::SxPlayingID id, bool withCallback) {
    // A zero ID is a post that played nothing: it is not counted in soundsPlayed_ and is never
    // stopped.
    if (id == 0) return;
    ++soundsPlayed_;
    toStop_.push_back(id);
    if (withCallback) withCallbacks_.push_back(id);
}

void Manager::SetParameter(SX::SxUniqueID parameter, float value, SX::SxGameObjectID object) {
    SX::SoundEngine::SetRTPCValue(parameter, value, ObjectOrDefault(object), 0, SX::SxCurve_Linear);
}

SX::SxPlayingID Manager::PostEvent(SX::SxUniqueID event, SX::SxGameObjectID object) {
    const SX::SxPlayingID id = SX::SoundEngine::PostEvent(event, ObjectOrDefault(object));
    Remember(id, false);
    return id;
}

SX::SxPlayingID Manager::PostEvent(const char* event, SX::SxGameObjectID object, uint32_t flags,
                                   SX::SxCallbackFunc callback, void* cookie) {
    const SX::SxPlayingID id = SX::SoundEngine::PostEvent(event, ObjectOrDefault(object), flags, callback, cookie);
    // Only posts given a callback are added to withCallbacks_, and Term cancels exactly those.
    Remember(id, callback != nullptr);
    return id;
}

void Manager::RegisterObject(SX::SxGameObjectID object, const std::string& name) {
    SX::SoundEngine::RegisterGameObj(ObjectOrDefault(object));
    // objects_ is keyed by name, so a second object registered under a name already held replaces
    // the remembered ID.
    objects_[name] = ObjectOrDefault(object);
}

void Manager::UnregisterObject(const std::string& name, SX::SxGameObjectID object) {
    const auto found = objects_.find(name);
    // The ID must match as well as the name, so an object sharing a name cannot unregister the one
    // recorded later under it.
    if (found == objects_.end() || found->second != ObjectOrDefault(object)) return;
    UnregisterObject(name);
}

void Manager::UnregisterObject(const std::string& name) {
    const auto found = objects_.find(name);
    if (found == objects_.end()) return;
    // The engine's unregistration comes before the entry is erased, while found still points into
    // objects_.
    SX::SoundEngine::UnregisterGameObj(found->second);
    objects_.erase(found);
}

}  // namespace SD
