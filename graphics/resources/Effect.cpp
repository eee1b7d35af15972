/*
 * Wraps a device effect compiled from a file. Every Effect is created into one parameter pool,
 * which is reference-counted by poolCount. Construction takes a share of the pool and loads the
 * effect. A lost device releases the compiled effect and a reset compiles it again, while Reload
 * compiles into a temporary and swaps only on success. The parameter and pass calls forward to the
 * device effect and do nothing while it is null. BeginPass flips the cull mode when exactly one of
 * the mirrored-view and turned-mesh flags is set.
 */
#include "graphics/resources/Effect.h"

#include "core/ErrorReport.h"
#include "core/Logger.h"
#include "graphics/resources/ResourceManager.h"
#include "graphics/resources/Texture.h"
#include "graphics/resources/VolumeTexture.h"

namespace Aperture::Resource {
namespace {

// Created by the first Effect constructed and released by the last one destroyed.
platform::gfx::EffectPool* pool = nullptr;
// How many effects hold the pool.
unsigned poolCount = 0;
// Process-wide, like mirroredView; BeginPass compares the two.
bool turnedMesh = false;

// Copies the 16 floats in stored order; SetMatrix and SetLightInfo use it.
platform::gfx::Matrix ToDevice(const SD::Mtx44& m) {
    platform::gfx::Matrix out;
    for (int i = 0; i < 16; ++i) out.m[i] = m.m[i];
    return out;
}

}  // namespace

platform::gfx::EffectPool* Effect::GetPool() { return pool; }

void Effect::SetMirroredView(bool mirrored) { mirroredView = mirrored; }
void Effect::SetTurnedMesh(bool turned) { turnedMesh = turned; }

// Every effect holds the pool from construction to destruction, loaded or not: one that fails
// now may compile at the next reset and must find the pool alive.
Effect::Effect(const SD::FilePath& filePath)
    : VolatileResource(kTypeEffect, filePath), file(filePath), name(filePath.fileName) {
    // The post-increment means only the first effect, which sees 0, creates the pool.
    if (poolCount++ == 0) pool = platform::gfx::EffectPool::Create();
    loaded = Load();
}

Effect::~Effect() {
    if (loaded) Unload();
    if (effect) effect->Release();
    // After the last effect is gone, GetPool returns null.
    if (--poolCount == 0) {
        pool->Release();
        pool = nullptr;
    }
}

bool Effect::Compile(platform::gfx::Effect*& out) {
    ResourceManager* manager = ResourceManager::GetInstance();
    // Without a manager or device, compilation fails quietly, with no log entry.
    if (!manager || !manager->GetDevice()) return false;
    std::string errors;
    if (platform::gfx::Failed(
            platform::gfx::CreateEffectFromFile(manager->GetDevice(), file.fullPath, pool, &out, &errors))) {
        SD_WARNING(Debug::kLogError, "Effect \"%s\" not created: %s", file.fullPath, errors.c_str());
        return false;
    }
    return true;
}

bool Effect::OnLostDevice() {
    if (effect) effect->Release();
    effect = nullptr;
    return true;
}

bool Effect::OnResetDevice() { return Compile(effect); }

void Effect::Reload() {
    platform::gfx::Effect* fresh = nullptr;
    if (!Compile(fresh)) return;
    // The old effect is unloaded and released only once the new one has compiled.
    if (loaded) Unload();
    if (effect) effect->Release();
    effect = fresh;
    created = loaded = true;
}

void Effect::SetWeights(const float* values, unsigned count) {
    if (effect) effect->SetFloatArray("weights", values, count);
}

void Effect::SetOffsets(const SD::Vec4* vectors, unsigned count) {
    // A count over the limit drops the whole array instead of truncating it.
    if (!effect || count > platform::gfx::kMaxParamCount) return;
    platform::gfx::Float4 v[platform::gfx::kMaxParamCount];
    for (unsigned i = 0; i < count; ++i) v[i] = {vectors[i].x, vectors[i].y, vectors[i].z, vectors[i].w};
    effect->SetVectorArray("offsets", v, count);
}

void Effect::SetLightInfo(const SD::Mtx44* matrices, unsigned count) {
    if (!effect) return;
    // The error box is shown on every call while the parameter is missing.
    if (!effect->HasParameter("light_info")) {
        Debug::ShowErrorBox(__FILE__, __LINE__, "Failed finding a matrix array %s in effect %s", "light_info",
                            name.c_str());
        return;
    }
    // Too many matrices are dropped without a message.
    if (count > platform::gfx::kMaxParamCount) return;
    platform::gfx::Matrix m[platform::gfx::kMaxParamCount];
    for (unsigned i = 0; i < count; ++i) m[i] = ToDevice(matrices[i]);
    effect->SetMatrixArray("light_info", m, count);
}

void Effect::SetParticleTexture(VolumeTexture* texture) {
    if (effect) effect->SetTexture("particle_texture", texture ? texture->GetTexture() : nullptr);
}

void Effect::SetHalfTexelOffset(float x, float y) { SetVector4("half_texel_offset", x, y, 0.0f, 0.0f); }

void Effect::SetVector4(const std::string& parameter, float x, float y, float z, float w) {
    if (effect) effect->SetVector(parameter, {x, y, z, w});
}

void Effect::SetMatrix(const std::string& parameter, const SD::Mtx44& matrix) {
    if (effect) effect->SetMatrix(parameter, ToDevice(matrix));
}

void Effect::SetFloat(const std::string& parameter, float value) {
    if (effect) effect->SetFloat(parameter, value);
}

void Effect::SetTexture(const std::string& parameter, iTexture* texture) {
    if (effect) effect->SetTexture(parameter, texture ? texture->GetTexture() : nullptr);
}

void Effect::SetInt(const std::string& parameter, int value) {
    if (effect) effect->SetInt(parameter, value);
}

// True only when a device block actually began; Material relies on this to know whether values are
// being recorded.
bool Effect::BeginParameterBlock() { return effect && !platform::gfx::Failed(effect->BeginParameterBlock()); }

uint32_t Effect::EndParameterBlock() { return effect ? effect->EndParameterBlock() : 0; }

void Effect::ApplyParameterBlock(uint32_t block) {
    if (effect) effect->ApplyParameterBlock(block);
}

bool Effect::SetTechnique(const std::string& technique) {
    return effect && !platform::gfx::Failed(effect->SetTechnique(technique));
}

unsigned Effect::Begin() {
    uint32_t passes = 0;
    // Returning 0 on failure makes a caller's pass loop run no passes.
    if (!effect || platform::gfx::Failed(effect->Begin(&passes))) return 0;
    return passes;
}

void Effect::BeginPass(unsigned pass) {
    if (!effect) return;
    effect->BeginPass(pass);
    // Equal flags (both off, or mirrored and turned together) keep the pass's culling. For
    // example, mirrored on and turned off changes CW to CCW.
    if (mirroredView == turnedMesh) return;
    platform::gfx::Device* device = effect->GetDevice();
    const uint32_t cull = device->GetRenderState(platform::gfx::kRsCullMode);
    // The cull mode is read after BeginPass has applied the pass's states, so the flip overrides
    // them. A cull mode of none is left alone.
    if (cull == platform::gfx::kCullCw || cull == platform::gfx::kCullCcw)
        device->SetRenderState(platform::gfx::kRsCullMode,
                               cull == platform::gfx::kCullCw ? platform::gfx::kCullCcw : platform::gfx::kCullCw);
}

void Effect::EndPass() {
    if (effect) effect->EndPass();
}

void Effect::End() {
    if (effect) effect->End();
}

}  // namespace Aperture::Resource
