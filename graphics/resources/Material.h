#pragma once
// A material: for each pass name, the effect that draws it and a parameter block of that
// effect holding the pass's settings. Read from a text file of keyword entries; dropped with
// the device and read again after a reset, after the effects and textures it binds.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/FilePath.h"
#include "graphics/resources/Resource.h"
#include "platform/TestProbe.h"

namespace Data {
class IDataStream;
}

namespace Aperture::Resource {

class Effect;
class iTexture;

class Material : public VolatileResource {
public:
    struct Pass {
        std::string effectName;
        Effect* effect = nullptr;
        uint32_t parameterBlock = 0;  // 0: no parameters
    };
    // How a material finds the effects and textures its file names: the graphics system installs
    // its tables. A seam (docs/seams.md): the first installed stays, another (or null) is refused
    // and the one installed removes itself; none installed, nothing is found.
    class ILookups {
    public:
        virtual Effect* FindEffect(const std::string& name) = 0;
        virtual iTexture* FindTexture(const std::string& name) = 0;

    protected:
        ~ILookups() = default;
    };
    static bool SetLookups(ILookups* lookups);
    static void RemoveLookups(ILookups* lookups);
    // Builds the table of value keywords ("float", "int", "float4", "texture", "effect").
    static void RegisterValueReaders();

    bool OnLostDevice() override;
    // Reads the file. Entries that cannot be used (an unknown keyword, a value before its
    // pass's effect, an effect or texture that is not loaded, an over-long word, a missing
    // value) are logged and skipped; a block still open at the end is closed. A file of no pass
    // (only its name) makes a material without passes, told once for the material's life. False,
    // with a log line, when the file cannot be opened, holds no name, or has passes of which none
    // names an effect (the material is refused: its passes could draw nothing).
    bool OnResetDevice() override;

    bool HasPass(const std::string& pass) const { return passes.count(pass) != 0; }
    // The passes that sort a mesh into the scene's lists, as flags kept with the passes: the
    // scene asks for them for every mesh in view, in every view, every frame.
    enum ScenePass : uint32_t {
        kTransparentPass = 1u << 0,
        kReflectivePass = 1u << 1,
        kGeometryPass = 1u << 2,
        kMaterialPass = 1u << 3,
        kShadowPass = 1u << 4,
    };
    uint32_t ScenePasses() const { return scenePasses; }
    Effect* GetEffect(const std::string& pass) const;
    // False when the material has no such pass; applies the pass's block when it has one.
    bool ApplyPass(const std::string& pass) const;
    const Pass* FindPass(const std::string& pass) const;
    bool UsesEffect(const Effect* effect) const;

    const std::string& GetName() const { return name; }
    void SetName(const std::string& n) { name = n; }
    uint32_t GetMaterialId() const { return materialId; }

    // The value readers: each reads its own values from the stream.
    using ValueReader = void (*)(Material*, const std::string&, Data::IDataStream*);

private:
    friend struct platform::TestProbe<Material>;

    friend class ResourceManager;
    explicit Material(const SD::FilePath& file);
    void ReadEntry(const std::string& keyword, const std::string& token, Data::IDataStream* stream);
    void OpenPass(const std::string& passName, bool empty);
    void ClosePass(bool withParameters);

    // `value` read for `field` of `parameter` under the number rule (its range by the parameter,
    // an int's when `whole`, else a float's); false when it is refused and the parameter keeps
    // the effect's default.
    bool CheckedValue(const std::string& field, const std::string& parameter, double& value, bool whole = false) const;
    static void ReadFloat(Material* m, const std::string& parameter, Data::IDataStream* stream);
    static void ReadInt(Material* m, const std::string& parameter, Data::IDataStream* stream);
    static void ReadFloat4(Material* m, const std::string& parameter, Data::IDataStream* stream);
    static void ReadTexture(Material* m, const std::string& parameter, Data::IDataStream* stream);
    static void ReadEffect(Material* m, const std::string& effectName, Data::IDataStream* stream);
    // The effect a value entry acts on; logs and gives null outside a pass with an effect.
    Effect* ValueTarget(const char* keyword, const std::string& parameter);

    std::unordered_map<std::string, std::unique_ptr<Pass>> passes;
    uint32_t scenePasses = 0;
    std::string name;
    SD::FilePath file;
    uint32_t materialId = 0;
    // Whether the file's lack of passes has been told: a reset reads the file again.
    bool toldNoPasses = false;
    // Reading state of the file being read.
    Pass* currentPass = nullptr;
    Effect* currentEffect = nullptr;
    bool emptyPass = false;
    bool blockOpen = false;
};

}  // namespace Aperture::Resource
