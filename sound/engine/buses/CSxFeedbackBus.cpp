/*
 * Keeps the master motion bus in one pointer guarded by the node table lock: the first feedback
 * bus created while it is empty takes it, and the destructor of that same bus clears it. Lookups
 * walk a node's parents for a named feedback bus and fall back to the master; each returns a
 * referenced bus or null that the caller must release. ChainLevels sums the own volume and pitch
 * of a bus and every bus above it. RecalcNotification walks the active motion instances and
 * invalidates those whose route passes through this bus.
 */
#include "sound/engine/buses/CSxFeedbackBus.h"

#include "sound/engine/base/SxManagers.h"
#include "sound/engine/hierarchy/CSxSoundBase.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/upper/CSxPBI.h"
#include "sound/engine/upper/CSxURenderer.h"

namespace SX {

namespace {

// Read and written only under the node table lock; it holds no reference, and the destructor
// clears it, so it does not outlive its bus.
CSxFeedbackBus* g_masterMotionBus = nullptr;

}  // namespace

CSxFeedbackBus* CSxFeedbackBus::Create(SxUniqueID id) {
    auto* bus = SxNew<CSxFeedbackBus>(g_DefaultPoolId, id);
    if (!bus) return nullptr;
    SxObjectIndex().AddToIndex(bus);
    SxUnderTableLock(SxIndex_Node, [bus] {
        // A bus created while a master exists never replaces it; once the master is destroyed, the
        // next bus created takes the role.
        if (!g_masterMotionBus) g_masterMotionBus = bus;
    });
    return bus;
}

CSxFeedbackBus::~CSxFeedbackBus() {
    SxUnderTableLock(SxIndex_Node, [this] {
        // Only the master clears the pointer; destroying any other feedback bus leaves it in
        // place.
        if (g_masterMotionBus == this) g_masterMotionBus = nullptr;
    });
}

CSxFeedbackBus* CSxFeedbackBus::GetMasterMotionBusAndAddRef() {
    return SxUnderTableLock(SxIndex_Node, [] {
        // The reference is taken under the same lock the destructor clears the pointer under, so
        // the caller gets either a referenced bus or null.
        if (g_masterMotionBus) g_masterMotionBus->AddRef();
        return g_masterMotionBus;
    });
}

CSxFeedbackBus* CSxFeedbackBus::NamedOfNodeAndAddRef(const CSxParameterNodeBase* node) {
    for (const CSxParameterNodeBase* n = node; n; n = n->Parent()) {
        // A node that names no feedback bus (ID 0) passes the walk on to its parent.
        if (!n->FeedbackBusID()) continue;
        CSxIndexable* found = SxObjectIndex().GetPtrAndAddRef(SxIndex_Node, n->FeedbackBusID());
        // The ID may now belong to another kind of node; only a feedback bus is returned, and
        // anything else is released while the walk goes on up.
        if (found && static_cast<CSxParameterNodeBase*>(found)->NodeCategory() == SxNodeCategory_FeedbackBus)
            return static_cast<CSxFeedbackBus*>(found);
        // A bus unloaded since: the nodes above decide.
        if (found) found->Release();
    }
    return nullptr;
}

CSxFeedbackBus* CSxFeedbackBus::OfNodeAndAddRef(const CSxParameterNodeBase* node) {
    CSxFeedbackBus* named = NamedOfNodeAndAddRef(node);
    // Both branches give a referenced bus or null.
    return named ? named : GetMasterMotionBusAndAddRef();
}

CSxFeedbackBus::Levels CSxFeedbackBus::ChainLevels(const CSxBus* bus) {
    Levels levels;
    // A null bus gives zero levels. For example, a bus at -3 dB and 50 cents under a parent at -2
    // dB and 0 cents gives volumeDb -5 and pitch 50.
    for (; bus; bus = bus->ParentBus()) {
        levels.volumeDb += bus->OwnVolumeDb();
        levels.pitch += bus->OwnPitch();
    }
    return levels;
}

void CSxFeedbackBus::RecalcNotification() {
    // Their level is read every frame; their pitch when they refresh. The walk up each route
    // reaches the instances routed through the buses below too.
    for (CSxPBI* instance = CSxURenderer::FirstActive(); instance; instance = CSxURenderer::NextActive(instance)) {
        if (!instance->IsMotion()) continue;
        CSxFeedbackBus* route = OfNodeAndAddRef(instance->Node());
        // Every bus from the route up is compared, so an instance routed to a bus below this one
        // is invalidated as well.
        for (const CSxBus* bus = route; bus; bus = bus->ParentBus())
            if (bus == this) instance->InvalidateParameters();
        // Releases the reference OfNodeAndAddRef took, also when the route is the master motion
        // bus.
        if (route) route->Release();
    }
}

}  // namespace SX
