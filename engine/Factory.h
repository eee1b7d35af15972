#pragma once
// The system that owns every game object: the component creators by ID, the blueprints loaded
// from XML files, the pool of object slots handles resolve against, the map of object names,
// and the queue of objects to delete at its next update.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/System.h"
#include "engine/ComponentCreator.h"
#include "engine/ComponentID.h"
#include "engine/GameObjectHandle.h"
#include "engine/ObjectPool.h"
#include "platform/TestProbe.h"

namespace Data {
class IDataStream;
}

namespace SD {

class GameObject;
class IMessage;
class SharedString;
class SuperialDataMap;
class SuperialValue;

// The name the factory files a kind or a state under: the part after the last ':', so that a
// namespaced class name and its bare name are one.
std::string FiledName(const std::string& name);

class Factory_ : public ISystem {
public:
    // How deep blueprints may nest children inside children before creation is refused.
    static constexpr int kMaxBlueprintDepth = 64;
    // Depth markers ('>') counted at the start of a line of an object hierarchy file.
    static constexpr int kMaxHierarchyDepth = 100;

    // A pool of `totalObjects` objects (at least one). Publishes itself as the factory.
    explicit Factory_(uint32_t totalObjects);
    ~Factory_() override;
    static Factory_* GetInstance();

    const char* GetName() const override { return "Factory"; }
    void ReadConfig(ConfigFile& config) override;
    void Initialize() override;
    void Shutdown() override;
    // Deletes the objects queued for destruction.
    void Update(float dt) override;
    // The same at once, for a caller that makes many objects anew in place of those it destroyed
    // (a level loaded again) and must not hold both in the pool. Objects queued while these are
    // deleted wait for the next update.
    void DeleteDestroyedObjects();

    // Component creators.
    void RegisterComponentCreator(const std::string& name, ComponentID id, IComponentCreator* creator);
    // Null for an unknown or out-of-range ID.
    Component* CreateComponent(ComponentID id);
    void DestroyComponent(Component* component);
    // Empty for an unknown or out-of-range ID.
    const std::string& GetComponentName(ComponentID id) const;
    // False when the name is not registered.
    bool FindComponentID(const std::string& name, ComponentID* id) const;

    // Objects.
    GameObject* CreateObject(const char* blueprintName, GameObject* parent);
    // An empty object entered into the pool; null when the pool is full.
    GameObject* NewGameObject();
    void DestroyGameObject(GameObject* object);
    void DestroyAllGameObjects();
    void AssignGameObjectName(const std::string& name, GameObject* object);
    void RemoveGameObjectName(const std::string& name);
    GameObject* GetGameObject(const std::string& name) const;
    GameObject* GetGameObject(const SharedString& name) const;
    GameObject* GetGameObject(const GameObjectHandle& handle) const { return handle.get(); }
    static GameObject* GetGameObjectByName(const char* name);
    bool SaveObject(GameObject* object, const char* name);
    const ObjectPool& GetPool() const { return pool_; }

    // Blueprints.
    // Holds the blueprints of the file; a file held already at that path is kept as it is.
    void AddBlueprint(const char* path);
    SuperialValue* GetBlueprint(const char* name);
    // The path of the file that holds the blueprint, empty when no loaded file does.
    std::string BlueprintFileOf(const std::string& name) const;
    // The text of the file that holds the blueprint as the factory last read it (after a write
    // here, what was written), for a writer to tell whether the file changed on disk since;
    // empty when no loaded file holds it.
    std::string BlueprintTextOf(const std::string& name) const;
    // Reads the file that holds the blueprint again, with the names it lists now; false (the
    // loaded blueprints kept) when it is not held or does not read.
    bool UpdateBlueprint(const char* name);
    // Writes the object as the blueprint `name` into the file that holds that blueprint (the
    // file's other blueprints kept as they are) and reads the file again; a blueprint no file
    // holds goes into "<object path>/<name>.xml". False when nothing was written.
    bool WriteBlueprint(GameObject* object, const char* name);
    void RebuildFastBlueprintLookupMap();
    // Adds every file the manifest lists, in order; a file that holds nothing is told naming the
    // manifest beside it. With `names` and `nameFlag` each entry becomes the last blueprint name
    // of its file, empty for a file that holds none. `why` is given why a manifest that is not
    // read was not, or the first of its lines not read whole ("line 8 was not understood").
    void LoadObjectManifest(const std::string& path, std::vector<std::string>* names = nullptr, bool nameFlag = false,
                            std::string* why = nullptr);
    // Why an object of the blueprint could not be made, in words: the pool full, or no file the
    // manifests read list holding the blueprint ("no blueprint file listed in <manifest> holds
    // it"), with the files that hold nothing; empty when nothing stands in its way.
    std::string WhyNotMade(const std::string& blueprint) const;
    // The first file a manifest listed that holds no blueprints, in words ("<file>, listed in
    // <manifest>, is missing", and how many more there are); empty when every one holds some.
    std::string UnheldFiles() const;

    // Object text files.
    GameObject* ReadObjectText(Data::IDataStream& stream, GameObject* parent);
    GameObject* ReadObjectHierarchy(Data::IDataStream& stream, GameObject* parent);
    void WriteObjectText(GameObject* object, Data::IDataStream& stream);

    // A note about the data (a kind not registered, a version not read) is logged once for the
    // factory's life, however many objects a blueprint makes: true the first time it is asked
    // for `note`.
    bool FirstNote(const std::string& note) { return notesLogged_.insert(note).second; }

private:
    friend struct platform::TestProbe<Factory_>;

    struct CreatorEntry {
        std::string name;
        IComponentCreator* creator = nullptr;
    };
    struct BlueprintFile {
        SuperialDataMap* tree = nullptr;
        std::vector<std::string> names;
        std::string path;
        std::string place;  // the path normalised once, to know the file when it is listed again
        std::string text;   // the file's text, read before the tree was
    };
    // A file a manifest lists that holds no blueprints, and why.
    struct UnheldFile {
        std::string path;
        std::string manifest;
        std::string why;
    };

    void OnChangeActiveState(IMessage* message);
    // False (logged) when the name is already being created further out, or nesting is too deep.
    bool EnterCreation(const std::string& name);
    // Loads the file as AddBlueprint does; the record that holds it (one held already at the
    // same path is kept and the file not read again), or null when nothing was added. A file
    // `manifest` lists is told by it when it holds nothing, and kept among the unheld.
    const BlueprintFile* HoldBlueprintFile(const char* path, const std::string& manifest = std::string());
    // "no blueprint file listed in <manifest>[ or <manifest>]", or "no loaded blueprint file"
    // before any manifest was read: what does not hold a blueprint asked for.
    std::string NoFileHolding() const;
    GameObject* CreateFromBlueprintName(const std::string& name, GameObject* parent);
    GameObject* CreateFromBlueprint(SuperialValue* node, GameObject* parent);
    GameObject* CreateFromText(const std::string& name, GameObject* parent);
    const BlueprintFile* FindBlueprintFile(const std::string& name) const;
    // The blueprint node of that name in the file's tree; null (logged) when missing.
    SuperialValue* FindBlueprintNode(const BlueprintFile& file, const std::string& name) const;
    void DeleteObject(GameObject* object);
    void FreeBlueprints();
    // The first refusal of a full pool, told once: the setting that sizes it, how many of its
    // objects only wait for the next update to be deleted, and the blueprints it holds most of.
    void TellPoolFull();

    uint32_t totalObjects_;
    CreatorEntry creators_[CID_Total];
    std::string objectPath_ = "../Assets/Objects";
    std::string objectInFormat_ = "txt";
    std::string objectOutFormat_ = "txt";
    std::string objectManifest_;
    // Where the manifest was named ("<file> [Factory] ObjectManifest"), for a manifest that is
    // unread.
    std::string manifestSetting_;
    std::map<std::string, ComponentID> componentNames_;
    ObjectPool pool_;
    std::unordered_map<std::string, GameObjectHandle> objectNames_;
    std::vector<GameObjectHandle> pendingDestruction_;
    std::vector<BlueprintFile> blueprintFiles_;
    std::vector<UnheldFile> unheldFiles_;
    // The manifests read, in the order first read: a blueprint none of their files holds was
    // left out of one of them.
    std::vector<std::string> manifestsRead_;
    std::unordered_map<std::string, SuperialValue*> fastLookupMap_;
    bool fastLookup_ = false;
    // Names of the blueprints being created, outermost first.
    std::vector<std::string> creating_;
    bool handlerRegistered_ = false;
    bool poolFullTold_ = false;
    std::set<std::string> notesLogged_;
};

}  // namespace SD
