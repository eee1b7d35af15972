/*
 * Holds four obstruction and occlusion curves with an enabled flag each. Environment queries look
 * up the environment's effect share set, taking a reference that is released before returning.
 * Sends depend on two states: the list of bypassing buses, which wins when not empty, and the
 * share set's own bypass flag.
 */
#include "sound/engine/environments/CSxEnvironmentsMgr.h"

#include <algorithm>

#include "sound/engine/base/SxManagers.h"
#include "sound/engine/base/SxAudioThread.h"
#include "sound/engine/attenuations/CSxFxBase.h"
#include "sound/engine/base/SxAudioThread.h"
#include "sound/engine/index/CSxObjectIndex.h"

namespace SX {

namespace {
// The environment's share set with a reference, or null.
CSxFxShareSet* FindEnvironment(SxUniqueID environment) {
    // The share set comes back with a reference taken; every caller below releases it whenever it
    // is not null.
    return static_cast<CSxFxShareSet*>(SxObjectIndex().GetPtrAndAddRef(SxIndex_FxShareSet, environment));
}
}  // namespace

SXRESULT CSxEnvironmentsMgr::Init() {
    // Only the flags and the bypass list are reset here; the curves are emptied by Term, which the
    // destructor also calls.
    for (bool& enabled : m_enabled) enabled = false;
    m_bypassingBuses.clear();
    return SX_Success;
}

void CSxEnvironmentsMgr::Term() {
    for (CSxConversionTable& curve : m_curves) curve.Unset();
    m_bypassingBuses.clear();
}

SXRESULT CSxEnvironmentsMgr::SetObsOccCurve(SxObsOccCurveKind kind, SxObsOccCurveTarget target, uint32_t scaling,
                                            const SxCurvePoint* points, uint32_t count) {
    // Banks load on their own thread while audio frames read the curves.
    platform::Lock guard(g_csMain);
    // Index is kind x 2 + target: obstruction volume 0, obstruction low-pass 1, occlusion volume
    // 2, occlusion low-pass 3.
    CSxConversionTable& curve = m_curves[Index(kind, target)];
    curve.Unset();
    // The curve is emptied first, so a count of 0 leaves no curve and still succeeds; the enabled
    // flag is left as it was.
    return count ? curve.Set(points, count, scaling) : SX_Success;
}

void CSxEnvironmentsMgr::SetCurveEnabled(SxObsOccCurveKind kind, SxObsOccCurveTarget target, bool enabled) {
    platform::Lock guard(g_csMain);
    m_enabled[Index(kind, target)] = enabled;
}

float CSxEnvironmentsMgr::GetCurveValue(SxObsOccCurveKind kind, SxObsOccCurveTarget target, float x) const {
    const uint32_t i = Index(kind, target);
    return m_enabled[i] ? m_curves[i].Convert(x) : 0.0f;
}

// --- environments ---

SXRESULT CSxEnvironmentsMgr::SetVolumes(SxUniqueID environment, const float volumes[6]) {
    CSxFxShareSet* shareSet = FindEnvironment(environment);
    if (!shareSet) return SX_Fail;
    shareSet->SetVolumes(volumes);
    shareSet->Release();
    return SX_Success;
}

void CSxEnvironmentsMgr::GetVolumes(SxUniqueID environment, float volumes[6]) const {
    CSxFxShareSet* shareSet = FindEnvironment(environment);
    if (!shareSet) {
        std::fill(volumes, volumes + CSxFxShareSet::kSpeakers, 0.0f);
        return;
    }
    std::copy(shareSet->Volumes(), shareSet->Volumes() + CSxFxShareSet::kSpeakers, volumes);
    shareSet->Release();
}

SXRESULT CSxEnvironmentsMgr::Bypass(SxUniqueID environment, bool bypass) {
    CSxFxShareSet* shareSet = FindEnvironment(environment);
    if (!shareSet) return SX_Fail;
    // The voices read it each frame and leave a bypassed environment out of their sends.
    shareSet->SetBypass(bypass);
    shareSet->Release();
    return SX_Success;
}

bool CSxEnvironmentsMgr::IsBypassed(SxUniqueID environment) const {
    CSxFxShareSet* shareSet = FindEnvironment(environment);
    // An unknown environment is reported bypassed, yet TakesSends still sends to it.
    if (!shareSet) return true;
    const bool bypassed = shareSet->IsBypassed();
    shareSet->Release();
    return bypassed;
}

void CSxEnvironmentsMgr::SetBypassedByBus(SxUniqueID bus, bool bypassed) {
    const auto found = std::find(m_bypassingBuses.begin(), m_bypassingBuses.end(), bus);
    // The list stays a set: a repeated bypass is ignored, and so is lifting one never set. With
    // buses A and B bypassing, lifting A leaves B, so sends stay off.
    if (bypassed && found == m_bypassingBuses.end()) m_bypassingBuses.push_back(bus);
    if (!bypassed && found != m_bypassingBuses.end()) m_bypassingBuses.erase(found);
}

bool CSxEnvironmentsMgr::TakesSends(SxUniqueID environment) const {
    // Checked before the lookup, so no reference is taken while any bus bypasses.
    if (!m_bypassingBuses.empty()) return false;
    CSxFxShareSet* shareSet = FindEnvironment(environment);
    if (!shareSet) return true;
    const bool bypassed = shareSet->IsBypassed();
    shareSet->Release();
    return !bypassed;
}

}  // namespace SX
