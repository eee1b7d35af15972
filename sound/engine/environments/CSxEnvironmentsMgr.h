#pragma once
// The obstruction and occlusion curves that banks define: for each of obstruction and
// occlusion, one curve to a volume and one to a low-pass filter value. It also answers for the
// environments, whose speaker volumes and bypass live in the effect share set of their ID.
#include <cstdint>
#include <vector>

#include "sound/engine/base/SxTypes.h"
#include "sound/engine/curves/CSxConversionTable.h"

namespace SX {

enum SxObsOccCurveKind : uint32_t { SxCurve_Obstruction = 0, SxCurve_Occlusion = 1 };
enum SxObsOccCurveTarget : uint32_t { SxCurveTarget_Volume = 0, SxCurveTarget_LowPass = 1 };

class CSxEnvironmentsMgr {
public:
    static constexpr uint32_t kCurves = 4;

    CSxEnvironmentsMgr() = default;
    ~CSxEnvironmentsMgr() { Term(); }
    CSxEnvironmentsMgr(const CSxEnvironmentsMgr&) = delete;
    CSxEnvironmentsMgr& operator=(const CSxEnvironmentsMgr&) = delete;

    SXRESULT Init();
    void Term();

    // Bank thread, under the global audio lock.
    SXRESULT SetObsOccCurve(SxObsOccCurveKind kind, SxObsOccCurveTarget target, uint32_t scaling,
                            const SxCurvePoint* points, uint32_t count);
    void SetCurveEnabled(SxObsOccCurveKind kind, SxObsOccCurveTarget target, bool enabled);
    // 0 when the curve is not enabled.
    float GetCurveValue(SxObsOccCurveKind kind, SxObsOccCurveTarget target, float x) const;

    // Audio thread. 2 when no share set has the environment's ID.
    SXRESULT SetVolumes(SxUniqueID environment, const float volumes[6]);
    // Six zeros for an unknown environment.
    void GetVolumes(SxUniqueID environment, float volumes[6]) const;
    // A bypassed environment is out of the mix: the voices send nothing to it (those that did
    // fade their sends out over a frame) until the bypass is lifted. 2 when no share set has
    // the ID.
    SXRESULT Bypass(SxUniqueID environment, bool bypass);
    // True for an unknown environment.
    bool IsBypassed(SxUniqueID environment) const;
    // An environmental bus bypasses its first effect or all of them: every environment is out
    // of the mix, as if each were bypassed, while any loaded environmental bus bypasses them. A
    // bus that lifts its bypass, or goes, leaves those of the others standing, and a plain bus
    // loaded beside a bypassing one lifts nothing. Bank or audio thread, under the global audio
    // lock.
    void SetBypassedByBus(SxUniqueID bus, bool bypassed);
    void BusGone(SxUniqueID bus) { SetBypassedByBus(bus, false); }
    // Whether the voices send to the environment: to every one but a bypassed one, and to none
    // while an environmental bus bypasses them (one no bank defines is heard through a node of
    // its own, without an effect, at full speaker volumes).
    bool TakesSends(SxUniqueID environment) const;

private:
    static uint32_t Index(SxObsOccCurveKind kind, SxObsOccCurveTarget target) { return (kind & 1) * 2 + (target & 1); }

    bool m_enabled[kCurves] = {};
    std::vector<SxUniqueID> m_bypassingBuses;  // the environmental buses that bypass, each once
    CSxConversionTable m_curves[kCurves];
};

}  // namespace SX
