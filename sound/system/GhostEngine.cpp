#include "sound/system/GhostEngine.h"

#include <algorithm>
#include <cmath>

#include "core/ConfigFile.h"
#include "core/Logger.h"
#include "core/Vector.h"
#include "engine/GameObject.h"
#include "sound/engine/SxSoundEngine.h"

namespace SD {
namespace {

GhostEngine_* g_instance = nullptr;

// What an absent key reads as; start-up uses it unchanged.
constexpr char kAbsent[] = "^_^";
constexpr size_t kLongestValue = 254;

std::string ReadKey(ConfigFile& config, const char* key) {
    return config.GetString(key, kAbsent).substr(0, kLongestValue);
}

}  // namespace

GhostEngine_& GhostEngine_::GetInstance() {
    if (!g_instance) g_instance = new GhostEngine_();
    return *g_instance;
}

GhostEngine_* GhostEngine_::Existing() { return g_instance; }

GhostEngine_::GhostEngine_() {
    if (!g_instance) g_instance = this;
}

GhostEngine_::~GhostEngine_() {
    // The game side goes first, then the Manager, whose end shuts the sound engine down.
    game_.reset();
    delete manager_;
    manager_ = nullptr;
    if (g_instance == this) g_instance = nullptr;
}

void GhostEngine_::ReadConfig(ConfigFile& config) {
    settings_.source = config.GetFullPath() + " [" + config.GetSection() + "]";
    settings_.basePath = ReadKey(config, "BasePath");
    // An absent folder would be read as the placeholder, put before every bank's name.
    if (settings_.basePath == kAbsent) {
        SD_WARNING(Debug::kLogError,
                   "%s: [%s] names no BasePath: the sound banks are looked for in the folder the game runs in",
                   config.GetFullPath().c_str(), config.GetSection().c_str());
        settings_.basePath.clear();
    }
    settings_.banks = ReadKey(config, "Banks");
    // An absent list would be read as one bank of the placeholder's name, which no file has.
    if (settings_.banks == kAbsent) {
        SD_WARNING(Debug::kLogError, "%s: [%s] names no Banks: only Init.bnk is loaded", config.GetFullPath().c_str(),
                   config.GetSection().c_str());
        settings_.banks.clear();
    }
    // Packages are optional: none when the key is absent.
    settings_.packages = config.GetString("Packages", "").substr(0, kLongestValue);
    // Preparation is off, and nothing prepared, unless the configuration says otherwise.
    settings_.gameSyncPreparation = config.GetBool("GameSyncPreparation", false);
    settings_.preparedEvents = config.GetString("PreparedEvents", "").substr(0, kLongestValue);
    // Streams and banks are read by a blocking device unless the configuration asks otherwise.
    const std::string device = config.GetString("StreamDevice", "Blocking");
    settings_.deferredStreams = device == "Deferred";
    if (device != "Deferred" && device != "Blocking")
        SD_WARNING(Debug::kLogError,
                   "%s: [GhostEngine] StreamDevice=%s is neither Blocking nor Deferred: Blocking is used",
                   config.GetFullPath().c_str(), device.c_str());
    // Bytes a millisecond, more than none (a read of none would never end), and a priority of 0 to
    // 100.
    settings_.bankReadThroughput = config.GetFloat("BankReadThroughput", settings_.bankReadThroughput,
                                                   SD::NumberRange::Between(0.001, 1.0e9, SD::OutOfRange::kRefuse));
    settings_.bankReadPriority = config.GetInt("BankReadPriority", settings_.bankReadPriority,
                                               SD::NumberRange::Between(0, 100, SD::OutOfRange::kRefuse));
}

void GhostEngine_::Initialize() {
    if (manager_) return;
    manager_ = new Manager(settings_);
    subsystems_.push_back(manager_);
    if (game_) subsystems_.push_back(game_.get());
    for (IGhostSubsystem* subsystem : subsystems_) subsystem->Init();
}

void GhostEngine_::Shutdown() {
    // In the reverse order of Init: the game's part ends what it plays (its narration, its
    // callbacks) while the Manager still holds the banks and objects, then the Manager lets them
    // go.
    for (auto subsystem = subsystems_.rbegin(); subsystem != subsystems_.rend(); ++subsystem) (*subsystem)->Term();
}

void GhostEngine_::Update(float dt) {
    for (IGhostSubsystem* subsystem : subsystems_) subsystem->Update(dt);
    UpdateEmitters(dt);
}

void GhostEngine_::UpdateEmitters(float dt) {
    GameObject* listener = manager_ ? manager_->GetListener().get() : nullptr;
    if (!listener) return;
    // Distances to another listener are no motion of the emitters: they start afresh.
    const bool sameListener = listener == listener_;
    listener_ = listener;
    const Vec3 at = listener->GetTransform().GetPos();
    for (SoundEmitter* emitter : emitters_) {
        if (!emitter->object) continue;
        Transform& transform = emitter->object->GetTransform();
        const Vec3 position = transform.GetPos();
        const double dx = double(position.x) - at.x, dy = double(position.y) - at.y, dz = double(position.z) - at.z;
        const float distance = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
        const SX::SxGameObjectID id = SoundObjectID(emitter->object);
        // A rate, so that the same motion gives the same value at any frame rate; a frame with no
        // time (the game paused) gives none.
        if (distanceParameter_ != 0 && dt > 0.0f) {
            const float rate = sameListener && emitter->lastDistance ? (distance - *emitter->lastDistance) / dt : 0.0f;
            SX::SoundEngine::SetRTPCValue(distanceParameter_, rate, id, 0, SX::SxCurve_Linear);
        }
        emitter->lastDistance = distance;
        if (emitter->positioned) {
            const Vec3 front = transform.GetDir();
            SX::SxSoundPosition where;
            where.position = {position.x, position.y, position.z};
            where.orientation = {front.x, front.y, front.z};
            SX::SoundEngine::SetPosition(id, where, SX::SxOwnPositions);
        }
    }
}

SX::SxGameObjectID GhostEngine_::SoundObjectID(const GameObject* object) {
    if (!object) return kDefaultSoundObject;
    std::lock_guard<std::recursive_mutex> lock(lock_);
    const auto found = ids_.find(object);
    if (found != ids_.end()) return found->second;
    while (nextID_ == 0 || nextID_ == kDefaultSoundObject || nextID_ == SX::SxAllGameObjects) ++nextID_;
    const SX::SxGameObjectID id = nextID_++;
    ids_.emplace(object, id);
    return id;
}

void GhostEngine_::ForgetSoundObjectID(const GameObject* object) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    ids_.erase(object);
}

void GhostEngine_::RegisterSoundObject(GameObject* owner) {
    if (!owner) return;
    const SX::SxGameObjectID id = SoundObjectID(owner);
    if (manager_)
        manager_->RegisterObject(id, owner->GetName());
    else
        SX::SoundEngine::RegisterGameObj(id);
}

void GhostEngine_::UnregisterSoundObject(GameObject* owner) {
    if (!owner) return;
    const SX::SxGameObjectID id = SoundObjectID(owner);
    if (manager_) manager_->UnregisterObject(owner->GetName(), id);
    SX::SoundEngine::UnregisterGameObj(id);
    ForgetSoundObjectID(owner);
}

void GhostEngine_::AddEmitter(SoundEmitter* emitter) {
    if (!emitter || std::find(emitters_.begin(), emitters_.end(), emitter) != emitters_.end()) return;
    emitter->lastDistance.reset();
    emitters_.push_back(emitter);
}

void GhostEngine_::RemoveEmitter(SoundEmitter* emitter) {
    emitters_.erase(std::remove(emitters_.begin(), emitters_.end(), emitter), emitters_.end());
}

void GhostEngine_::AddPhantom(Phantom* phantom) {
    if (phantom && std::find(phantoms_.begin(), phantoms_.end(), phantom) == phantoms_.end())
        phantoms_.push_back(phantom);
}

void GhostEngine_::RemovePhantom(Phantom* phantom) {
    phantoms_.erase(std::remove(phantoms_.begin(), phantoms_.end(), phantom), phantoms_.end());
}

SoundObjectHandle GhostEngine_::CreateSoundObject() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    slots_[index].object = std::make_unique<SoundObject>();
    return SoundObjectHandle{index, slots_[index].generation};
}

void GhostEngine_::DestroySoundObject(SoundObjectHandle handle) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (!FindSoundObject(handle)) return;
    Slot& slot = slots_[handle.index];
    slot.object.reset();
    ++slot.generation;
    freeSlots_.push_back(handle.index);
}

const SoundObject* GhostEngine_::FindSoundObject(SoundObjectHandle handle) const {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (handle.index >= slots_.size()) return nullptr;
    const Slot& slot = slots_[handle.index];
    return slot.generation == handle.generation ? slot.object.get() : nullptr;
}

void GhostEngine_::SetSoundObjectPosition(const char* name, SoundObjectHandle handle, const Vec3* position) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    SoundObject* object = const_cast<SoundObject*>(FindSoundObject(handle));
    if (!object) return;
    object->name = name ? name : "";
    if (!position) return;
    object->position[0] = position->x;
    object->position[1] = position->y;
    object->position[2] = position->z;
}

std::string GhostEngine_::Summary() const {
    if (!manager_) return "sound off";
    std::string text = "sounds played " + std::to_string(manager_->SoundsPlayed());
    if (!manager_->Started()) text += ", sound engine not started";
    const size_t failures = manager_->Failures().size();
    if (failures) text += ", sound failures " + std::to_string(failures) + " (" + manager_->Failures().front() + ")";
    return text;
}

}  // namespace SD
