/*
 * Keeps every registered update component in an intrusive list and two arrays: one walked each
 * frame, and one of the components that take fixed steps. The constructor publishes the instance
 * through a file-local pointer that GetInstance returns, and the destructor clears that pointer
 * only if it still points here. Update compacts the array and announces developer-pause entry
 * before the walk and exit after it. It then stores the state, so each change is announced once.
 * Registering and unregistering keep the list and both arrays in step, with the list link as the
 * membership test.
 */
#include "engine/ComponentManager.h"

#include <cstddef>

#include "engine/PlayStateQuery.h"
#include "engine/UpdateComponent.h"

namespace SD {

namespace {
ComponentManager_* g_componentManager = nullptr;
}  // namespace

ComponentManager_::ComponentManager_() { g_componentManager = this; }

ComponentManager_::~ComponentManager_() {
    if (g_componentManager == this) g_componentManager = nullptr;
}

ComponentManager_* ComponentManager_::GetInstance() { return g_componentManager; }

void ComponentManager_::Initialize() { lastPlayState_ = static_cast<int32_t>(GetCurrentPlayState()); }

void ComponentManager_::Update(float dt) {
    updates_.CloseHolesIfMany();
    const int32_t state = static_cast<int32_t>(GetCurrentPlayState());
    if (state == kPlayStateDevPause && lastPlayState_ != kPlayStateDevPause)
        updates_.ForEach([](IUpdateComponent* c) { c->VOnDevPauseEnter(); });
    // The paused world rests: its components keep their places in the list and go on from where
    // they stood as the game resumes.
    const bool moving = !WorldStandsStill();
    // The walk goes by index. A component with an update run handles a stretch of entries itself
    // and returns the index to go on from.
    for (std::size_t i = 0; moving && i < updates_.Size();) {
        IUpdateComponent* c = updates_[i];
        // Null entries are skipped rather than ending the walk.
        if (!c) {
            ++i;
        } else if (UpdateRun run = c->GetUpdateRun()) {
            i = run(updates_, i, dt);
        } else {
            c->VUpdate(dt);
            ++i;
        }
    }
    if (state != kPlayStateDevPause && lastPlayState_ == kPlayStateDevPause)
        updates_.ForEach([](IUpdateComponent* c) { c->VOnDevPauseExit(); });
    lastPlayState_ = state;
}

void ComponentManager_::FixedUpdate(float step) {
    fixed_.CloseHolesIfMany();
    fixed_.ForEach([step](IUpdateComponent* c) { c->VFixedUpdate(step); });
}

void ComponentManager_::RegisterUpdateComponent(IUpdateComponent* component) {
    // A linked component is already registered, so this return keeps duplicates out of both
    // arrays.
    if (component->listLink_.IsLinked()) return;
    updateList_.PushBack(component);
    updates_.Add(component);
    // Whether a component takes fixed steps is decided only here, at registration.
    if (component->VTakesFixedSteps()) fixed_.Add(component);
}

void ComponentManager_::UnregisterUpdateComponent(IUpdateComponent* component) {
    if (!component->listLink_.IsLinked()) return;
    updateList_.Remove(component);
    updates_.Remove(component);
    fixed_.Remove(component);
}

// Gives fixed_ the field in which each component keeps its position in that array.
uint32_t& ComponentManager_::FixedIndexOf(IUpdateComponent* const& component) { return component->fixedIndex_; }

}  // namespace SD
