/*
 * Owns component creators indexed by ID, a name-to-ID map, a pool of object slots, a map from
 * object names to handles, and a queue of handles to delete. NewGameObject takes a pool slot for
 * each object. DestroyGameObject only detaches the object and queues it, and Update deletes the
 * queued objects by releasing their slots. The constructor publishes the factory through a
 * file-local pointer, and the destructor clears it only if it still points here.
 */
#include "engine/Factory.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/ConfigFile.h"
#include "core/Logger.h"
#include "engine/GameObject.h"

namespace SD {

// Everything after the last ':' is kept, so "Game::Health" and "Health" both give "Health".
std::string FiledName(const std::string& name) {
    const size_t colon = name.rfind(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

namespace {
Factory_* g_factory = nullptr;
const std::string kNoName;

// Casting to unsigned turns any negative value into a large one, which is then rejected too.
bool ValidID(ComponentID id) { return static_cast<uint32_t>(id) < CID_Total; }
}  // namespace

// A count of 0 becomes 1. pool_ is sized from the clamped totalObjects_, which works because
// totalObjects_ is declared before pool_.
Factory_::Factory_(uint32_t totalObjects) : totalObjects_(totalObjects < 1 ? 1 : totalObjects), pool_(totalObjects_) {
    g_factory = this;
    pendingDestruction_.reserve(totalObjects_);
}

Factory_::~Factory_() {
    // Objects are deleted first, while the blueprints and creators still exist.
    DestroyAllGameObjects();
    FreeBlueprints();
    for (CreatorEntry& entry : creators_) delete entry.creator;
    if (g_factory == this) g_factory = nullptr;
}

Factory_* Factory_::GetInstance() { return g_factory; }

void Factory_::ReadConfig(ConfigFile& config) {
    objectPath_ = config.GetString("ObjectPath", "../Assets/Objects");
    // Objects are read and saved as text or XML; other text is told and reads as text.
    static const char* const kFormats[] = {"txt", "xml"};
    objectInFormat_ = config.GetChoice("ObjectInFormat", "txt", kFormats, 2);
    objectOutFormat_ = config.GetChoice("ObjectOutFormat", "txt", kFormats, 2);
    objectManifest_ = config.GetString("ObjectManifest", "");
    // Gives "<config path> [<section>] ObjectManifest" for messages about the manifest.
    manifestSetting_ = config.GetFullPath() + " [" + config.GetSection() + "] ObjectManifest";
}

void Factory_::Update(float) { DeleteDestroyedObjects(); }

void Factory_::DeleteDestroyedObjects() {
    // Deleting an object can queue others (a component that destroys what it holds); those
    // wait for the next update instead of growing the queue being walked.
    std::vector<GameObjectHandle> due;
    due.reserve(totalObjects_);
    // After the swap the queue holds due's buffer, already reserved to the pool size, and objects
    // queued from now on go into it.
    due.swap(pendingDestruction_);
    for (const GameObjectHandle& handle : due) {
        // Entries whose handle no longer resolves to an object are skipped.
        if (GameObject* object = handle.get()) DeleteObject(object);
    }
}

void Factory_::RegisterComponentCreator(const std::string& name, ComponentID id, IComponentCreator* creator) {
    if (!creator) return;
    if (!ValidID(id)) {
        SD_WARNING(Debug::kLogData, "Component ID %u of [%s] is out of range; the creator is not registered.",
                   static_cast<unsigned>(id), name.c_str());
        // The factory owns every creator passed in, so a rejected creator is deleted here.
        delete creator;
        return;
    }
    const std::string registered = FiledName(name);
    // The first ID registered under a name keeps it. A later ID with the same name gets the
    // creator but no name.
    if (componentNames_.emplace(registered, id).second) creators_[id].name = registered;
    // Registering an ID again replaces its creator and deletes the previous one.
    delete creators_[id].creator;
    creators_[id].creator = creator;
}

Component* Factory_::CreateComponent(ComponentID id) {
    if (!ValidID(id) || !creators_[id].creator) return nullptr;
    Component* component = creators_[id].creator->Create();
    // The stored ID is set from the component's own VGetID.
    if (component) component->SetID(component->VGetID());
    return component;
}

void Factory_::DestroyComponent(Component* component) {
    if (!component) return;
    const ComponentID id = component->VGetID();
    // A component whose ID has no creator is freed with plain delete.
    if (ValidID(id) && creators_[id].creator)
        creators_[id].creator->Destroy(component);
    else
        delete component;
}

const std::string& Factory_::GetComponentName(ComponentID id) const {
    return ValidID(id) ? creators_[id].name : kNoName;
}

bool Factory_::FindComponentID(const std::string& name, ComponentID* id) const {
    auto it = componentNames_.find(name);
    if (it == componentNames_.end()) return false;
    *id = it->second;
    return true;
}

GameObject* Factory_::NewGameObject() {
    GameObject* object = new GameObject();
    const GameObjectHandle handle = pool_.Acquire(object);
    if (!handle.get()) {
        delete object;
        TellPoolFull();
        return nullptr;
    }
    object->SetHandle(handle);
    return object;
}

void Factory_::DestroyGameObject(GameObject* object) {
    if (!object) return;
    // The name is removed at once, so a name lookup stops finding the object while it waits in its
    // slot for deletion.
    object->DestroyChildren();
    if (!object->GetName().empty()) object->UnnameObject();
    pendingDestruction_.push_back(object->GetHandle());
}

void Factory_::TellPoolFull() {
    // The warning is given once for the factory's life.
    if (poolFullTold_) return;
    poolFullTold_ = true;
    size_t waiting = 0;
    for (const GameObjectHandle& handle : pendingDestruction_)
        if (handle.get()) ++waiting;
    std::map<std::string, uint32_t> counts;
    for (const ObjectPool::Slot& slot : pool_.GetSlots())
        if (slot.object)
            ++counts[slot.object->GetBlueprintName().empty() ? "(no blueprint)" : slot.object->GetBlueprintName()];
    std::vector<std::pair<std::string, uint32_t>> most(counts.begin(), counts.end());
    // Sorts by count, highest first. Ties keep the map's alphabetical order, so {Bullet 40, Crate
    // 40, Tree 5} lists as "Bullet 40, Crate 40, Tree 5", and at most three are named.
    std::stable_sort(most.begin(), most.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string held;
    for (size_t i = 0; i < most.size() && i < 3; ++i)
        held += (i ? ", " : "") + most[i].first + " " + std::to_string(most[i].second);
    SD_WARNING(Debug::kLogData,
               "The object pool is full (%u objects, config.ini [Factory] \"TotalObjects\"): %zu of them are destroyed "
               "and wait for the factory's next update to be deleted; most are %s. No object is created while it "
               "stays full.",
               pool_.GetCapacity(), waiting, held.c_str());
}

void Factory_::DeleteObject(GameObject* object) {
    // The slot is released while the object pointer is still valid, before it is freed.
    pool_.Release(object, object->GetHandle());
    delete object;
}

void Factory_::DestroyAllGameObjects() {
    const std::vector<ObjectPool::Slot>& slots = pool_.GetSlots();
    for (size_t i = 0; i < slots.size(); ++i) {
        if (GameObject* object = slots[i].object) DeleteObject(object);
    }
    // Every queued object is gone, so its handle entries are dropped.
    pendingDestruction_.clear();
}

void Factory_::AssignGameObjectName(const std::string& name, GameObject* object) {
    // A null object is ignored. A name already held is moved to the new object.
    if (object) objectNames_[name] = object->GetHandle();
}

void Factory_::RemoveGameObjectName(const std::string& name) { objectNames_.erase(name); }

GameObject* Factory_::GetGameObject(const std::string& name) const {
    auto it = objectNames_.find(name);
    return it == objectNames_.end() ? nullptr : it->second.get();
}

GameObject* Factory_::GetGameObjectByName(const char* name) {
    return g_factory && name ? g_factory->GetGameObject(std::string(name)) : nullptr;
}

}  // namespace SD
