#pragma once
// Hands the loading states the graphics system's loaders, so the art the manifests list is
// loaded into its tables, and the physics mesh of the last model is read beside it.
namespace QV {

// Refused (with a line) while another loader is installed: a test world may have put in its own.
void InstallGraphicsArtLoaders();
// Takes them out again, so another loader may come (a test after one that supplied the game).
void RemoveGraphicsArtLoaders();

}  // namespace QV
