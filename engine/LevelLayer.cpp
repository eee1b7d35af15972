/*
 * Builds level layers from "LevelLayer" nodes and writes them back. Reading names the layer after
 * its node and checks its version attribute. It then creates one object per "GameObjects" child
 * from that child's blueprint, overlays the child's values and keeps the object's handle. Saving
 * appends a fresh layer node with one "GameObject" node per handle that still resolves.
 * DestroyObjects hands the objects back to the factory and forgets them.
 */
#include "engine/LevelLayer.h"

#include <limits>

#include "core/ErrorReport.h"
#include "core/Logger.h"
#include "core/NumberRule.h"
#include "core/SharedString.h"
#include "engine/DataFileScope.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/SuperialValue.h"
#include "engine/TweakVariableTarget.h"

namespace SD {

void LevelLayer::RegisterTweakables(TweakVariableTarget& target) {
    target.AddStringVariable(&name_, SharedString(name_ + "_Name"), " label='Name' ");
}

namespace {

// The one layout of a layer there is: a layer of another version is read as this one, and told.
constexpr int kLayerVersion = 0;

}  // namespace

// Only the first "version" attribute is checked; a node without one is never told. A string or
// text attribute starts as NaN and takes a number only from its parsed text, so "abc" stays NaN. A
// numeric attribute starts from its float and is reparsed from its written text when there is any.
void LevelLayer::CheckVersion(const SuperialValue& layer) {
    for (const SuperialValue* attribute = layer.FirstAttribute(); attribute; attribute = attribute->Next()) {
        if (attribute->Name() != "version") continue;
        const bool text = attribute->Type() == kSuperialString || attribute->Type() == kSuperialText;
        const std::string& written = text ? attribute->GetText() : attribute->WrittenText();
        double version = text ? std::numeric_limits<double>::quiet_NaN() : attribute->GetFloat();
        if (!written.empty() && !ParseNumberText(written, version)) version = std::numeric_limits<double>::quiet_NaN();
        CheckNumber(version, written, kLayerVersion,
                    NumberRange::Between(kLayerVersion, kLayerVersion, OutOfRange::kRefuse),
                    {DataFileScope::Current(), "level layer [" + layer.Name() + "]", "version"});
        return;
    }
}

std::unique_ptr<LevelLayer> LevelLayer::createFromSuperialValue(SuperialValue* node) {
    // A null node still yields a layer, unnamed and warned about as having no "GameObjects" node.
    auto layer = std::make_unique<LevelLayer>(node ? node->Name() : std::string());
    if (node) CheckVersion(*node);
    SuperialValue* objects = node ? SuperialValue::FindChildByTag(node, "GameObjects") : nullptr;
    if (objects) {
        layer->createAll(objects);
    } else {
        SD_WARNING(Debug::kLogData,
                   "<LevelLayer> didn't have a <GameObjects> node inside it.  Taking no further action to create a "
                   "LevelLayer.  Layer was [%s].",
                   layer->name_.c_str());
    }
    return layer;
}

void LevelLayer::createAll(SuperialValue* gameObjectsNode) {
    Factory_* factory = Factory_::GetInstance();
    // Without a factory nothing is created and no warning is given.
    if (!gameObjectsNode || !factory) return;
    for (SuperialValue* node = gameObjectsNode->FirstChild(); node; node = node->Next()) {
        std::string blueprint;
        if (!node->GetAttribute("blueprint", blueprint)) {
            Debug::ShowErrorBox(__FILE__, __LINE__,
                                "GameObject in LevelLayer [%s] is missing its \"blueprint\" name field.",
                                name_.c_str());
            continue;
        }
        GameObject* object = factory->CreateObject(blueprint.c_str(), nullptr);
        if (!object) {
            // A full pool is no fault of the blueprint: the pool has said so, once for all.
            const ObjectPool& pool = factory->GetPool();
            // With, say, 100 objects live in a pool of capacity 100, the failure passes without a
            // warning.
            if (pool.GetLiveCount() < pool.GetCapacity())
                SD_WARNING(Debug::kLogData, "Failed to create [%s] found in LevelLayer.  Is its blueprint not loaded?",
                           blueprint.c_str());
            continue;
        }
        // The node's values go on before the object is kept and initialised, so Initialize(false)
        // runs on the level's values rather than on the blueprint's alone.
        GameObject::SerializeIn(node, object, true);
        AddObject(object);
        object->Initialize(false);
    }
}

void LevelLayer::AddObject(GameObject* object) {
    if (!object) {
        Debug::ShowErrorBox(__FILE__, __LINE__, "Tried to add a NULL GameObject to a LevelLayer.");
        return;
    }
    objects_.push_back(object->GetHandle());
}

void LevelLayer::DestroyObjects() {
    Factory_* factory = Factory_::GetInstance();
    for (const GameObjectHandle& handle : objects_) {
        GameObject* object = handle.get();
        if (!object || !factory) continue;
        while (object->GetParent()) object = object->GetParent();
        factory->DestroyGameObject(object);
    }
    objects_.clear();
}

SuperialValue* LevelLayer::AppendEmptyLayer(SuperialValue* parent, const std::string& name) {
    SuperialValue* layer = SuperialValue::AppendChildWithTypeName(parent, "LevelLayer");
    if (!layer) return nullptr;
    layer->MakeObject();
    layer->SetName(name);
    SuperialValue::AddIntegerAttribute(layer, "version", 0);
    SuperialValue* objects = SuperialValue::AppendChildWithTypeName(layer, "GameObjects");
    // When the "GameObjects" append fails, the layer node stays in the parent and null is
    // returned.
    if (objects) objects->MakeObject();
    return objects;
}

void LevelLayer::Save(SuperialValue* parent) const {
    SuperialValue* objects = AppendEmptyLayer(parent, name_);
    if (!objects) return;
    for (const GameObjectHandle& handle : objects_) {
        GameObject* object = handle.get();
        // Handles whose object is gone are skipped, so the saved layer holds only live objects.
        if (!object) continue;
        SuperialValue* node = SuperialValue::AppendChildWithTypeName(objects, "GameObject");
        if (!node) continue;
        node->MakeObject();
        GameObject::SaveToLevelLayerFile(object, node, keepEmptyComponents_);
    }
}

}  // namespace SD
