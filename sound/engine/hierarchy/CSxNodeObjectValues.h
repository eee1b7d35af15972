#pragma once
// The values set on a node at run time: one set for all game objects and one for each game object
// that was given values of its own (CSxSIS), each made on first use. A value moves to its target at
// once or ramps there through a transition.
#include <cstdint>
#include <memory>
#include <vector>

#include "sound/engine/base/SxTypes.h"
#include "sound/engine/hierarchy/CSxSIS.h"

namespace SX {

class CSxParameterNodeBase;
class CSxRegisteredObj;
struct SxAudioSums;

class CSxNodeObjectValues {
public:
    // The set of a game object (null: the all-objects set); null when there is none.
    CSxSIS* Find(CSxRegisteredObj* gameObj) const;
    const CSxSIS* AllObjects() const { return m_allObjects.get(); }
    // The set of a game object (null: for all), made on first use with the bypass state the object
    // has now; null when the game object cannot record that the node holds values for it.
    CSxSIS* Get(CSxParameterNodeBase& node, CSxRegisteredObj* gameObj, uint8_t bankBypassBits);
    // The game object is going: its set goes with it.
    void Forget(CSxRegisteredObj* gameObj);

    // Moves a property's offset on a set (see CSxParameterNodeBase::SetSxPropOnObject); own is the
    // node's own value of the property.
    void SetProp(CSxSIS& sis, uint32_t prop, float own, SxValueMeaning meaning, float value, SxCurveInterpolation curve,
                 uint32_t timeMs);
    // Every game object's offset back to 0 at once, then the all-objects offset with the ramp.
    void ResetProp(uint32_t prop, float own, SxCurveInterpolation curve, uint32_t timeMs);
    void Mute(CSxSIS& sis, SxCurveInterpolation curve, uint32_t timeMs);
    // Only a set that exists is unmuted.
    void Unmute(CSxRegisteredObj* gameObj, SxCurveInterpolation curve, uint32_t timeMs);
    void UnmuteAll(SxCurveInterpolation curve, uint32_t timeMs);
    // Bypass bits under the mask into a game object's set, or for all (null): into every set.
    void SetBypassBits(CSxSIS& sis, CSxRegisteredObj* gameObj, uint8_t bits, uint8_t mask);
    // The bypass bits a game object's effects take from run time: its set's, else the all-objects
    // set's; false when neither exists.
    bool BypassBits(CSxRegisteredObj* gameObj, uint8_t& bits) const;
    // Adds the offsets of the all-objects set and the game object's set to the sums the mask asks
    // for; their mute ratios multiply volumeFactor.
    void AddSums(SxAudioSums& sums, uint32_t mask, CSxRegisteredObj* gameObj, float& volumeFactor) const;

private:
    static void MoveValue(CSxSIS& sis, uint32_t prop, float target, SxCurveInterpolation curve, uint32_t timeMs);

    std::unique_ptr<CSxSIS> m_allObjects;
    std::vector<std::unique_ptr<CSxSIS>> m_objects;
};

}  // namespace SX
