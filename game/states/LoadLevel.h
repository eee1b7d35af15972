#pragma once
// The loading screen: preloads the art named by the texture, material and model manifests a
// few entries per frame, animates three dots meanwhile, and then moves on to its next state.
#include <string>
#include <vector>

#include "game/states/ArtLoading.h"
#include "graphics/ArtManifests.h"
#include "game/states/FadingLevel.h"
#include "platform/TestProbe.h"

namespace QV {

class LoadLevel : public FadingLevel {
public:
    LoadLevel() : FadingLevel(1.0) {}

    enum Step { kTextures = 0, kMaterials = 1, kModels = 2, kLoaded = 3 };

    void Load() override;
    // Finishes the set-up after loading once every list has been loaded, on the way to the next
    // state: a game that ends while loading (its window closed, a signal, a run's bound) unloads
    // the state at shutdown, after the factory has let its blueprints go, and sets up nothing.
    void OnExited() override;
    // The loading screen's objects are the state's to destroy; nothing else is undone.
    void Unload() override {}
    void Update(float dt) override;

    void SetNextLevel(const std::string& name) { next_ = name; }

private:
    friend struct platform::TestProbe<LoadLevel>;

    // False once the list is exhausted; a lost device keeps the index for another try. What the
    // entry's load tells names `manifest`, the file that listed it.
    static bool LoadNext(const std::vector<std::string>& list, const std::string& manifest, size_t& index,
                         ArtLoad load);
    void StepDots(float dt);

    std::string next_;
    Aperture::ArtManifests art_;
    size_t texture_ = 0, model_ = 0, material_ = 0;
    int step_ = kTextures;
    bool started_ = false;
};

}  // namespace QV
