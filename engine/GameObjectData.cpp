// Reading game objects from blueprint and level data, and writing them back.
#include <string>

#include "core/Logger.h"
#include "engine/DataFileScope.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/SuperialInStream.h"
#include "engine/SuperialOutStream.h"
#include "engine/SuperialUpdateStream.h"
#include "engine/SuperialValue.h"

namespace SD {

namespace {
// Set only through SetSupportAddingComponentsFromLevelFile; it starts true.
bool g_addComponentsFromLevel = true;

// Data may name component kinds whose layer has not joined the program; each is reported once
// and left out, so the rest of the object still loads.
void ReportUnregistered(Factory_& factory, const std::string& kind) {
    // The note key is per kind, so each unregistered kind warns once however many objects name it.
    if (factory.FirstNote("unregistered kind " + kind))
        SD_WARNING(Debug::kLogData, "Component kind [%s] is not registered; objects are made without it.",
                   kind.c_str());
}

// The name an object's data gives it (its Name component's "Name"), empty when it gives none.
std::string NameInData(SuperialValue* node) {
    // Follows Components, then Name, then the first String field named "Name"; a missing step
    // gives the empty string.
    SuperialValue* components = SuperialValue::FindChildByTag(node, "Components");
    SuperialValue* name = components ? SuperialValue::FindChildByTag(components, "Name") : nullptr;
    if (!name || !name->IsContainer()) return std::string();
    for (SuperialValue* field = name->FirstChild(); field; field = field->Next())
        if (field->Name() == "Name" && field->Type() == kSuperialString) return field->GetText();
    return std::string();
}
}  // namespace

void GameObject::SetSupportAddingComponentsFromLevelFile(bool support) { g_addComponentsFromLevel = support; }

void GameObject::SerializeIn(SuperialValue* node, GameObject* object, bool fromLevel) {
    // Null arguments and non-container nodes read nothing.
    if (!node || !object || !node->IsContainer()) return;
    // The scope is given the object and the name its data gives, and it lasts for the whole read.
    ReadingObjectScope reading(*object, NameInData(node));
    // Sections are read in file order; a tag other than Components or Children is warned about and
    // skipped.
    for (SuperialValue* child = node->FirstChild(); child; child = child->Next()) {
        if (child->Tag() == "Components") {
            SerializeInComponents(child, object, fromLevel);
        } else if (child->Tag() == "Children") {
            SerializeInChildren(child, object);
        } else {
            SD_WARNING(Debug::kLogData,
                       "GameObject couldn't serialize in a <%s> node.\nValid nodes at this point: <Components>, "
                       "<Children>",
                       child->Tag().c_str());
        }
    }
}

void GameObject::SerializeInComponents(SuperialValue* node, GameObject* object, bool fromLevel) {
    Factory_* factory = Factory_::GetInstance();
    // Without a factory, or with a non-container node, no component is read.
    if (!factory || !node->IsContainer()) return;
    for (SuperialValue* element = node->FirstChild(); element; element = element->Next()) {
        ComponentID id;
        if (!factory->FindComponentID(element->Tag(), &id)) {
            ReportUnregistered(*factory, element->Tag());
            continue;
        }
        // Points into the element's tag and is used as the header name while reading.
        const char* name = element->Tag().c_str();
        Component* existing = nullptr;
        // For level data, an existing component is updated in place through an update stream; a
        // component the object lacks is added only when g_addComponentsFromLevel is set.
        if (fromLevel) {
            existing = object->GetComponent(id);
            // An element with attributes only still carries the header (version and the
            // play-state flags), so every element is read.
            if (existing) {
                SuperialUpdateStream stream(element);
                existing->SerializeWithHeader(stream, name);
            }
            if (!g_addComponentsFromLevel) continue;
        }
        // In blueprint data `existing` stays null, so every element adds a component; a second
        // element of one ID joins the first's handle chain.
        if (existing) continue;
        Component* added = object->AddComponent(id);
        // A null result (no creator for the ID) skips the element without a warning.
        if (added) {
            // New components take a full read; only existing ones get the update stream.
            SuperialInStream stream(element);
            added->SerializeWithHeader(stream, name);
        }
    }
}

void GameObject::SerializeInChildren(SuperialValue* node, GameObject* parent) {
    Factory_* factory = Factory_::GetInstance();
    if (!factory || !node->IsContainer()) return;
    for (SuperialValue* entry = node->FirstChild(); entry; entry = entry->Next()) {
        if (entry->Tag() != "Child") {
            SD_WARNING(Debug::kLogData,
                       "Malformed child data.  Found a [%s] node where a Child node was expected.  Should look "
                       "like:\n<GameObjectBlueprint>\n  <Children>\n    <Child>\n      <!-- stuff -->\n    "
                       "</Child>\n  </Children>\n</GameObjectBlueprint>",
                       entry->Tag().c_str());
            continue;
        }
        // The blueprint name must be the Child's first node; a Child with none is skipped.
        SuperialValue* nameNode = entry->IsContainer() ? entry->FirstChild() : nullptr;
        if (!nameNode) {
            SD_WARNING(Debug::kLogData, "Malformed child data.  A Child node has no Blueprint Name; it is skipped.");
            continue;
        }
        // A wrong type or name only warns: the node's text is still used as the blueprint name.
        if (nameNode->Type() != kSuperialString || nameNode->Name() != "Blueprint Name") {
            SD_WARNING(Debug::kLogData,
                       "Malformed child data.  Child's first child should be a String named \"Blueprint Name\".  "
                       "Like this:\n<Child>\n  <String name=\"Blueprint Name\">Car</String>\n  <!-- stuff "
                       "-->\n</Child>\n");
        }
        const std::string& blueprint = nameNode->GetText();
        // The child is made without a parent and attached only once creation has succeeded.
        GameObject* child = factory->CreateObject(blueprint.c_str(), nullptr);
        if (!child) {
            SD_WARNING(Debug::kLogData, "Couldn't create a specified Child.  Is the Blueprint for [%s] loaded?",
                       blueprint.c_str());
            continue;
        }
        parent->AttachChild(child);
        // A Components node right after the name overrides the child's blueprint values along the
        // level path, so existing components are updated and missing ones follow
        // g_addComponentsFromLevel.
        SuperialValue* overrides = nameNode->Next();
        if (overrides && overrides->Tag() == "Components") {
            // The name comes from the Child entry's own Components/Name, that is, from the
            // override data.
            ReadingObjectScope readingChild(*child, NameInData(entry));
            SerializeInComponents(overrides, child, true);
        }
    }
}

void GameObject::SaveToLevelLayerFile(GameObject* object, SuperialValue* gameObjectNode, bool keepEmpty) {
    Factory_* factory = Factory_::GetInstance();
    if (!object || !gameObjectNode || !factory) return;
    // The attribute records which blueprint recreates the object when the level is read.
    SuperialValue::AddStringAttribute(gameObjectNode, "blueprint", object->blueprintName_);
    SuperialValue* components = SuperialValue::FindChildByTag(gameObjectNode, "Components");
    // An existing Components node is emptied so that repeated saves do not pile up elements.
    if (components)
        SuperialValue::ClearChildren(components);
    else
        components = SuperialValue::AppendChildWithTypeName(gameObjectNode, "Components");
    // Each component receives its element of the blueprint, or null when the blueprint has none,
    // alongside its level element.
    SuperialValue* blueprint = factory->GetBlueprint(object->blueprintName_.c_str());
    SuperialValue* blueprintComponents = blueprint ? SuperialValue::FindChildByTag(blueprint, "Components") : nullptr;
    if (!blueprintComponents || !components) {
        SD_WARNING(Debug::kLogData,
                   "Source blueprint doesn't have a Components node... That's really weird.  Shouldn't happen.  "
                   "Can't save an object to a level file if its source blueprint is invalid.  Blueprint is [%s].",
                   object->blueprintName_.c_str());
        return;
    }
    // Numbers are written as the level's reader takes them back, told by the object's name.
    ReadingObjectScope naming(*object);
    // The transform is always written first, under the tag "Transform".
    SuperialValue* transform = SuperialValue::AppendChildWithTypeName(components, "Transform");
    object->transform_.VSaveToLevelLayerFile(transform,
                                             SuperialValue::FindChildByTag(blueprintComponents, "Transform"));
    for (Component* component : object->components_) {
        const std::string& name = factory->GetComponentName(component->GetID());
        SuperialValue* element = SuperialValue::AppendChildWithTypeName(components, name);
        if (!element) continue;
        component->VSaveToLevelLayerFile(element, SuperialValue::FindChildByTag(blueprintComponents, name));
        // Unless keepEmpty is set, an element left with no children is dropped, so only components
        // that wrote something remain.
        if (!keepEmpty && !element->FirstChild()) SuperialValue::Remove(element);
    }
}

void GameObject::SaveAsBlueprint(SuperialValue* node, GameObject* object) {
    Factory_* factory = Factory_::GetInstance();
    if (!node || !object || !factory) return;
    // A non-container node is turned into an object node before children are appended.
    if (!node->IsContainer()) node->MakeObject();
    // The node is named by blueprintName_, which SaveObject and WriteBlueprint set to the target
    // name just before calling.
    node->SetName(object->blueprintName_);
    node->SetTag("GameObjectBlueprint");
    SuperialValue* components = SuperialValue::AppendChild(node, kSuperialObject);
    if (!components) return;
    components->SetTag("Components");
    // Each component is written by a stream of its own, as each is read, so that a number held
    // on the way is told by the field the reader names.
    ReadingObjectScope naming(*object);
    SuperialOutStream transform(components);
    object->transform_.SerializeWithHeader(transform, "Transform");
    for (Component* head : object->components_) {
        const Component::HandleBlock* block = head->GetHandle();
        // Each head is written along with every component of its handle chain, starting from the
        // block's first; a head without a block is written alone.
        for (Component* c = block ? block->first : head; c; c = c->GetNext()) {
            SuperialOutStream stream(components);
            c->SerializeWithHeader(stream, factory->GetComponentName(c->GetID()).c_str());
        }
    }
}

}  // namespace SD
