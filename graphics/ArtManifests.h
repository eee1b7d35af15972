#pragma once
// The art loaded before play, as three manifests list it: the textures, then the materials
// (which name their textures), then the models (which name their materials), each list in its
// manifest's order. The loading screen reads them here and loads the entries a few a frame.
#include <string>
#include <vector>

namespace Aperture {

struct ArtManifestPaths {
    std::string textures;
    std::string materials;
    std::string models;
};

// The manifests of the game's own data.
ArtManifestPaths GameArtManifests();

struct ArtManifests {
    // The manifests the lists were read from.
    ArtManifestPaths paths;
    std::vector<std::string> textures;
    std::vector<std::string> materials;
    std::vector<std::string> models;

    // Reads the three lists afresh. A manifest that cannot be opened is told, naming its file,
    // and lists nothing, so the art of the others still loads; false when any could not be.
    bool Read(const ArtManifestPaths& paths);
    void Clear();
};

}  // namespace Aperture
