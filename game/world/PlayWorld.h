#pragma once
// The play state as the world's objects see it: the spawners that release fireflies, the yellow
// fireflies and swaying scenery of the visit, the summer's event and the queue of narration lines,
// all kept by the world state (states/World.h) while it is the current one, and the story's next
// gathering, which the world state passes on from the story.
#include "engine/GameObjectHandle.h"

namespace SD {
class GameObject;
}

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
    // The story's next gathering (SowlarSystem_::NextGathering): where the player is to fly next;
    // null while the story names none.
    virtual SD::GameObject* NextGathering() const = 0;

    // The current play state's next gathering; null without a current play state or while the
    // story names none.
    static SD::GameObject* CurrentNextGathering();

protected:
    ~PlayWorld() = default;
    // The state is current from its load until it unloads or goes.
    void MakeCurrent();
    void StopBeingCurrent();
};

}  // namespace QV
