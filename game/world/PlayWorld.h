#pragma once
// The play state as the world's objects see it: the spawners that release fireflies, the yellow
// fireflies and swaying scenery of the visit, the summer's event, the queue of narration lines
// and the way on, all kept by the world state (states/World.h) while it is the current one.
#include "core/Vector.h"
#include "engine/GameObjectHandle.h"

namespace QV {

class PlayWorld {
public:
    // The play state while it is the current one, else null.
    static PlayWorld* Current();

    virtual void AddReleaseSpawner(const SD::GameObjectHandle& spawner) = 0;
    virtual void BeginSummerEvent() = 0;
    // The queue of narration lines: the HUD fade triggers the player came near, in turn.
    virtual void PushNarration(const SD::GameObjectHandle& trigger) = 0;
    // Takes that trigger's entry out wherever it stands; false when it has none.
    virtual bool RemoveNarration(const SD::GameObjectHandle& trigger) = 0;
    // Each listed once.
    virtual void AddYellowFirefly(const SD::GameObjectHandle& firefly) = 0;
    virtual void AddSwayingScenery(const SD::GameObjectHandle& scenery) = 0;
    // The level's objects were made anew while the story ran (the level editor's reload): the
    // story goes on where it stood, with them.
    virtual void TakeUpRemadeLevel() = 0;
    // Where the player is to fly next, from `from`: the gathering still to fly through; false
    // while none is lit.
    virtual bool WayOn(const SD::Vec3& from, SD::Vec3* at) const = 0;

protected:
    ~PlayWorld() = default;
    // The state is current from its load until it unloads or goes.
    void MakeCurrent();
    void StopBeingCurrent();
};

}  // namespace QV
