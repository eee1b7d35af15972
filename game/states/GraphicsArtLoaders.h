#pragma once
// Hands the loading states the graphics system's loaders, so the art the manifests list is
// loaded into its tables, and the physics mesh of the last model is read beside it.
#include "game/states/ArtLoading.h"
#include "platform/TestProbe.h"

namespace QV {

class GraphicsArtLoaders {
public:
    // Refused (with a line) while another loader is installed: a test world may have put in its
    // own. Installed for the rest of the program.
    static void Install();

private:
    friend struct platform::TestProbe<GraphicsArtLoaders>;

    // The one loader, kept for the program's run.
    static IArtLoader* Loader();
};

}  // namespace QV
