/*
 * Builds the vertex declaration of each vertex type from element tables and gives the byte stride
 * of its per-instance stream. Stream 0 carries the 56-byte mesh vertex in every type except the
 * debug one, which has a position only. Instanced types append stream-1 elements after it, and
 * InstanceStride gives the size of one stream-1 record. Load creates the device declaration from
 * Elements once and Unload releases it, for the eight types instantiated at the end.
 */
#include "graphics/resources/Vertex.h"

#include "core/ErrorReport.h"
#include "graphics/resources/ResourceManager.h"

namespace Aperture::Resource {
namespace {

using Elements = std::vector<platform::gfx::VertexElement>;

platform::gfx::VertexElement E(uint16_t stream, uint16_t offset, uint8_t type, uint8_t usage, uint8_t index) {
    // The fourth field is always 0; the others come in argument order.
    return {stream, offset, type, 0, usage, index};
}

Elements MeshStream() {
    // The binormal ends at 44 + 12 = 56, the stream-0 vertex size these offsets assume.
    return {E(0, 0, kDeclFloat3, kUsagePosition, 0), E(0, 12, kDeclFloat3, kUsageNormal, 0),
            E(0, 24, kDeclFloat2, kUsageTexCoord, 0), E(0, 32, kDeclFloat3, kUsageTangent, 0),
            E(0, 44, kDeclFloat3, kUsageBinormal, 0)};
}

Elements WithInstances(Elements instance) {
    Elements all = MeshStream();
    // Mesh elements come first so that stream 0 keeps the same layout in every instanced type.
    all.insert(all.end(), instance.begin(), instance.end());
    return all;
}

// Four float4 rows of a transform as texture coordinates 1 to 4, then a colour.
Elements TransformAndColor() {
    // The colour ends at 64 + 16 = 80, the MeshVertexInst instance stride.
    return {E(1, 0, kDeclFloat4, kUsageTexCoord, 1), E(1, 16, kDeclFloat4, kUsageTexCoord, 2),
            E(1, 32, kDeclFloat4, kUsageTexCoord, 3), E(1, 48, kDeclFloat4, kUsageTexCoord, 4),
            E(1, 64, kDeclFloat4, kUsageColor, 0)};
}

}  // namespace

template <>
const Elements& TemplateVertex<MeshVertex>::Elements() {
    // Built on the first call and kept for the program's life; the declaration is created from
    // this reference.
    static const ::Aperture::Resource::Elements table = MeshStream();
    return table;
}
template <>
const Elements& TemplateVertex<DefaultVertex>::Elements() {
    static const ::Aperture::Resource::Elements table = MeshStream();
    return table;
}
template <>
const Elements& TemplateVertex<DebugVertex>::Elements() {
    static const ::Aperture::Resource::Elements table = {E(0, 0, kDeclFloat3, kUsagePosition, 0)};
    return table;
}
template <>
const Elements& TemplateVertex<MeshVertexInst>::Elements() {
    static const ::Aperture::Resource::Elements table = WithInstances(TransformAndColor());
    return table;
}
template <>
const Elements& TemplateVertex<GrassVertex>::Elements() {
    static const ::Aperture::Resource::Elements table =
        WithInstances({E(1, 0, kDeclFloat3, kUsageTexCoord, 1), E(1, 12, kDeclUByte4N, kUsageTexCoord, 2),
                       E(1, 16, kDeclUByte4, kUsageTexCoord, 3)});
    return table;
}
// Texture coordinate 5 reads four floats from offset 80, so its last float is the first of
// texture coordinate 6: the record is 120 bytes.
template <>
const Elements& TemplateVertex<LightVertex>::Elements() {
    static const ::Aperture::Resource::Elements table = [] {
        ::Aperture::Resource::Elements instance = TransformAndColor();
        instance.push_back(E(1, 80, kDeclFloat4, kUsageTexCoord, 5));
        instance.push_back(E(1, 92, kDeclFloat2, kUsageTexCoord, 6));
        // Coordinate 7 ends at 112, where coordinate 8 starts.
        instance.push_back(E(1, 100, kDeclFloat3, kUsageTexCoord, 7));
        instance.push_back(E(1, 112, kDeclFloat2, kUsageTexCoord, 8));
        return WithInstances(instance);
    }();
    return table;
}
template <>
const Elements& TemplateVertex<ParticleVertex>::Elements() {
    static const ::Aperture::Resource::Elements table =
        WithInstances({E(1, 0, kDeclFloat3, kUsageTexCoord, 1), E(1, 12, kDeclFloat4, kUsageColor, 0),
                       E(1, 28, kDeclUByte4, kUsageTexCoord, 2)});
    return table;
}
template <>
const Elements& TemplateVertex<QuadParticleVertex>::Elements() {
    static const ::Aperture::Resource::Elements table = [] {
        ::Aperture::Resource::Elements instance = TransformAndColor();
        // One float after the 80-byte transform and colour, giving 84.
        instance.push_back(E(1, 80, kDeclFloat1, kUsageTexCoord, 5));
        return WithInstances(instance);
    }();
    return table;
}

template <>
uint32_t TemplateVertex<MeshVertex>::InstanceStride() {
    // Zero for the three types without a stream 1.
    return 0;
}
template <>
uint32_t TemplateVertex<DefaultVertex>::InstanceStride() {
    return 0;
}
template <>
uint32_t TemplateVertex<DebugVertex>::InstanceStride() {
    return 0;
}
template <>
uint32_t TemplateVertex<MeshVertexInst>::InstanceStride() {
    return 80;
}
template <>
uint32_t TemplateVertex<GrassVertex>::InstanceStride() {
    return 20;
}
template <>
uint32_t TemplateVertex<LightVertex>::InstanceStride() {
    return 120;
}
template <>
uint32_t TemplateVertex<ParticleVertex>::InstanceStride() {
    return 32;
}
template <>
uint32_t TemplateVertex<QuadParticleVertex>::InstanceStride() {
    return 84;
}

template <class T>
bool TemplateVertex<T>::Load() {
    ResourceManager* manager = ResourceManager::GetInstance();
    platform::gfx::Device* device = manager ? manager->GetDevice() : nullptr;
    // A declaration already held makes Load do nothing, so repeated loads create no second one.
    if (declaration) return true;
    // No device, including no manager, counts as a failure: an error box is shown and declaration
    // stays null.
    if (!device || platform::gfx::Failed(device->CreateVertexDeclaration(Elements(), &declaration))) {
        declaration = nullptr;
        Debug::ShowErrorBox("graphics\\Vertex", 127, nullptr);
    }
    return true;
}

template <class T>
bool TemplateVertex<T>::Unload() {
    // Releasing with no declaration does nothing, so Unload may run twice.
    if (declaration) declaration->Release();
    declaration = nullptr;
    return true;
}

// Load and Unload are compiled only for these eight types.
template class TemplateVertex<MeshVertex>;
template class TemplateVertex<MeshVertexInst>;
template class TemplateVertex<GrassVertex>;
template class TemplateVertex<DefaultVertex>;
template class TemplateVertex<DebugVertex>;
template class TemplateVertex<LightVertex>;
template class TemplateVertex<ParticleVertex>;
template class TemplateVertex<QuadParticleVertex>;

}  // namespace Aperture::Resource
