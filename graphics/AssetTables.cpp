// The graphics system's asset tables: asset names, the loaders that fill the tables from files,
// the built-in models, and normal-map generation.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include "core/ErrorReport.h"
#include "core/FileUtil.h"
#include "core/Logger.h"
#include "core/WritesUnderWay.h"
#include "graphics/Graphics.h"
#include "graphics/NormalMaps.h"
#include "graphics/resources/Effect.h"
#include "graphics/resources/Material.h"
#include "graphics/resources/Mesh.h"
#include "graphics/resources/Model.h"
#include "graphics/resources/ResourceManager.h"
#include "graphics/resources/Texture.h"
#include "graphics/resources/Vertex.h"
#include "platform/os/Files.h"
#include "platform/os/ReplacingWrite.h"

namespace Aperture {
namespace {

// Maps some shipped file names to the names the game asks for; any other file is named by its file
// name without extension.
const std::unordered_map<std::string, std::string>& AssetNameTable() {
    static const std::unordered_map<std::string, std::string> table = {
        {"bricks.png", "bricks"},
        {"wood.png", "wood"},
        {"concrete.png", "concrete"},
        {"Teapot.bin", "teapot"},
        {"UnitCube.bin", "cube"},
        {"simple.fx", "forward_phong_illum"},
        {"color_wireFrame.fx", "wire_frame"},
        {"hud.fx", "ui"},
    };
    return table;
}

std::string FilePart(const std::string& path) {
    // Cuts after the last forward slash, or failing one the last backslash: 'a\\b/c.png' gives
    // 'c.png', but 'a/b\\c.png' gives 'b\\c.png'.
    size_t cut = path.rfind('/');
    if (cut == std::string::npos) cut = path.rfind('\\');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string WithoutExtension(const std::string& fileName) {
    // Cuts at the last dot, so 'a.b.png' gives 'a.b'; a name without a dot is kept whole.
    const size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

// A path whose folders are separated by backslashes only keeps them in its file name.
SD::FilePath PathOf(const std::string& file) {
    // Turning each backslash into a slash lets FilePath split the folders: 'Textures\\wood.png'
    // becomes 'Textures/wood.png'.
    std::string slashed = file;
    for (char& c : slashed)
        if (c == '\\') c = '/';
    return SD::FilePath(slashed.c_str());
}

// Three upright unit quads crossing at the origin, 60 degrees apart.
Resource::MeshGeometry GrassQuads() {
    Resource::MeshGeometry g;
    for (int q = 0; q < 3; ++q) {
        // Quad q is turned q × 60 degrees (0, 60, 120) about the vertical; each grid starts half a
        // unit back along its across direction at height 1, runs along across and straight down,
        // and takes their cross product as its normal.
        const float angle = static_cast<float>(q) * 3.1415927f / 3.0f;
        const SD::Vec3 across{std::cos(angle), 0.0f, std::sin(angle)};
        Resource::GenerateGrid(g, 1, 1, across * -0.5f + SD::Vec3{0.0f, 1.0f, 0.0f}, across, {0.0f, -1.0f, 0.0f},
                               across.Cross({0.0f, -1.0f, 0.0f}), false);
    }
    return g;
}

}  // namespace

std::string AssetTables::GetAssetName(const SD::FilePath& path) {
    // Only the file part is matched, so 'Assets/bricks.png' finds 'bricks', and 'Assets/rock.png'
    // falls back to 'rock'.
    const std::string file = FilePart(path.fullPath);
    auto found = AssetNameTable().find(file);
    if (found != AssetNameTable().end()) return found->second;
    return WithoutExtension(file);
}

std::string AssetTables::EffectFile(const std::string& effectName) {
    // Looks for a table entry naming the effect whose file ends in .fx, so 'ui' gives the shader
    // folder plus 'hud.fx'; any other name is its own file, 'bloom' giving 'bloom.fx'.
    for (const auto& entry : AssetNameTable())
        if (entry.second == effectName && WithoutExtension(entry.first) + ".fx" == entry.first)
            return kShaderFolder + entry.first;
    return kShaderFolder + effectName + ".fx";
}

std::string AssetTables::ResolveAssetName(const std::string& name) {
    // The table is tried on the whole name before the folders are cut, so 'Teapot.bin' gives
    // 'teapot' but 'Models/Teapot.bin' gives 'Teapot'.
    auto found = AssetNameTable().find(name);
    if (found != AssetNameTable().end()) return found->second;
    return WithoutExtension(FilePart(name));
}

bool Graphics_::DeviceLost() {
    platform::gfx::Device* d = device.GetDevice();
    // No device, no resource manager, a lost device or one not ready all count as lost.
    return !d || !device.GetResourceManager() || d->IsLost() || !device.IsDeviceReady();
}

int Graphics_::LoadTexture(const SD::FilePath& path) {
    if (DeviceLost()) return kDeviceLost;
    const std::string name = GetAssetName(path);
    // Keyed by asset name: of two files resolving to one name, only the first loads.
    if (textures.count(name)) return kAlreadyLoaded;
    AddTexture(name, device.GetResourceManager()->CreateTexture(path));
    return kLoaded;
}

int Graphics_::LoadTextureFile(const std::string& file) { return LoadTexture(PathOf(file)); }

int Graphics_::LoadModel(const SD::FilePath& path) {
    if (DeviceLost()) return kDeviceLost;
    const std::string name = GetAssetName(path);
    if (models.count(name)) return kAlreadyLoaded;
    // The meshes find their materials by name through FindMaterial, so a material not yet loaded
    // is warned about and yields null.
    Resource::Model* model = device.GetResourceManager()->CreateModel(
        path, [this](const std::string& material) { return FindMaterial(material); });
    model->SetName(name);
    AddModel(name, model);
    return kLoaded;
}

int Graphics_::LoadModelFile(const std::string& file) { return LoadModel(PathOf(file)); }

// Filed under the name the file declares: that is the name meshes ask for.
int Graphics_::LoadMaterial(const SD::FilePath& path) {
    if (DeviceLost()) return kDeviceLost;
    Resource::Material* material = device.GetResourceManager()->CreateMaterial(path);
    // A failed material is not filed; a later one of the same name replaces the earlier entry,
    // unlike textures and models.
    if (!material->IsCreated()) return kLoadFailed;
    if (material->GetName().empty()) material->SetName(GetAssetName(path));
    materials[material->GetName()] = material;
    return kLoaded;
}

int Graphics_::LoadMaterialFile(const std::string& file) { return LoadMaterial(PathOf(file)); }

void Graphics_::AddEffect(const std::string& name, Resource::Effect* effect) {
    postProcess.BindEffect(name, effect);
    auto found = effects.find(name);
    if (found == effects.end()) {
        effects[name] = effect;
        return;
    }
    // The old effect leaves the resource manager, the shared effect and the role bindings that
    // held it take the new one, and materials that used the old one are reloaded.
    Resource::Effect* old = found->second;
    // Adding the same effect again changes nothing beyond the post-process binding.
    if (old == effect) return;
    Resource::ResourceManager* manager = device.GetResourceManager();
    manager->RemoveEffect(old);
    found->second = effect;
    if (sharedEffect == old) sharedEffect = effect;
    for (Resource::Effect*& bound : roleEffects)
        if (bound == old) bound = effect;
    manager->ReloadMaterialsUsing(old);
}

// emplace keeps an existing entry, so a second add under the same name is dropped.
void Graphics_::AddTexture(const std::string& name, Resource::iTexture* texture) { textures.emplace(name, texture); }

void Graphics_::AddModel(const std::string& name, Resource::iModel* model) { models.emplace(name, model); }

Resource::iTexture* Graphics_::FindTexture(const std::string& name) const {
    auto found = textures.find(name);
    return found == textures.end() ? nullptr : found->second;
}

Resource::Material* Graphics_::FindMaterial(const std::string& name) const {
    auto found = materials.find(name);
    // An entry holding null is reported just as a missing one is.
    if (found == materials.end() || !found->second) {
        SD_WARNING(Debug::kLogData, "Material \"%s\" is not loaded", name.c_str());
        return nullptr;
    }
    return found->second;
}

Resource::iModel* Graphics_::FindModel(const std::string& name) const {
    auto found = models.find(name);
    return found == models.end() ? nullptr : found->second;
}

void Graphics_::CreateVertexFormats() {
    Resource::ResourceManager* manager = device.GetResourceManager();
    manager->CreateVertexFormat<Resource::MeshVertex>();
    manager->CreateVertexFormat<Resource::MeshVertexInst>();
    manager->CreateVertexFormat<Resource::GrassVertex>();
    manager->CreateVertexFormat<Resource::DefaultVertex>();
    manager->CreateVertexFormat<Resource::DebugVertex>();
    manager->CreateVertexFormat<Resource::LightVertex>();
}

void Graphics_::CreateBuiltInModels() {
    Resource::ResourceManager* manager = device.GetResourceManager();
    if (!manager) return;
    // A name not in the table gains an empty entry, as a level may load it later.
    auto material = [this](const std::string& name) {
        auto found = materials.find(name);
        if (found == materials.end()) found = materials.emplace(name, nullptr).first;
        return found->second;
    };
    auto model = [&](const std::string& name, std::initializer_list<std::pair<Resource::Mesh*, std::string>> meshes) {
        // Each mesh takes the material pointer the table holds now; AddModel keeps any model
        // already filed under the name.
        Resource::Model* m = manager->CreateModel();
        for (const auto& entry : meshes) {
            entry.first->SetMaterial(material(entry.second));
            m->AddMesh(entry.first);
        }
        m->SetName(name);
        AddModel(name, m);
    };
    const SD::Vec3 origin{0.0f, 0.0f, 0.0f};
    const SD::Vec3 unitX{1.0f, 0.0f, 0.0f}, unitZ{0.0f, 0.0f, 1.0f};
    auto plane = [&] { return manager->CreatePlane(1, 1, {-0.5f, 0.0f, -0.5f}, unitX, unitZ, origin); };
    // Radius-0.5 spheres, one unit across: 'balls' puts two at x = ±0.75, leaving a gap of 0.5
    // between them.
    auto sphere = [&](const SD::Vec3& centre) { return manager->CreateSphere(15, 15, centre, 0.5f); };
    model("water", {{plane(), "water"}});
    model("transparent_sphere", {{sphere(origin), "transparent_test"}});
    model("transparent_sphere_lit", {{sphere(origin), "transparent_lit_test"}});
    model("plane", {{plane(), "bricks"}});
    model("sphere", {{manager->CreateCubeSphere(10), "lightSource"}});
    model("pointLightSmall", {{sphere(origin), "lightSource"}});
    model("firefly", {{sphere(origin), "fireflyGradiant"}});
    model("cone", {{manager->CreateCone(16), "bricks"}});
    model("balls", {{sphere({-0.75f, 0.0f, 0.0f}), "solid"}, {sphere({0.75f, 0.0f, 0.0f}), "transparent_blue"}});

    Resource::Mesh* grass = manager->CreateMesh();
    Resource::MeshGeometry quads = GrassQuads();
    grass->BuildBuffers(static_cast<uint32_t>(quads.indices.size()), static_cast<uint32_t>(quads.vertices.size()),
                        quads.vertices.data(), quads.indices.data());
    // By now 'balls' has put 'solid' into the table, so the grass takes whatever pointer it holds,
    // possibly null.
    auto solid = materials.find("solid");
    if (solid != materials.end()) grass->SetMaterial(solid->second);
    Resource::Model* grassModel = manager->CreateModel();
    grassModel->AddMesh(grass);
    grassModel->SetName("grass");
    AddModel("grass", grassModel);
}

void Graphics_::GenerateNormalMaps() {
    std::vector<SD::FilePath> files;
    // A failed listing is fatal: an error box is shown and an exception goes to the caller.
    if (!SD::ListFilesRecursive(kHeightMapFolder, "*.bmp", files)) {
        Debug::ShowErrorBox("Graphics", 5174, "Could not find texture files");
        throw std::runtime_error(std::string("no height maps in ") + kHeightMapFolder);
    }
    SD::MakeDirectory(kNormalMapFolder);
    // Nothing in the game reads the maps back: they are made for the art's tools. A data tree the
    // game may not write keeps them in memory only, which is told once.
    bool savable = true;
    for (const SD::FilePath& file : files) {
        std::vector<unsigned char> heights, normals;
        std::string error;
        // An unreadable file is skipped silently; one that fails to convert is warned about with
        // the converter's reason.
        if (!SD::ReadWholeFile(file.fullPath, heights)) continue;
        if (!GenerateNormalMap(heights, normals, error)) {
            SD_WARNING(Debug::kLogError, "Height map \"%s\" skipped: %s", file.fullPath, error.c_str());
            continue;
        }
        const std::string target = std::string(kNormalMapFolder) + NormalMapName(FilePart(file.fullPath));
        // A map already current is left alone: games started together on one data tree then
        // write nothing under each other, and a tree made once is not written at every start.
        std::vector<unsigned char> current;
        std::error_code ec;
        // The error-code overload does not throw, so a missing target falls through to be written.
        if (std::filesystem::is_regular_file(target, ec) && SD::ReadWholeFile(target, current) && current == normals)
            continue;
        // After one refusal no later map is checked or written, which keeps the notice to one.
        if (!savable) continue;
        std::string refusal;
        {
            // The look makes a file beside the map and removes it: a quit signal waits for that too.
            const SD::WholeFileWriting looking;
            refusal = platform::WhyNotReplaceable(platform::NativePath(target));
        }
        if (!refusal.empty()) {
            SD_WARNING(Debug::kLogNotice,
                       "The normal maps are made in memory only: the folder \"%s\" takes no files (%s)",
                       kNormalMapFolder, refusal.c_str());
            savable = false;
            continue;
        }
        // A failed write is warned about per map but, unlike a refusal, does not stop the maps
        // that follow.
        if (!SD::WriteWholeFile(target, normals.data(), normals.size(), nullptr, 0))
            SD_WARNING(Debug::kLogError, "Normal map \"%s\" could not be written", target.c_str());
    }
}

}  // namespace Aperture
