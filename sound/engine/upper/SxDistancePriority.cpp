#include "sound/engine/upper/SxDistancePriority.h"

#include <algorithm>

#include "sound/engine/base/SxManagers.h"
#include "sound/engine/attenuations/CSxAttenuation.h"
#include "sound/engine/hierarchy/CSxParameterNodeBase.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/listener/SxSpeakerVolumes.h"
#include "sound/engine/lower/CSxLEngine.h"
#include "sound/engine/registry/CSxRegisteredObj.h"

namespace SX {

namespace {

// The x of the last point of the attenuation's first volume curve, times the object's
// attenuation scaling; 0 without such a curve.
float MaxDistance(CSxParameterNodeBase* node, const CSxRegisteredObj* gameObj) {
    const SxPositioning* positioning = SxFindPositioning(node);
    if (!positioning || positioning->attenuationID == 0) return 0.0f;
    auto* attenuation =
        static_cast<CSxAttenuation*>(SxObjectIndex().GetPtrAndAddRef(SxIndex_Attenuation, positioning->attenuationID));
    if (!attenuation) return 0.0f;
    const CSxConversionTable* curve = attenuation->CurveFor(CSxAttenuation::Use_Volume);
    float distance = curve && curve->Count() ? curve->Points()[curve->Count() - 1].x : 0.0f;
    attenuation->Release();
    if (gameObj) distance *= SxDistanceScaling(gameObj->AttenuationScalingFactor());
    return distance;
}

// For each listener the object is heard by, the smallest distance from its positions (the
// origin when it has none) over that listener's scaling; far away without a listener.
float NearestListenerDistance(const CSxRegisteredObj* gameObj) {
    static const SxSoundPosition kOrigin{};
    const SxSoundPosition* positions = gameObj && gameObj->PositionCount() ? gameObj->Positions() : &kOrigin;
    const uint32_t count = gameObj && gameObj->PositionCount() ? gameObj->PositionCount() : 1u;
    const uint32_t listeners = gameObj ? gameObj->ActiveListeners() : 1u;
    float nearest = 1e10f;
    for (uint32_t l = 0; l < SxMaxListeners; ++l) {
        if (!(listeners & (1u << l))) continue;
        const SxListener& listener = CSxLEngine::GetListener(l);
        for (uint32_t p = 0; p < count; ++p) {
            const float distance = SxMath::Length(SxMath::Sub(positions[p].position, listener.position));
            nearest = std::min(nearest, distance / SxDistanceScaling(listener.scalingFactor));
        }
    }
    return nearest;
}

}  // namespace

CSxParameterNodeBase* SxPositioningOwner(CSxParameterNodeBase* node) {
    CSxParameterNodeBase* stop = node->PositioningNode();
    for (; node; node = node->Parent()) {
        if (node->Positioning()) return node;
        if (node == stop) break;
    }
    return nullptr;
}

const SxPositioning* SxFindPositioning(CSxParameterNodeBase* node) {
    CSxParameterNodeBase* owner = SxPositioningOwner(node);
    return owner ? owner->Positioning() : nullptr;
}

float SxDistancePriority(CSxParameterNodeBase* node, const CSxRegisteredObj* gameObj, float base, float offset) {
    // Clamped with or without a distance term: the limiters look for victims below 101, so an
    // instance weighed above that could never make room.
    float priority = base;
    if (offset != 0.0f) {
        if (const float maxDistance = MaxDistance(node, gameObj); maxDistance > 0.0f) {
            const float distance = NearestListenerDistance(gameObj);
            priority += offset * (distance < maxDistance ? distance / maxDistance : 1.0f);
        }
    }
    return std::clamp(priority, 0.0f, 100.0f);
}

}  // namespace SX
