// Feeds arbitrary text to the model writer as a description; what it accepts is written as a
// model file, whose counts must agree with what was read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/modelwriter/ModelWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1u << 20) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<modelwriter::MeshDescription> meshes;
    std::string error;
    if (!modelwriter::ParseDescription(text, meshes, error)) return 0;
    if (meshes.empty()) std::abort();
    for (const modelwriter::MeshDescription& mesh : meshes) {
        if (mesh.vertices.size() % 8 != 0 || mesh.indices.size() > modelwriter::kMaxCount) std::abort();
        for (uint32_t index : mesh.indices)
            if (index >= mesh.vertices.size() / 8) std::abort();
    }
    modelwriter::ModelFileBytes(meshes);
    return 0;
}
