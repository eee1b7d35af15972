#pragma once
// The renderer's tables of loaded effects, textures, materials and models, each filed under its
// asset name, and the rules that give a file its asset name. Graphics_ fills and reads them
// through its loaders (graphics/AssetTables.cpp).
#include <map>
#include <string>
#include <unordered_map>

#include "core/FilePath.h"

namespace Aperture {

namespace Resource {
class Effect;
class iTexture;
class Material;
class iModel;
}  // namespace Resource

class AssetTables {
public:
    static constexpr const char* kShaderFolder = "../Graphics/shaders/";
    static constexpr const char* kSharedEffectName = "forward_phong_illum";
    static constexpr const char* kHeightMapFolder = "../Assets/Textures/HeightMaps/";
    static constexpr const char* kNormalMapFolder = "../Assets/Textures/NormalMaps/";

    // Loaders: 0 loaded, 2 already filed under that name (textures and models), 3 the device
    // is lost and nothing was loaded. A material file that cannot be read gives 1.
    static constexpr int kLoaded = 0;
    static constexpr int kLoadFailed = 1;
    static constexpr int kAlreadyLoaded = 2;
    static constexpr int kDeviceLost = 3;

    // Asset names: a file name listed in the asset-name table maps to its asset name; any
    // other path gives its file name without extension.
    static std::string GetAssetName(const SD::FilePath& path);
    static std::string ResolveAssetName(const std::string& name);
    // The file under kShaderFolder an effect of that name is loaded from.
    static std::string EffectFile(const std::string& effectName);

    // Logs a missing texture, font or effect of a name once.
    void ReportMissingOnce(const std::string& what, const std::string& name);

protected:
    std::unordered_map<std::string, Resource::Effect*> effects;
    std::unordered_map<std::string, Resource::iTexture*> textures;
    std::unordered_map<std::string, Resource::Material*> materials;
    std::unordered_map<std::string, Resource::iModel*> models;
    std::map<std::string, bool> reportedMissing;
};

}  // namespace Aperture
