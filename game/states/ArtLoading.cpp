/*
 * Keeps the one installed art loader and sends each load by name to it; with none installed a load
 * answers 0.
 */
#include "game/states/ArtLoading.h"

#include "platform/Seam.h"

namespace QV {
namespace {

platform::Seam<IArtLoader> installed{"QV::IArtLoader"};

}  // namespace

bool SetArtLoader(IArtLoader* loader) { return installed.Install(loader); }

void RemoveArtLoader(IArtLoader* loader) { installed.Remove(loader); }

IArtLoader* InstalledArtLoader() { return installed.Installed(); }

int LoadArt(ArtLoad load, const std::string& path) {
    IArtLoader* loader = installed.Installed();
    // Calls the chosen member, such as Texture or Model, on the installed loader.
    return loader ? (loader->*load)(path) : 0;
}

}  // namespace QV
