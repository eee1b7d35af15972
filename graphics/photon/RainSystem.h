#pragma once
// 1024 streaks falling through a box in front of the owner's parent object. The rain logic
// switches it on and off; switching starts or stops the rain sound. Drops in flight when it
// is switched off finish their fall but are not respawned.
#include "graphics/photon/QuadParticleSystem.h"
#include "platform/TestProbe.h"
#include "runtime/InterpolatorSystem.h"

namespace Aperture::Photon {

class RainSystem : public QuadParticleSystem {
public:
    static constexpr float kAhead = 45.0f;
    // A drop is a streak: kScale long and kStreakWidth wide. As wide as it is long, the soft round
    // image it is drawn with made every drop a glowing blob 25 units across, and a storm's drops
    // covered the sky and whatever the player looked for in it.
    static constexpr float kScale = 25.0f;
    static constexpr float kStreakWidth = 2.0f;

    RainSystem();
    SD::ComponentID VGetID() const override { return SD::CID_RainSystem; }
    void SetActive(bool flag) override;
    void Start() override;
    void Update(float dt) override;

    bool IsRaining() const { return raining; }
    // The centre of the spawn box's base: ahead of the parent (the owner itself without a
    // parent), never below height 0.
    SD::Vec3 SpawnCenter() const;
    const SD::InterpolatorF& GetFade(uint32_t i) const { return dropFades[i]; }

private:
    friend struct platform::TestProbe<RainSystem>;

    void Respawn(uint32_t i, const SD::Vec3& center);

    float spawnHalfSize = 500.0f;
    SD::InterpolatorF dropFades[kMaxParticles];
    float alphaScale[kMaxParticles];
    bool raining = false;
};

}  // namespace Aperture::Photon
