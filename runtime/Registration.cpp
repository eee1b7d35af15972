/*
 * Keeps what libraries supply before start-up (component creator makers with their numbers, level
 * makers, and system makers with their places), each in a map keyed by name where the first
 * supplier of a name keeps it. Each refusal becomes a line in refused_, which is logged only when
 * LogRefusedSupplies is called. Start-up later reads the maps back. RegisterComponents and
 * RegisterLevels call each maker afresh, and AddSuppliedSystem makes one system by name.
 * StartupRegistrations holds the single instance, built on first use with the engine's own
 * component kinds.
 */
#include "runtime/Registration.h"

#include <algorithm>
#include <utility>

#include "core/EngineCore.h"
#include "core/Logger.h"
#include "engine/Factory.h"
#include "engine/Group.h"
#include "engine/Level.h"
#include "engine/LuaComponent.h"
#include "engine/LuaLogic.h"
#include "engine/Name.h"
#include "engine/Transform.h"
#include "runtime/GameStateManager.h"
#include "runtime/SystemOrder.h"

namespace SD {
namespace {}  // namespace

bool Registrations::SupplySystem(const std::string& name, SystemMaker make, bool ownedByCore, SystemPlace place) {
    // A null maker returns false before KeepFirst is reached, so it leaves no refusal line.
    return make && KeepFirst(systems_, "System", name, SystemSupply{make, ownedByCore, std::move(place)});
}

std::vector<PlacedSystem> Registrations::SuppliedSystemPlaces() const {
    std::vector<PlacedSystem> places;
    // These come out in name order, as the map iterates, not in the order they were supplied.
    for (const auto& [name, supply] : systems_) places.push_back(PlacedSystem{name, supply.place});
    return places;
}

void Registrations::RequireSetting(const std::string& section, const std::string& key, const std::string& what) {
    // A second requirement of the same section and key is dropped whole, its `what` included.
    const bool known = std::any_of(requiredSettings_.begin(), requiredSettings_.end(),
                                   [&](const RequiredSetting& r) { return r.section == section && r.key == key; });
    if (!known) requiredSettings_.push_back({section, key, what});
}

void Registrations::LogRefusedSupplies() const {
    for (const std::string& line : refused_) SD_WARNING(Debug::kLogError, "%s", line.c_str());
}

ISystem* Registrations::AddSuppliedSystem(Core& core, const std::string& name) const {
    auto found = systems_.find(name);
    if (found == systems_.end()) return nullptr;
    // Each call makes a new system, so asking twice for one name adds two. A maker that returns
    // null adds nothing, and null is returned.
    ISystem* system = found->second.make();
    if (system) core.AddSystem(system, found->second.ownedByCore);
    return system;
}

bool Registrations::SupplyComponent(const std::string& registeredName, ComponentID id, ComponentCreatorMaker make) {
    // A number past the table is refused without a line in refused_, so start-up logs nothing for
    // it.
    if (!make || id >= CID_Total) return false;
    // The same name under the same number passes this check. A different maker for it is then
    // refused by KeepFirst as a second supply.
    const std::string conflict = ComponentConflict(registeredName, id);
    if (conflict.empty()) return KeepFirst(components_, "Component", registeredName, ComponentSupply{id, make});
    refused_.push_back("Component " + Quoted(registeredName) + " refused: " + conflict + ".");
    return false;
}

std::string Registrations::ComponentConflict(const std::string& name, ComponentID id) const {
    // The first clash in name order gives the reason. FiledName catches two distinct names that
    // would be filed alike.
    for (const auto& [keptName, kept] : components_) {
        if (keptName == name && kept.id != id) return "it is kept under number " + std::to_string(kept.id);
        if (keptName != name && kept.id == id) return "number " + std::to_string(id) + " is " + Quoted(keptName) + "'s";
        if (keptName != name && FiledName(keptName) == FiledName(name)) return "it is filed like " + Quoted(keptName);
    }
    return std::string();
}

bool Registrations::SupplyLevel(const std::string& name, LevelMaker make) {
    return make && KeepFirst(levels_, "Level", name, make);
}

bool Registrations::SupplyProgramName(const std::string& name) {
    if (name.empty()) return false;
    // Only the first non-empty name is stored, so supplying that same name again returns true on
    // the next line.
    if (programName_.empty()) programName_ = name;
    if (programName_ == name) return true;
    refused_.push_back("Program name \"" + name + "\" supplied after \"" + programName_ + "\": the first is kept.");
    return false;
}

std::vector<ComponentRegistration> Registrations::SuppliedComponents() const {
    std::vector<ComponentRegistration> supplied;
    for (const auto& [name, supply] : components_) supplied.push_back(ComponentRegistration{name, supply.id});
    // The map yields name order; sorting by number makes RegisterComponents register kinds in
    // ascending number.
    std::sort(supplied.begin(), supplied.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return supplied;
}

std::vector<std::string> Registrations::SuppliedLevels() const {
    std::vector<std::string> names;
    for (const auto& level : levels_) names.push_back(level.first);
    return names;
}

std::vector<std::string> Registrations::RegisterComponents(Factory_& factory) const {
    std::vector<std::string> registered;
    for (const ComponentRegistration& entry : SuppliedComponents()) {
        factory.RegisterComponentCreator(entry.name, entry.id, components_.at(entry.name).make());
        registered.push_back(entry.name);
    }
    return registered;
}

std::vector<std::string> Registrations::RegisterLevels(GameStateManager_& manager) const {
    // Each maker is called here, so every registration gets a new level. Names go in map order,
    // the same order SuppliedLevels returns.
    for (const auto& [name, make] : levels_) manager.RegisterLevel(make(), name);
    return SuppliedLevels();
}

void SupplyEngineClasses(Registrations& registrations) {
    registrations.SupplyComponent("Transform", CID_Transform, &MakeComponentCreator<Transform>);
    registrations.SupplyComponent("LuaLogic", CID_LuaLogic, &MakeComponentCreator<LuaLogic>);
    registrations.SupplyComponent("LuaComponent", kLuaComponentID, &MakeComponentCreator<LuaComponent>);
    registrations.SupplyComponent("Group", CID_Group, &MakeComponentCreator<Group>);
    registrations.SupplyComponent("Name", kNameID, &MakeComponentCreator<::Name>);
}

Registrations& StartupRegistrations() {
    // This is a function-local static: the lambda runs once, on the first call, and later calls
    // return the same object.
    static Registrations registrations = [] {
        Registrations r;
        SupplyEngineClasses(r);
        return r;
    }();
    return registrations;
}

}  // namespace SD
