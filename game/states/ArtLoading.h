#pragma once
// How the front-end states load art by name: textures, materials and models, and the set-up
// after loading. The game installs the graphics system's loader when it supplies its classes; a
// test installs its own before that. A seam (docs/seams.md): the first loader installed stays,
// another (or null) is refused and the one installed removes itself; with none installed every
// entry is passed over.
#include <string>

namespace QV {

constexpr int kDeviceLost = 3;

class IArtLoader {
public:
    // Each answers 0 when done (loaded or passed over) and kDeviceLost when the same entry must
    // be tried again.
    virtual int Texture(const std::string& path) = 0;
    virtual int Material(const std::string& path) = 0;
    virtual int Model(const std::string& path) = 0;
    // The physics mesh data of the last model, by file name.
    virtual void PhysicsMesh(const std::string& fileName) = 0;
    virtual void AfterLoading() = 0;

protected:
    ~IArtLoader() = default;
};

bool SetArtLoader(IArtLoader* loader);
void RemoveArtLoader(IArtLoader* loader);
// The loader installed, or null.
IArtLoader* InstalledArtLoader();

using ArtLoad = int (IArtLoader::*)(const std::string& path);
// Runs one load of the installed loader; 0 (passed over) with none installed.
int LoadArt(ArtLoad load, const std::string& path);

}  // namespace QV
