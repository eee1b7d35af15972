/*
 * Keeps two per-thread stacks: the data files being read and the objects being read. Each scope
 * pushes on construction and pops on destruction, so nesting unwinds in order and Current sees the
 * innermost entry. OwnerName and DescribeOwner name a component's object for log lines. They fall
 * back from the component's owner to the object being read, then from its own name to the name its
 * data gives it, and then to its blueprint.
 */
#include "engine/DataFileScope.h"

#include <vector>

#include "engine/Component.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"

namespace SD {
namespace {

std::vector<std::string>& Files() {
    // Each thread gets its own stack, created on first use.
    thread_local std::vector<std::string> files;
    return files;
}

struct Reading {
    const GameObject* object;
    std::string nameInData;
};

std::vector<Reading>& Objects() {
    thread_local std::vector<Reading> objects;
    return objects;
}

}  // namespace

DataFileScope::DataFileScope(const std::string& path) { Files().push_back(path); }

DataFileScope::~DataFileScope() { Files().pop_back(); }

const std::string& DataFileScope::Current() {
    // A static empty string keeps the returned reference valid when no file is open.
    static const std::string kNone;
    return Files().empty() ? kNone : Files().back();
}

ReadingObjectScope::ReadingObjectScope(const GameObject& object, const std::string& nameInData) {
    Objects().push_back({&object, nameInData});
}

ReadingObjectScope::~ReadingObjectScope() { Objects().pop_back(); }

const GameObject* ReadingObjectScope::Current() { return Objects().empty() ? nullptr : Objects().back().object; }

std::string ReadingObjectScope::NameOf(const GameObject& object) {
    if (!object.GetName().empty()) return object.GetName();
    // Searching from the back finds the innermost scope for the object when it is read in nested
    // scopes.
    for (auto it = Objects().rbegin(); it != Objects().rend(); ++it)
        if (it->object == &object) return it->nameInData;
    return std::string();
}

std::string OwnerName(const Component& component) {
    // The owner is set only after the data is read, so during reading the object being read stands
    // in for it.
    const GameObject* owner = component.GetOwner() ? component.GetOwner() : ReadingObjectScope::Current();
    if (!owner) return "(unnamed, not yet placed)";
    const std::string name = ReadingObjectScope::NameOf(*owner);
    if (!name.empty()) return name;
    if (owner->GetBlueprintName().empty()) return "(unnamed, no blueprint)";
    // An unnamed owner of blueprint "Crate" gives "(unnamed, blueprint Crate)".
    return "(unnamed, blueprint " + owner->GetBlueprintName() + ")";
}

std::string DescribeOwner(const Component& component) {
    const GameObject* owner = component.GetOwner() ? component.GetOwner() : ReadingObjectScope::Current();
    if (!owner) return "a component without an object";
    const std::string name = ReadingObjectScope::NameOf(*owner);
    std::string text = name.empty() ? std::string("an object") : "object [" + name + "]";
    // The owner named "Door", with blueprint "Gate", while "a.xml" is read, gives "object [Door]
    // (blueprint [Gate]) in [a.xml]".
    if (!owner->GetBlueprintName().empty()) text += " (blueprint [" + owner->GetBlueprintName() + "])";
    if (!DataFileScope::Current().empty()) {
        text += " in [" + DataFileScope::Current() + "]";
    } else if (const Factory_* factory = Factory_::GetInstance(); factory && !owner->GetBlueprintName().empty()) {
        // Told once the object is made (registered, playing): its values came from the
        // blueprint's file, which is no longer being read.
        const std::string file = factory->BlueprintFileOf(owner->GetBlueprintName());
        if (!file.empty()) text += " from [" + file + "]";
    }
    return text;
}

}  // namespace SD
