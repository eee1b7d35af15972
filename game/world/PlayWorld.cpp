#include "game/world/PlayWorld.h"

namespace QV {
namespace {

PlayWorld* g_current = nullptr;

}  // namespace

PlayWorld* PlayWorld::Current() { return g_current; }

void PlayWorld::MakeCurrent() { g_current = this; }

void PlayWorld::StopBeingCurrent() {
    if (g_current == this) g_current = nullptr;
}

}  // namespace QV
