#pragma once
// An instance's priority lowered by distance: a node with the distance offset takes off a share
// of the offset that grows with the game object's distance to its nearest listener, all of it
// at the attenuation's maximum distance and beyond.
#include "sound/engine/base/SxTypes.h"

namespace SX {

class CSxParameterNodeBase;
class CSxRegisteredObj;
struct SxPositioning;

// The positioning a node's sounds take: the nearest node with 3D parameters, walking up until
// the node that overrides positioning. Null when there is none.
const SxPositioning* SxFindPositioning(CSxParameterNodeBase* node);
// The node that supplies it, or null.
CSxParameterNodeBase* SxPositioningOwner(CSxParameterNodeBase* node);

// The priority from the base and the distance offset of GetPriority for a sound of the node
// played on the game object, clamped to 0..100: the base alone when the offset is 0 or the
// node's attenuation has no volume curve to give a maximum distance.
float SxDistancePriority(CSxParameterNodeBase* node, const CSxRegisteredObj* gameObj, float base, float offset);

}  // namespace SX
