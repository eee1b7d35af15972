#pragma once
// The frame's view records: the main view, the water reflection and the three shadow cascades,
// each cleared at the start of a frame and filled by collection.
#include "graphics/Scene.h"

namespace Aperture {

class SceneRecords {
public:
    enum SceneIndex { kMainScene, kReflectionScene, kCascadeScene1, kCascadeScene2, kCascadeScene3, kSceneCount };

protected:
    Scene scenes[kSceneCount];
};

}  // namespace Aperture
