#pragma once
// A playing instance's positioning: its node's positioning block as game parameters leave it
// for this sound. The mixer reads it each frame and the path follower starts from it.
#include <cstdint>

#include "sound/engine/base/SxTypes.h"

namespace SX {

// What the instance hands the mixer about its position.
struct SxPositioningValues {
    uint32_t type = 0;  // 0 for a 2D sound
    bool is2D = true;
    // A 2D sound with its panner on is placed by values 1 (left-right) and 2 (front-rear), in
    // percent from -100 to 100; without it, it sits in the middle.
    bool panner = false;
    float value1 = 0.0f;  // positioning values 1 and 2 (game parameters 20 and 21)
    float value2 = 0.0f;
    float value3 = 0.0f;  // the centre's share, a fraction
    SxUniqueID attenuationID = 0;
    uint8_t flags3D = 0;    // the 3D block's flags (bit 4: listener 0 only, and the cone of a path)
    uint32_t pathMode = 0;  // the path's mode and transition time (game parameters 37 and 36)
    uint32_t pathTransitionMs = 0;
    // Beyond the cone's outside angle: the volume (dB) and the low-pass value (0 to 100),
    // copied from the attenuation unless game parameters 13 and 14 drive them.
    float coneOutsideVolume = 0.0f;
    float coneOutsideLowPass = 0.0f;
};

}  // namespace SX
