#include "game/states/GraphicsArtLoaders.h"

#include "game/states/ArtLoading.h"
#include "graphics/Graphics.h"
#include "physics/MeshFile.h"

namespace QV {
namespace {

// Without a graphics system (a headless tool, say) every entry is passed over.
template <int (Aperture::Graphics_::*Load)(const std::string&)>
int LoadWithGraphics(const std::string& file) {
    Aperture::Graphics_* graphics = Aperture::Graphics_::Peek();
    return graphics ? (graphics->*Load)(file) : 0;
}

// The built-in models bind the materials just loaded; made once, as a second visit to the
// loading screen finds them filed already.
void MakeBuiltInModels() {
    Aperture::Graphics_* graphics = Aperture::Graphics_::Peek();
    if (graphics && !graphics->FindModel("water")) graphics->CreateBuiltInModels();
}

// The graphics system's loaders; the physics mesh of the last model is read beside them.
class GraphicsArtLoader final : public IArtLoader {
public:
    int Texture(const std::string& path) override {
        return LoadWithGraphics<&Aperture::Graphics_::LoadTextureFile>(path);
    }
    int Material(const std::string& path) override {
        return LoadWithGraphics<&Aperture::Graphics_::LoadMaterialFile>(path);
    }
    int Model(const std::string& path) override { return LoadWithGraphics<&Aperture::Graphics_::LoadModelFile>(path); }
    void PhysicsMesh(const std::string& fileName) override { Gedankenexperiment::LoadPhysicsMesh(fileName); }
    void AfterLoading() override { MakeBuiltInModels(); }
};

GraphicsArtLoader graphicsArtLoader;

}  // namespace

void GraphicsArtLoaders::Install() { SetArtLoader(Loader()); }

IArtLoader* GraphicsArtLoaders::Loader() { return &graphicsArtLoader; }

}  // namespace QV
