#include "graphics/ArtManifests.h"

#include "core/Manifest.h"

namespace Aperture {

ArtManifestPaths GameArtManifests() {
    return {"../Assets/Textures/ArtManifest.man", "../Assets/Materials/MaterialManifest.man",
            "../Assets/Models/ModelManifest.man"};
}

bool ArtManifests::Read(const ArtManifestPaths& paths) {
    Clear();
    this->paths = paths;
    // The manifest reader tells a file it cannot open and leaves its list as it was: empty here.
    bool read = SD::ReadManifest(paths.textures, textures);
    read = SD::ReadManifest(paths.materials, materials) && read;
    read = SD::ReadManifest(paths.models, models) && read;
    return read;
}

void ArtManifests::Clear() {
    textures.clear();
    materials.clear();
    models.clear();
}

}  // namespace Aperture
