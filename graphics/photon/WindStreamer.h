#pragma once
// Gusts of wind drawn as bright streaks laid along one of ten shared zigzag curves rising from
// the object, then erased from their newest end, then a pause of a few seconds. A small state
// machine: Wait -> StartGust -> Emit -> Fade -> Wait. Every phase is timed by the time the
// streamer is given, none in a pause of the game: a streak being laid keeps its place through the
// pause, and in the level editor, which plays the effects on while the world's clock stands still,
// a gust is laid as in the game.
#include <cstdint>

#include "graphics/photon/ParticleSystem.h"
#include "platform/TestProbe.h"
#include "runtime/SplineSystem.h"

namespace Aperture::Photon {

class WindStreamer : public ParticleSystem {
public:
    static constexpr uint32_t kCurveCount = 10;
    static constexpr float kParticlesPerUnit = 1024.0f;
    static constexpr float kGustLength = 6.0f;

    WindStreamer();
    SD::ComponentID VGetID() const override { return SD::kWindStreamerID; }
    void VSerialize(SD::IStream&, int) override {}
    // Builds the shared curves that are missing or stale (main thread).
    void VInitialize(bool fromScript) override;
    void Update(float dt) override;

    enum class Phase { kWait, kStartGust, kEmit, kFade };
    Phase GetPhase() const;
    float GetWaitTime() const { return waitTime; }

    // Rebuilds the stale shared curves (main thread). A curve goes stale with the spline system
    // that made it; the next VInitialize rebuilds it too, and a gust that finds it stale has it
    // rebuilt here after the frame's updates.
    static void RebuildStaleCurves();

private:
    friend struct platform::TestProbe<WindStreamer>;

    // The shared zigzag curves, made by the spline system.
    inline static SD::SplineHandle sharedCurves[kCurveCount];

    using State = void (WindStreamer::*)(float);
    void Wait(float t);
    void StartGust(float t);
    void Emit(float t);
    void Fade(float t);
    void EmitOne(const SD::Vec3& position, float size, const SD::Vec4& color);

    State state = nullptr;
    float emitted = 0.0f;
    uint32_t writeIndex = 0;
    uint32_t curveIndex = 0;
    float waitTime = 0.0f;
    float waitTimer = 0.0f;
    // The seconds the gust has been given, up to kGustLength: as many units of its curve are laid.
    float gustTime = 0.0f;
};

}  // namespace Aperture::Photon
