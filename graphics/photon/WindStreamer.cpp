/*
 * Drives a wind-gust particle effect through a member-function pointer that Update calls each
 * step. VInitialize rebuilds the shared curves and starts a wait; Wait counts up to waitTime,
 * StartGust picks one of the curves, Emit lays particles along it in step with the gust's elapsed
 * time, and Fade removes them at the same rate before returning to Wait. The curves are static and
 * shared by every streamer. A curve counts as stale when its handle's table is not the live spline
 * system, and it is then rebuilt on the main thread.
 */
#include "graphics/photon/WindStreamer.h"

#include <algorithm>
#include <cmath>

#include "core/Random.h"
#include "core/Singleton.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "graphics/photon/EffectSupport.h"
#include "graphics/photon/MainThreadQueue.h"

namespace Aperture::Photon {
namespace {

// One zigzag step: the next sway state and the offset it brings.
SD::Vec3 ZigZag(unsigned& z, float height) {
    float x = 0.0f, y = 0.0f;
    // States 0 and 2 swap with each other, as do 1 and 3, so consecutive points swing to opposite
    // diagonal corners. For example, z=0 gives x,y in [-3,-2] and sets z=2; the next call gives
    // x,y in [2,3] and sets z back to 0. A z outside 0..3 is left unchanged and yields (0, 0,
    // height).
    switch (z) {
        case 0:
            z = 2;
            x = Uniform(-3.0f, -2.0f);
            y = Uniform(-3.0f, -2.0f);
            break;
        case 1:
            z = 3;
            x = Uniform(2.0f, 3.0f);
            y = Uniform(-3.0f, -2.0f);
            break;
        case 2:
            z = 0;
            x = Uniform(2.0f, 3.0f);
            y = Uniform(2.0f, 3.0f);
            break;
        case 3:
            z = 1;
            x = Uniform(-3.0f, -2.0f);
            y = Uniform(2.0f, 3.0f);
            break;
        default:
            break;
    }
    return SD::Vec3(x, y, height);
}

// The handle's curve while the spline system that made it still lives; a handle outliving
// its system (the system is destroyed between levels) refers to nothing.
const SD::Spline* LiveCurve(const SD::SplineHandle& handle) {
    // A null table, or one that differs from the current singleton, means the handle's system is
    // gone.
    if (!handle.table || handle.table != SD::Singleton<SD::Spline_System>::Peek()) return nullptr;
    return handle.Get();
}

}  // namespace

void WindStreamer::RebuildStaleCurves() {
    SD::Spline_System& splines = SD::Spline_System::GetInstance();
    for (SD::SplineHandle& handle : sharedCurves) {
        if (LiveCurve(handle)) continue;
        // Random starting state. The four points sit at heights 0, 20, 40 and 60 and zigzag
        // between opposite corners.
        unsigned z = SD::RandomInt(0, 3);
        SD::Vec3 points[4];
        for (int k = 0; k < 4; ++k) points[k] = ZigZag(z, 20.0f * static_cast<float>(k));
        // Only stale handles are replaced; live curves are kept.
        handle = splines.CreateFourPointSpline(points, SD::SharedString());
    }
}

WindStreamer::WindStreamer() {
    SetID(VGetID());
    cullRadius = 1000.0f;
}

// A null state, as before VInitialize, reports kWait.
WindStreamer::Phase WindStreamer::GetPhase() const {
    if (state == &WindStreamer::StartGust) return Phase::kStartGust;
    if (state == &WindStreamer::Emit) return Phase::kEmit;
    if (state == &WindStreamer::Fade) return Phase::kFade;
    return Phase::kWait;
}

void WindStreamer::VInitialize(bool) {
    RebuildStaleCurves();
    // RandomNext() % 7 gives 0..6, so the first wait lasts 2 to 8 seconds.
    waitTime = static_cast<float>(2u + SD::RandomNext() % 7u);
    state = &WindStreamer::Wait;
}

void WindStreamer::Update(float dt) {
    // Before VInitialize the state is null, and updates do nothing.
    if (state) (this->*state)(dt);
}

void WindStreamer::Wait(float t) {
    waitTimer += t;
    if (waitTimer > waitTime) {
        waitTimer = 0.0f;
        state = &WindStreamer::StartGust;
    }
}

void WindStreamer::StartGust(float) {
    // Any of the curves 0..kCurveCount-1. emitted is already 0, because Emit reset it on its way
    // out.
    curveIndex = SD::RandomInt(0, kCurveCount - 1);
    gustTime = 0.0f;
    state = &WindStreamer::Emit;
}

void WindStreamer::Emit(float t) {
    const SD::SplineHandle& handle = sharedCurves[curveIndex];
    const SD::Spline* curve = LiveCurve(handle);
    // Clamped so the gust never runs past kGustLength units of curve.
    gustTime = std::min(gustTime + t, kGustLength);
    // Leaves Emit when the curve is gone or the gust is complete; the step that reaches
    // kGustLength lays nothing.
    if (!curve || gustTime >= kGustLength) {
        // The spline system lost the curve: build it again where that is safe.
        if (!curve) DeferToMainThread(&WindStreamer::RebuildStaleCurves);
        emitted = 0.0f;
        state = &WindStreamer::Fade;
        return;
    }
    static const SD::Mtx44 identity(SD::Mtx33::Identity());
    // Without an owner the points stay in the curve's own space.
    const SD::Mtx44& m = GetOwner() ? GetOwner()->GetTransform().GetGlobalMatrix() : identity;
    // Particles for the stretch of curve gained this step; for example, dt 0.016 gives
    // round(16.384) = 16. With n = 0 the loop below never runs, so there is no division by it.
    const long n = std::lround((gustTime - emitted) * kParticlesPerUnit);
    const float fraction = gustTime / kGustLength;
    // Alpha rises and falls as a triangle over the gust: 0 at the start, 0.25 at halfway, 0 at the
    // end.
    const SD::Vec4 color(3.0f, 3.0f, 3.0f, 0.25f * (1.0f - 2.0f * std::fabs(fraction - 0.5f)));
    const SD::Spline_System& splines = *handle.table;
    for (long k = 1; k <= n; ++k) {
        // Samples are spaced evenly over (emitted, gustTime]. The start point was laid by the
        // previous step, so it is skipped here.
        const double s = emitted + static_cast<double>(k) * (gustTime - emitted) / static_cast<double>(n);
        const SD::Vec3 p = curve->GetPointAtLength(s);
        const SD::Vec3 d = splines.GetCurvatureAtTime(*curve, s);
        EmitOne(m.TransformPoint(p), 0.5f + 0.2f * d.Length(), color);
    }
    emitted = gustTime;
}

// A full pool keeps what it has: the rest of the gust is not laid.
void WindStreamer::EmitOne(const SD::Vec3& position, float size, const SD::Vec4& color) {
    if (particleCount >= kMaxParticles || writeIndex >= kMaxParticles) return;
    Particle& p = particles[writeIndex];
    p.position = position;
    p.size = size;
    p.color = color;
    p.slice = 1.0f;
    ++writeIndex;
    ++particleCount;
}

void WindStreamer::Fade(float t) {
    // Removes particles at the same 1024-per-unit rate they were laid, so a gust fades in about as
    // long as it took to lay.
    const long remove = std::lround(t * kParticlesPerUnit);
    // The count is clamped at 0 instead of letting the unsigned value wrap.
    particleCount = remove >= static_cast<long>(particleCount) ? 0 : particleCount - static_cast<uint32_t>(remove);
    if (particleCount == 0) {
        // The pool is written again from its start on the next gust.
        writeIndex = 0;
        waitTime = static_cast<float>(SD::RandomInt(2, 8));
        state = &WindStreamer::Wait;
    }
}

}  // namespace Aperture::Photon
