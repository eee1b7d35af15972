#pragma once
// The meshes and buffers the frame's passes draw with beside the level's own: the terrain plane,
// the sprite quad, the sky sphere, the light volumes and the instance buffers, made with the pass
// resources (graphics/PassResources.cpp).
#include <cstddef>
#include <cstdint>

#include "core/Matrix.h"

namespace Aperture {

namespace Resource {
class Plane;
class Mesh;
class MeshVertexInst;
class LightVertex;
template <class T>
class InstanceBuffer;
}  // namespace Resource

class PassMeshes {
public:
    // Batches of fewer than kSingleDrawLimit items draw item by item; larger ones in instanced
    // draws of at most kInstancesPerDraw records (the capacity of the instance buffer).
    static constexpr uint32_t kSingleDrawLimit = 3;
    static constexpr uint32_t kInstancesPerDraw = 128;
    // The light pre-pass draws the point and spot lights among the first this many of a view.
    static constexpr size_t kMaxPrepassLights = 256;

protected:
    Resource::Plane* terrainPlane = nullptr;
    Resource::Plane* spriteQuad = nullptr;
    Resource::Mesh* skySphere = nullptr;
    Resource::Mesh* lightSphere = nullptr;
    Resource::Mesh* lightCone = nullptr;
    Resource::InstanceBuffer<Resource::MeshVertexInst>* meshInstances = nullptr;
    Resource::InstanceBuffer<Resource::LightVertex>* lightInstances = nullptr;

    // Forward lights: eight 4x4 records on the shared effect.
    static constexpr size_t kForwardLights = 8;
    SD::Mtx44 forwardLights[kForwardLights];
};

}  // namespace Aperture
