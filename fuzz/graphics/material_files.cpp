// Feeds arbitrary text to the material reader through a file, with one effect and one
// texture name resolvable, on a headless device. Every parameter block must end closed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/FuzzFile.h"
#include "graphics/DX9Abstract.h"
#include "graphics/resources/Effect.h"
#include "graphics/resources/Material.h"
#include "graphics/resources/ResourceManager.h"
#include "platform/window/Window.h"
#include "tests/platform/GfxDeviceProbe.h"

namespace {

struct World {
    World() : window("fuzz", 0, 0, 64, 64) {
        char pattern[] = "/tmp/qv_fuzz_materials_XXXXXX";
        root = mkdtemp(pattern) ? pattern : "/tmp";
        const std::string effectPath = root + "/lit.fx";
        if (FILE* f = std::fopen(effectPath.c_str(), "w")) {
            std::fputs(
                "param float a\nparam int b\nparam float4 c\nparam texture d\ntechnique SingleInstance\npass p\n", f);
            std::fclose(f);
        }
        layer.SetParameters(&window, false, 64, 64, 1.0f);
        layer.Create(false);
        manager = layer.CreateResourceManager();
        effect = manager->CreateEffect(SD::FilePath(effectPath.c_str()));
        Aperture::Resource::Material::RegisterValueReaders();
        Aperture::Resource::Material::SetLookups(&lookups);
    }
    std::string root;
    platform::Window window;
    Aperture::DX9Abstract layer;
    Aperture::Resource::ResourceManager* manager = nullptr;
    Aperture::Resource::Effect* effect = nullptr;
    // Materials find the effect "lit" and no texture.
    struct Lookups final : Aperture::Resource::Material::ILookups {
        explicit Lookups(World& world) : world(world) {}
        Aperture::Resource::Effect* FindEffect(const std::string& name) override {
            return name == "lit" ? world.effect : nullptr;
        }
        Aperture::Resource::iTexture* FindTexture(const std::string&) override { return nullptr; }
        World& world;
    } lookups{*this};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    const std::string path = world.root + "/m.mat";
    if (!fuzzfile::WriteAt(path, data, size)) return 0;
    Aperture::Resource::Material* material = world.manager->CreateMaterial(SD::FilePath(path.c_str()));
    material->ApplyPass("Geometry");
    if (world.effect->GetEffect() &&
        platform::TestProbe<platform::gfx::Effect>::InParameterBlock(*world.effect->GetEffect()))
        std::abort();
    // Materials stay with the manager until it ends; drop their passes to bound the memory.
    material->Unload();
    return 0;
}
