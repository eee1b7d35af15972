/*
 * Keeps named groups of components in one process-wide registry and tells listeners when members
 * join or leave. A component joins the list for its group name when registered and leaves it when
 * unregistered or destroyed. It remembers the name it joined under, so after a rename it still
 * leaves the right list. Join and leave listeners are kept per name, apart from the members. A
 * join listener added late is called at once for every present member; a leave listener is not.
 */
#include "engine/Group.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "core/Assert.h"
#include "engine/IStream.h"

namespace SD {
namespace {

using Listeners = std::vector<Group::Listener>;

// Entries stay until exit, empty or not.
struct GroupRegistry {
    std::unordered_map<SharedString, Group::Members, NameHash> groups;
    std::unordered_map<SharedString, Listeners, NameHash> joinListeners;
    std::unordered_map<SharedString, Listeners, NameHash> leaveListeners;
};

// Built on first use and shared by every group; FindGroup creates an empty entry for a name not
// seen before.
GroupRegistry& Registry() {
    static GroupRegistry registry;
    return registry;
}

void Call(const Group::Listener& listener, Group* group) {
    std::vector<MFCore::Any> args{MFCore::Any(group)};
    listener->Invoke(args);
}

// A copy is walked, so listeners may subscribe and unsubscribe while being called.
void CallAll(const std::unordered_map<SharedString, Listeners, NameHash>& table, const SharedString& name,
             Group* group) {
    auto found = table.find(name);
    if (found == table.end()) return;
    const Listeners listeners = found->second;
    for (const Group::Listener& listener : listeners) Call(listener, group);
}

bool Erase(Listeners& listeners, const Group::Listener& listener) {
    auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it == listeners.end()) return false;
    listeners.erase(it);
    return true;
}

}  // namespace

Group::Group() { SetID(CID_Group); }

// Leaves its list without calling leave listeners, unlike VUnregister.
Group::~Group() {
    if (listLink_.IsLinked()) FindGroup(joinedName_).Remove(this);
}

void Group::VInitialize(bool) { active_ = false; }

void Group::VSerialize(IStream& stream, int) { stream.Serialize(groupName_, "Group Name", "String"); }

void Group::VRegister() {
    // An empty name joins nothing, and a group already linked does not join twice.
    if (groupName_.Length() == 0 || listLink_.IsLinked()) return;
    joinedName_ = groupName_;
    FindGroup(joinedName_).PushBack(this);
    CallAll(Registry().joinListeners, joinedName_, this);
}

void Group::VUnregister() {
    if (!listLink_.IsLinked()) return;
    FindGroup(joinedName_).Remove(this);
    CallAll(Registry().leaveListeners, joinedName_, this);
}

// A group never stays asleep: it wakes itself as soon as it is put to sleep.
void Group::VOnSleep() {
    if (IsAsleep()) Awake();
}

void Group::SetGroupName(const char* name) {
    if (!name) return;
    // A registered group leaves under the old name and joins under the new one, so the old name's
    // leave listeners and the new name's join listeners are both called. An empty new name leaves
    // the group in no list.
    if (IsRegistered()) {
        VUnregister();
        groupName_ = SharedString(name);
        VRegister();
    } else {
        groupName_ = SharedString(name);
    }
}

Group::Members& Group::FindGroup(const SharedString& name) { return Registry().groups[name]; }

void Group::AddListener(const SharedString& name, const Listener& listener) {
    QV_ASSERT(listener, "a listener added to a group is a function to call");
    Listeners& listeners = Registry().joinListeners[name];
    // A listener already held is neither added again nor replayed to the members.
    if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end()) return;
    listeners.push_back(listener);
    auto group = Registry().groups.find(name);
    if (group == Registry().groups.end()) return;
    group->second.ForEach([&listener](Component* member) { Call(listener, AsGroup(member)); });
}

void Group::AddLeaveListener(const SharedString& name, const Listener& listener) {
    QV_ASSERT(listener, "a listener added to a group is a function to call");
    Listeners& listeners = Registry().leaveListeners[name];
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) listeners.push_back(listener);
}

void Group::RemoveListener(const SharedString& name, const Listener& listener) {
    GroupRegistry& registry = Registry();
    auto join = registry.joinListeners.find(name);
    // A listener found among the join listeners is removed there only; one held in both tables
    // needs a second call to leave the leave table.
    if (join != registry.joinListeners.end() && Erase(join->second, listener)) return;
    auto leave = registry.leaveListeners.find(name);
    if (leave != registry.leaveListeners.end()) Erase(leave->second, listener);
}

void Group::RemoveListener(const SharedString& name, const void* subscriber) {
    GroupRegistry& registry = Registry();
    for (auto* table : {&registry.joinListeners, &registry.leaveListeners}) {
        auto found = table->find(name);
        if (found == table->end()) continue;
        Listeners& listeners = found->second;
        // Drops every listener in either table whose object is the subscriber.
        listeners.erase(std::remove_if(listeners.begin(), listeners.end(),
                                       [subscriber](const Listener& l) { return l->GetObject() == subscriber; }),
                        listeners.end());
    }
}

void Group::RegisterFunctions() {
    RTTI_GETTER(&Group::GetGroupName);
    RTTI_SETTER(&Group::SetGroupName);
}

}  // namespace SD
