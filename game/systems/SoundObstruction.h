#pragma once
// Ground between the view and a sound: a sound with any ground or solid static between it and
// the listener is obstructed (its direct sound quieter and duller, by the curves of the Init
// bank); the deeper the ground it is heard through, the more it is occluded as well (its reverb
// sends too), fully behind 400 units of it.
#include "core/Vector.h"

namespace QV {

struct Obstruction {
    float obstruction = 0.0f;  // 0 to 1
    float occlusion = 0.0f;    // 0 to 1
    bool operator==(const Obstruction& other) const {
        return obstruction == other.obstruction && occlusion == other.occlusion;
    }
};

// Ground this deep between the two occludes fully.
constexpr float kOccludingDepth = 400.0f;
// Ground less deep than this on the way (the ground a sound stands on, grazed) is not between.
constexpr float kGrazingDepth = 2.0f;

// How the ground between them hides a sound at `source` from a listener at `listener`; none
// without a physics system.
Obstruction ObstructionBetween(const SD::Vec3& listener, const SD::Vec3& source);

}  // namespace QV
