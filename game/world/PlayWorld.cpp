/*
 * One global pointer names the current play state; a state sets it to itself, and clearing leaves
 * another state's claim untouched.
 */
#include "game/world/PlayWorld.h"

namespace QV {
namespace {

PlayWorld* g_current = nullptr;

}  // namespace

PlayWorld* PlayWorld::Current() { return g_current; }

SD::GameObject* PlayWorld::CurrentNextGathering() { return g_current ? g_current->NextGathering() : nullptr; }

void PlayWorld::MakeCurrent() { g_current = this; }

void PlayWorld::StopBeingCurrent() {
    if (g_current == this) g_current = nullptr;
}

}  // namespace QV
