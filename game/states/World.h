#pragma once
// The play state: builds the world from its level with the vehicle, its camera and the HUD
// pieces, plays the intro slide show while it enters, and while it runs handles pause and the
// quit prompt, the way back to the menu, the release of fireflies from spawners, the queue of
// narration lines and the final credits.
#include <vector>

#include "core/Vector.h"
#include "engine/GameObjectHandle.h"
#include "engine/Level.h"
#include "game/states/ScreenFade.h"
#include "game/world/PlayWorld.h"
#include "platform/TestProbe.h"
#include "runtime/InputBindingSet.h"

namespace SD {
class IMessage;
}

namespace QV {

class World : public SD::Level, public PlayWorld {
public:
    enum SlidePhase { kShowing = 0, kFading = 1, kSlidesDone = 2 };
    static constexpr int kSlideCount = 18;
    static constexpr size_t kNarrationCapacity = 16;
    static constexpr float kReleaseInterval = 0.2f;
    static constexpr float kCreditsEndY = -2.7f;

    World();
    ~World() override;

    void Load() override;
    void Unload() override;
    void Initialize() override;
    // The slide show; 1 once it is done.
    int TransitionIn(float dt) override;
    void OnEntered() override;
    void BeginExit() override;
    int TransitionOut(float dt) override;
    void OnExited() override { ScreenFade::RemoveOverlay(); }
    void Update(float dt) override;

    // The world state while it is the current one, else null: the one play world there is.
    static World* Current() { return static_cast<World*>(PlayWorld::Current()); }

    void AddReleaseSpawner(const SD::GameObjectHandle& spawner) override;
    void BeginSummerEvent() override;
    // The front line of the narration queue is shown each frame until its HUD has ended and it
    // takes its entry out; the others keep their order.
    void PushNarration(const SD::GameObjectHandle& trigger) override;
    void PopNarration();
    bool RemoveNarration(const SD::GameObjectHandle& trigger) override;
    // The yellow fireflies and the swaying scenery (floating bulbs, lily pads) of this visit.
    void AddYellowFirefly(const SD::GameObjectHandle& firefly) override;
    void AddSwayingScenery(const SD::GameObjectHandle& scenery) override;
    // The gathering the story stands at glows and swarms again: the first once the intro has
    // handed over the controls, a later one as its stage brought it in.
    void TakeUpRemadeLevel() override;
    SD::GameObject* NextGathering() const override;

private:
    friend struct platform::TestProbe<World>;

    struct Slide {
        SD::GameObjectHandle object;
        float seconds;
    };
    void BuildSlides();
    void DestroySlides(int first, int count);
    void DriftSlides(int first, float dt);
    // The first gathering (its group "InitialGroup") starts to swarm and glint.
    static void StartFirstGathering();
    void StepRelease(float dt);
    // False when the narration's front stops the update for this frame.
    bool StepNarration();
    void StepCredits(float dt);
    void OnPlayStateChanged(SD::IMessage* message);

    ScreenFade fade_;
    SD::InputBindingSet bindings_;
    std::vector<Slide> slides_;
    int slidePhase_ = kShowing;
    int firstSlide_ = 0;
    float slideTimer_ = 0.0f;
    SD::Vec4 savedPlayerColor_{1.0f, 1.0f, 1.0f, 1.0f};
    SD::GameObjectHandle narration_[kNarrationCapacity];
    size_t narrationFront_ = 0;
    size_t narrationCount_ = 0;
    std::vector<SD::GameObjectHandle> release_;
    std::vector<SD::GameObjectHandle> yellowFireflies_;
    std::vector<SD::GameObjectHandle> swayingScenery_;
    bool releaseActive_ = false;
    float releaseTimer_ = kReleaseInterval;
    bool handlerRegistered_ = false;
};

}  // namespace QV
