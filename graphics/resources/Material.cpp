/*
 * Parses a material text file into named passes, each with an optional effect and a parameter
 * block recorded on that effect while values are read. OnResetDevice reads the name, then
 * keyword/token entries. ReadEntry sends the pass keywords to OpenPass and ClosePass and the value
 * keywords to readers held in a static table. ReadEffect begins a block on the pass's effect, the
 * value readers set effect parameters that the block records, and ClosePass ends the block and
 * keeps its handle for ApplyPass to replay. A lost device drops every pass, and effects and
 * textures are found through the installable ILookups seam.
 */
#include "graphics/resources/Material.h"

#include <cfloat>
#include <cmath>
#include <utility>

#include "core/Logger.h"
#include "core/NumberRule.h"
#include "engine/TextFileDataStream.h"
#include "graphics/resources/Effect.h"
#include "graphics/resources/Texture.h"
#include "platform/Seam.h"

namespace Aperture::Resource {
namespace {

// Gives each Material a sequential id at construction.
uint32_t materialCounter = 0;
// With nothing installed, every texture and effect lookup fails and is reported as not loaded.
platform::Seam<Material::ILookups> lookups{"Aperture::Resource::Material::ILookups"};
// A function-local static, so the table exists whenever it is first used; it is filled lazily by
// RegisterValueReaders.
std::unordered_map<std::string, Material::ValueReader>& ValueReaders() {
    static std::unordered_map<std::string, Material::ValueReader> readers;
    return readers;
}

// What the lit effects' parameters can mean: a tint is a colour a little brighter than white at
// most, the flags are on or off, the fractions 0 to 1. Any other parameter is any finite number.
SD::NumberRange ParameterRange(const std::string& parameter) {
    static const std::unordered_map<std::string, SD::NumberRange> kRanges = {
        {"tint", SD::NumberRange::Between(0, 4)},         {"use_texture", SD::NumberRange::Between(0, 1)},
        {"lit", SD::NumberRange::Between(0, 1)},          {"reflection", SD::NumberRange::Between(0, 1)},
        {"sunlit", SD::NumberRange::Between(0, 1)},       {"alpha", SD::NumberRange::Between(0, 1)},
        {"shininess", SD::NumberRange::Between(0, 1000)},
    };
    const auto found = kRanges.find(parameter);
    // Ranges are looked up by parameter name alone, whatever the value type.
    return found == kRanges.end() ? SD::NumberRange::Any() : found->second;
}

// The value keywords count only once the readers are registered; OnResetDevice registers them
// before it reads.
bool IsKeyword(const std::string& word) {
    return word == "pass_begin_params" || word == "pass_begin_empty" || word == "pass_end_params" ||
           word == "pass_end_empty" || ValueReaders().count(word) != 0;
}

}  // namespace

bool Material::SetLookups(ILookups* installed) { return lookups.Install(installed); }

void Material::RemoveLookups(ILookups* installed) { lookups.Remove(installed); }

// Registering again overwrites the same five entries.
void Material::RegisterValueReaders() {
    auto& readers = ValueReaders();
    readers["float"] = &Material::ReadFloat;
    readers["int"] = &Material::ReadInt;
    readers["texture"] = &Material::ReadTexture;
    readers["effect"] = &Material::ReadEffect;
    readers["float4"] = &Material::ReadFloat4;
}

Material::Material(const SD::FilePath& path) : VolatileResource(kTypeMaterial, path), file(path) {
    passes.reserve(8);
    loaded = Load();
    materialId = materialCounter++;
}

bool Material::OnLostDevice() {
    // Each reset reads the file again and rebuilds the passes.
    passes.clear();
    scenePasses = 0;
    return true;
}

bool Material::OnResetDevice() {
    if (ValueReaders().empty()) RegisterValueReaders();
    Data::TextFileDataStream stream;
    if (!stream.openFile(file.fullPath, "rt")) {
        SD_WARNING(Debug::kLogError, "Material file \"%s\" could not be opened", file.fullPath);
        return false;
    }
    // The parse state is reset because every reset reads the file from scratch.
    currentPass = nullptr;
    currentEffect = nullptr;
    emptyPass = false;
    blockOpen = false;
    std::string first;
    // An over-long name is logged by the stream and keeps its first 1023 characters; the
    // entries after it are read all the same.
    if (!stream.get(first) && first.empty()) {
        SD_WARNING(Debug::kLogError, "Material file \"%s\" holds no name and no pass: the material is refused",
                   file.fullPath);
        stream.close();
        return false;
    }
    name = first;
    // After an entry that cannot be read, the words up to the next keyword are its values.
    bool skipping = false;
    while (stream.isGood()) {
        std::string keyword, token;
        // A failed read with an empty word just loops back to the isGood test.
        if (!stream.get(keyword)) {
            if (!keyword.empty()) {
                SD_WARNING(Debug::kLogError, "Material file \"%s\": an over-long word; the entry is skipped",
                           file.fullPath);
                skipping = true;
            }
            continue;
        }
        // Only the first word of an unknown run is reported; the words after it are skipped
        // quietly until a keyword appears.
        if (!IsKeyword(keyword)) {
            if (!skipping)
                SD_WARNING(Debug::kLogError, "Material file \"%s\": unknown keyword \"%s\"; skipped", file.fullPath,
                           keyword.c_str());
            skipping = true;
            continue;
        }
        skipping = false;
        // Every keyword takes one token: a pass name, a parameter name or an effect name.
        if (!stream.get(token)) {
            SD_WARNING(Debug::kLogError,
                       "Material file \"%s\": the entry \"%s\" is cut short or holds an over-long word; skipped",
                       file.fullPath, keyword.c_str());
            skipping = true;
            continue;
        }
        // For example, "float shininess 20" gives keyword float and token shininess, and ReadFloat
        // then reads 20 from the stream.
        ReadEntry(keyword, token, &stream);
    }
    if (currentPass) {
        SD_WARNING(Debug::kLogError, "Material file \"%s\": a pass is still open at the end of the file; it is closed",
                   file.fullPath);
        // The open pass is closed as its begin keyword implies: a params pass keeps its block, and
        // an empty pass drops it.
        ClosePass(!emptyPass);
    }
    stream.close();
    // A file of no pass is a material of no pass, which stored content may use: it is made and
    // draws nothing, which is said once rather than left silent.
    if (passes.empty()) {
        // toldNoPasses survives resets, so the notice appears once per material.
        if (!toldNoPasses)
            SD_WARNING(Debug::kLogNotice, "Material file \"%s\": material [%s] has no passes; it draws nothing",
                       file.fullPath, name.c_str());
        toldNoPasses = true;
        return true;
    }
    // A material draws through the effects its passes name (one not loaded yet may come with a
    // later effect file); with none named its passes could draw nothing and would be taken
    // silently.
    for (const auto& entry : passes)
        if (!entry.second->effectName.empty()) return true;
    SD_WARNING(Debug::kLogError,
               "Material file \"%s\": material [%s] has no pass that names an effect: the material is refused",
               file.fullPath, name.c_str());
    passes.clear();
    scenePasses = 0;
    return false;
}

void Material::ReadEntry(const std::string& keyword, const std::string& token, Data::IDataStream* stream) {
    if (keyword == "pass_begin_params") return OpenPass(token, false);
    if (keyword == "pass_begin_empty") return OpenPass(token, true);
    if (keyword == "pass_end_params") return ClosePass(true);
    if (keyword == "pass_end_empty") return ClosePass(false);
    // IsKeyword has already confirmed the keyword is in the table, so at() finds it.
    ValueReaders().at(keyword)(this, token, stream);
}

void Material::OpenPass(const std::string& passName, bool empty) {
    if (currentPass) {
        SD_WARNING(Debug::kLogError, "Material file \"%s\": pass \"%s\" begins inside another; that one is closed",
                   file.fullPath, passName.c_str());
        // The outer pass is closed according to its own begin keyword.
        ClosePass(!emptyPass);
    }
    auto pass = std::make_unique<Pass>();
    currentPass = pass.get();
    // A repeated pass name replaces the earlier Pass object. The scene flags are only ever OR'd in
    // and are cleared only by a lost device or a refused file.
    passes[passName] = std::move(pass);
    static const std::pair<const char*, ScenePass> kScenePasses[] = {
        {"Transparent", kTransparentPass}, {"Reflective", kReflectivePass}, {"Geometry", kGeometryPass},
        {"Material", kMaterialPass},       {"Shadow", kShadowPass},
    };
    // Exact, case-sensitive names; any other pass name adds no flag.
    for (const auto& [scenePass, flag] : kScenePasses)
        if (passName == scenePass) scenePasses |= flag;
    currentEffect = nullptr;
    emptyPass = empty;
}

void Material::ClosePass(bool withParameters) {
    if (currentPass) {
        // 0 means the pass has no block to apply.
        currentPass->parameterBlock = 0;
        // An open block is always ended so the effect stops recording. pass_end_empty then throws
        // its handle away.
        if (blockOpen && currentEffect) {
            const uint32_t block = currentEffect->EndParameterBlock();
            if (withParameters) currentPass->parameterBlock = block;
        }
    }
    blockOpen = false;
    currentPass = nullptr;
    currentEffect = nullptr;
}

Effect* Material::ValueTarget(const char* keyword, const std::string& parameter) {
    if (currentEffect) return currentEffect;
    // A pass whose effect is not loaded has been told once; its values go with it.
    if (currentPass && !currentPass->effectName.empty()) return nullptr;
    SD_WARNING(Debug::kLogError, "Material file \"%s\": %s \"%s\" comes outside a pass with a loaded effect; skipped",
               file.fullPath, keyword, parameter.c_str());
    return nullptr;
}

bool Material::CheckedValue(const std::string& field, const std::string& parameter, double& value, bool whole) const {
    const SD::NumberPlace place{file.fullPath, "material [" + name + "]", field};
    // NaN serves as the refused marker: CheckNumber's used value replaces value, and the entry is
    // accepted only when that is not NaN.
    const double unset = std::nan("");
    const SD::NumberRange type =
        whole ? SD::NumberRange::OfInt() : SD::NumberRange::Between(-FLT_MAX, FLT_MAX, SD::OutOfRange::kRefuse);
    value = SD::CheckNumber(value, std::string(), unset, ParameterRange(parameter), place, true, type).used;
    return !std::isnan(value);
}

void Material::ReadFloat(Material* m, const std::string& parameter, Data::IDataStream* stream) {
    double value = 0.0;
    if (!stream->get(value)) {
        SD_WARNING(Debug::kLogError, "Material file \"%s\": float \"%s\" has no value", m->file.fullPath,
                   parameter.c_str());
        return;
    }
    // The field name and the range key are both the parameter's name.
    if (!m->CheckedValue(parameter, parameter, value)) return;
    if (Effect* e = m->ValueTarget("float", parameter)) e->SetFloat(parameter, static_cast<float>(value));
}

void Material::ReadInt(Material* m, const std::string& parameter, Data::IDataStream* stream) {
    // Read as a real number so that one beyond an int is judged, not wrapped.
    double value = 0.0;
    if (!stream->get(value)) {
        SD_WARNING(Debug::kLogError, "Material file \"%s\": int \"%s\" has no value", m->file.fullPath,
                   parameter.c_str());
        return;
    }
    if (!m->CheckedValue(parameter, parameter, value, true)) return;
    // The cast is safe because the check above has held the value to an int.
    if (Effect* e = m->ValueTarget("int", parameter)) e->SetInt(parameter, static_cast<int>(value));
}

void Material::ReadFloat4(Material* m, const std::string& parameter, Data::IDataStream* stream) {
    double v[4] = {};
    // All four values are read before any is checked, so a short entry sets nothing.
    for (double& x : v) {
        if (!stream->get(x)) {
            SD_WARNING(Debug::kLogError, "Material file \"%s\": float4 \"%s\" has fewer than four values",
                       m->file.fullPath, parameter.c_str());
            return;
        }
    }
    for (int i = 0; i < 4; ++i)
        if (!m->CheckedValue(parameter + "[" + std::to_string(i) + "]", parameter, v[i])) return;
    if (Effect* e = m->ValueTarget("float4", parameter))
        e->SetVector4(parameter, static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                      static_cast<float>(v[3]));
}

void Material::ReadTexture(Material* m, const std::string& parameter, Data::IDataStream* stream) {
    std::string textureName;
    if (!stream->get(textureName)) {
        SD_WARNING(Debug::kLogError, "Material file \"%s\": texture \"%s\" names no texture", m->file.fullPath,
                   parameter.c_str());
        return;
    }
    ILookups* installed = lookups.Installed();
    // The texture is looked up before ValueTarget, so a missing texture is reported even outside a
    // pass.
    iTexture* texture = installed ? installed->FindTexture(textureName) : nullptr;
    if (!texture) {
        SD_WARNING(Debug::kLogError, "Material file \"%s\": texture \"%s\" is not loaded; skipped", m->file.fullPath,
                   textureName.c_str());
        return;
    }
    if (Effect* e = m->ValueTarget("texture", parameter)) e->SetTexture(parameter, texture);
}

void Material::ReadEffect(Material* m, const std::string& effectName, Data::IDataStream*) {
    if (!m->currentPass) {
        SD_WARNING(Debug::kLogError, "Material file \"%s\": effect \"%s\" comes outside a pass; skipped",
                   m->file.fullPath, effectName.c_str());
        return;
    }
    // Recorded before the lookup, so an unloaded effect still lets the file be accepted and
    // silences later value warnings.
    m->currentPass->effectName = effectName;
    ILookups* installed = lookups.Installed();
    Effect* effect = installed ? installed->FindEffect(effectName) : nullptr;
    if (!effect) {
        SD_WARNING(Debug::kLogError, "Material file \"%s\": effect \"%s\" is not loaded; the pass has none",
                   m->file.fullPath, effectName.c_str());
        return;
    }
    // A second effect in the same pass ends the first effect's block and discards its handle.
    if (m->blockOpen && m->currentEffect) m->currentEffect->EndParameterBlock();
    m->currentEffect = effect;
    m->currentPass->effect = effect;
    // Empty passes record no block. When BeginParameterBlock fails, later values are set directly
    // on the effect and are not replayed.
    m->blockOpen = !m->emptyPass && effect->BeginParameterBlock();
}

const Material::Pass* Material::FindPass(const std::string& pass) const {
    auto it = passes.find(pass);
    return it == passes.end() ? nullptr : it->second.get();
}

Effect* Material::GetEffect(const std::string& pass) const {
    const Pass* p = FindPass(pass);
    return p ? p->effect : nullptr;
}

bool Material::ApplyPass(const std::string& pass) const {
    const Pass* p = FindPass(pass);
    if (!p) return false;
    // A pass with no block applies nothing but still reports that the pass was found.
    if (p->parameterBlock != 0 && p->effect) p->effect->ApplyParameterBlock(p->parameterBlock);
    return true;
}

bool Material::UsesEffect(const Effect* effect) const {
    for (const auto& entry : passes)
        if (entry.second->effect == effect) return true;
    return false;
}

}  // namespace Aperture::Resource
