#pragma once
// What the fireflies' light (their glows, trails and the collection's sparkles) covers in a frame
// read back from the window: the frame is drawn again on a held clock and lens with those effects
// switched off, and the pixels that are brighter with them are the ones they lit.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "display/FrameMeasures.h"
#include "graphics/Graphics.h"
#include "graphics/components/Camera.h"
#include "graphics/photon/ParticleSystem.h"
#include "tests/graphics/GraphicsProbes.h"

namespace displaytest {

// Light only adds: a pixel lit by the effects is brighter than the same pixel drawn without them,
// by more than kLit over its three channels, and darker in none (a picture shifted a little
// between the two draws changes edges both ways). A pixel whose brightness rose by more than
// kDrowned shows the light rather than what lies behind it.
constexpr int kLit = 24;
constexpr int kDrowned = 240;

inline bool IsFireflyLight(SD::ComponentID id) {
    return id == SD::CID_FireflyBlink || id == SD::CID_FireflyDust || id == SD::CID_FireflyTrail ||
           id == SD::kFireflyCollectionSparklesID;
}

// The drawn point-sprite effects of the kinds `kind` picks switched off; they are returned.
inline std::vector<Aperture::Photon::ParticleSystem*> SwitchOffEffects(bool (*kind)(SD::ComponentID)) {
    std::vector<Aperture::Photon::ParticleSystem*> off;
    for (Aperture::CulledParticles* culled : Aperture::Graphics_::GetInstance()->GetSceneLists().PointParticles()) {
        auto* system = dynamic_cast<Aperture::Photon::ParticleSystem*>(culled);
        if (system && system->IsActive() && kind(system->VGetID())) {
            system->SetActiveFlag(false);
            off.push_back(system);
        }
    }
    return off;
}

// The drawn firefly effects switched off; they are returned.
inline std::vector<Aperture::Photon::ParticleSystem*> SwitchOffFireflyLight() {
    return SwitchOffEffects(IsFireflyLight);
}

// Those switched back on; only the systems still in the scene are touched, as a firefly may be
// gone by then.
inline void SwitchOnFireflyLight(const std::vector<Aperture::Photon::ParticleSystem*>& off) {
    for (Aperture::CulledParticles* culled : Aperture::Graphics_::GetInstance()->GetSceneLists().PointParticles()) {
        auto* system = dynamic_cast<Aperture::Photon::ParticleSystem*>(culled);
        if (system && std::find(off.begin(), off.end(), system) != off.end()) system->SetActiveFlag(true);
    }
}

// How much brighter the pixel is in `with`; a pixel darker in some channel counts as not lit.
inline int AddedLight(const qvdisplay::Frame& with, const qvdisplay::Frame& without, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * with.width + x) * 4;
    int added = 0;
    for (int c = 0; c < 3; ++c) {
        const int d = int(with.rgba[at + c]) - int(without.rgba[at + c]);
        if (d < -4) return 0;
        added += d;
    }
    return added;
}

// The share of the box's pixels with more added light than `least`.
inline double LitShare(const qvdisplay::Frame& with, const qvdisplay::Frame& without, const qvdisplay::Box& box,
                       int least = kLit) {
    long lit = 0, all = 0;
    for (int y = std::max(box.top, 0); y < std::min(box.bottom, with.height); ++y)
        for (int x = std::max(box.left, 0); x < std::min(box.right, with.width); ++x, ++all)
            lit += AddedLight(with, without, x, y) > least ? 1 : 0;
    return all > 0 ? double(lit) / double(all) : 0.0;
}

// The camera's lens held for a frame drawn again: its field of view eases towards its target
// every frame, whatever the frame's time.
struct HeldLens {
    Aperture::Camera* camera = nullptr;
    float target = 0.0f;
    void Hold() {
        camera = Aperture::Graphics_::GetInstance()->GetActiveCamera();
        if (!camera) return;
        target = gfxtest::CameraProbe::GetTargetFov(*camera);
        camera->SetTargetFov(camera->GetFov());
    }
    void Release() {
        if (camera) camera->SetTargetFov(target);
        camera = nullptr;
    }
};

}  // namespace displaytest
