/*
 * Each specialization of platform::TestProbe gives tests static functions that read or write
 * members of one renderer type, taking the object as the first argument when the member belongs to
 * an object. Most functions return a field as stored; a few derive a value, such as the centring
 * offsets, the gust fraction, the clamped particle count and the curve check. The probes keep no
 * state of their own, and the static ones read class-wide data. The gfxtest aliases at the end
 * give each probe a short name.
 */
#pragma once
// What tests read and set of the renderer's parts where the game has no use for it: the
// components' settings, the particle effects' records, the resources' bookkeeping and the
// device layer's render area.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "graphics/DX9Abstract.h"
#include "graphics/GrassTree.h"
#include "graphics/PostProcessChain.h"
#include "graphics/SeasonLook.h"
#include "graphics/components/Camera.h"
#include "graphics/components/Geometry.h"
#include "graphics/components/Light.h"
#include "graphics/components/SphericalCamera.h"
#include "graphics/components/Sprite.h"
#include "graphics/components/Terrain.h"
#include "graphics/components/Text.h"
#include "graphics/photon/FireflyEffects.h"
#include "graphics/photon/FlowerPollen.h"
#include "graphics/photon/GrassDust.h"
#include "graphics/photon/ParticleManager.h"
#include "graphics/photon/ParticleSystem.h"
#include "graphics/photon/QuadParticleSystem.h"
#include "graphics/photon/RainSystem.h"
#include "graphics/photon/SkyEffects.h"
#include "graphics/photon/SmallEffects.h"
#include "graphics/photon/Snow.h"
#include "graphics/photon/WindDustMotes.h"
#include "graphics/photon/WindStreamer.h"
#include "graphics/resources/Effect.h"
#include "graphics/resources/Material.h"
#include "graphics/resources/Mesh.h"
#include "graphics/resources/Resource.h"
#include "graphics/resources/ResourceManager.h"
#include "graphics/resources/Texture.h"
#include "platform/TestProbe.h"
#include "runtime/SplineSystem.h"

template <>
struct platform::TestProbe<Aperture::DX9Abstract> {
    // Returns a reference into the object, so it stays valid only as long as that DX9Abstract
    // does.
    static const platform::gfx::PresentParameters& GetPresentParameters(const Aperture::DX9Abstract& o) {
        return o.presentParameters;
    }
    // Where the render area sits, centred in the back buffer; 0 when a resized window made it
    // wider or taller than the back buffer.
    static uint32_t GetRenderOffsetX(const Aperture::DX9Abstract& o) {
        // The comparison comes before the unsigned subtraction so it cannot wrap. With a back
        // buffer 1920 wide and a render width of 1280, the offset is (1920 - 1280) / 2 = 320. With
        // a difference of 641 it is still 320, because integer division truncates. Equal widths
        // take the false branch and give 0.
        return o.renderWidth < o.backBufferWidth ? (o.backBufferWidth - o.renderWidth) / 2 : 0;
    }
    // Same rule vertically: a 1080-high back buffer with a 720-high render area gives (1080 - 720)
    // / 2 = 180.
    static uint32_t GetRenderOffsetY(const Aperture::DX9Abstract& o) {
        return o.renderHeight < o.backBufferHeight ? (o.backBufferHeight - o.renderHeight) / 2 : 0;
    }
};

template <>
struct platform::TestProbe<Aperture::GrassTree> {
    // Returns the tree's stored box by reference; nothing is recomputed here.
    static const Aperture::AABB& GetBox(const Aperture::GrassTree& o) { return o.box; }
};

template <>
struct platform::TestProbe<Aperture::PostProcessChain> {
    // Reads the chain's off flag directly.
    static bool IsOff(const Aperture::PostProcessChain& o) { return o.off; }
};

template <>
struct platform::TestProbe<Aperture::SeasonLook> {
    // The three fog getters return the look's stored fields without blending or converting them.
    static const SD::Vec3& GetFogColor(const Aperture::SeasonLook& o) { return o.fogColor; }
    static float GetFogNear(const Aperture::SeasonLook& o) { return o.fogNear; }
    static float GetFogFar(const Aperture::SeasonLook& o) { return o.fogFar; }
};

template <>
struct platform::TestProbe<Aperture::Camera> {
    static const SD::Vec3& GetViewDir(const Aperture::Camera& o) { return o.viewDir; }
    // Returns the targetFov field as stored.
    static float GetTargetFov(const Aperture::Camera& o) { return o.targetFov; }
};

template <>
struct platform::TestProbe<Aperture::Geometry> {
    static float GetWindStrength(const Aperture::Geometry& o) { return o.windStrength; }
    static bool IsVisible(const Aperture::Geometry& o) { return o.visible; }
};

template <>
struct platform::TestProbe<Aperture::Light> {
    // Writes the float into info.type without conversion or range check, so a test can place any
    // value there.
    static void SetTypeValue(Aperture::Light& o, float value) { o.info.type = value; }
    static float GetSpotExponent(const Aperture::Light& o) { return o.info.spotExponent; }
    // Overwrites info.spotExponent directly; no validation is done here.
    static void SetSpotExponent(Aperture::Light& o, float e) { o.info.spotExponent = e; }
};

template <>
struct platform::TestProbe<Aperture::SphericalCamera> {
    static const std::string& GetTargetName(const Aperture::SphericalCamera& o) { return o.targetName; }
    static float GetTheta(const Aperture::SphericalCamera& o) { return o.theta; }
    // Stores theta as given in radians, with no wrapping or clamping in this setter.
    static void SetTheta(Aperture::SphericalCamera& o, float radians) { o.theta = radians; }
    static float GetPhi(const Aperture::SphericalCamera& o) { return o.phi; }
    // Both rotation-speed setters copy the whole vector over the stored one.
    static void SetMouseRotationSpeed(Aperture::SphericalCamera& o, const SD::Vec2& s) { o.mouseRotationSpeed = s; }
    static void SetPadRotationSpeed(Aperture::SphericalCamera& o, const SD::Vec2& s) { o.padRotationSpeed = s; }
};

template <>
struct platform::TestProbe<Aperture::UISprite> {
    static bool GetConvertPixelPosition(const Aperture::UISprite& o) { return o.convertPixelPosition; }
    // Each flag setter only overwrites the stored bool.
    static void SetConvertPixelPosition(Aperture::UISprite& o, bool on) { o.convertPixelPosition = on; }
    static bool GetConvertPixelScale(const Aperture::UISprite& o) { return o.convertPixelScale; }
    static void SetConvertPixelScale(Aperture::UISprite& o, bool on) { o.convertPixelScale = on; }
};

template <>
struct platform::TestProbe<Aperture::Terrain> {
    // Only materialName changes; this probe loads no material.
    static void SetMaterialName(Aperture::Terrain& o, const std::string& name) { o.materialName = name; }
};

template <>
struct platform::TestProbe<Aperture::Text> {
    static void SetText(Aperture::Text& o, const std::string& value) { o.text = value; }
    // Sets name, width and height together so they always change as a set. The font pointer read
    // by GetFontResource is not touched here.
    static void SetFont(Aperture::Text& o, const std::string& name, int width, int height) {
        o.fontName = name;
        o.fontWidth = width;
        o.fontHeight = height;
    }
    // Returns the stored pointer as it is; the probe neither allocates nor frees it.
    static Aperture::Resource::Font* GetFontResource(const Aperture::Text& o) { return o.font; }
};

template <>
struct platform::TestProbe<Aperture::Photon::FireflyTrail> {
    // historyCount is returned as stored. GetHistory does not check i against it, so callers must
    // pass an index inside the history array.
    static uint32_t GetHistoryCount(const Aperture::Photon::FireflyTrail& o) { return o.historyCount; }
    static const SD::Vec3& GetHistory(const Aperture::Photon::FireflyTrail& o, uint32_t i) { return o.history[i]; }
};

template <>
struct platform::TestProbe<Aperture::Photon::FlowerPollen> {
    // Overwrites the stored pollen colour.
    static void SetPollenColor(Aperture::Photon::FlowerPollen& o, const SD::Vec4& color) { o.pollenColor = color; }
};

template <>
struct platform::TestProbe<Aperture::Photon::GrassDust> {
    // i is used as an array index with no check, so it must lie within spawnPosition.
    static const SD::Vec3& GetSpawnPosition(const Aperture::Photon::GrassDust& o, uint32_t i) {
        return o.spawnPosition[i];
    }
};

template <>
struct platform::TestProbe<Aperture::Photon::ParticleManager> {
    // Returns the manager's table by reference, with no copy.
    static const Aperture::Photon::RenderStackTable& GetRenderStacks(const Aperture::Photon::ParticleManager& o) {
        return o.renderStacks;
    }
    // Both instance-buffer getters return the stored pointers; the probe neither allocates nor
    // frees them.
    static Aperture::Resource::InstanceBuffer<Aperture::Resource::ParticleVertex>* GetPointInstances(
        const Aperture::Photon::ParticleManager& o) {
        return o.pointInstances;
    }
    static Aperture::Resource::InstanceBuffer<Aperture::Resource::QuadParticleVertex>* GetQuadInstances(
        const Aperture::Photon::ParticleManager& o) {
        return o.quadInstances;
    }
};

template <>
struct platform::TestProbe<Aperture::Photon::ParticleSystem> {
    // A count above kMaxParticles is stored as kMaxParticles, and any smaller count is stored
    // unchanged, so this setter never leaves particleCount past the array's limit. It does not
    // initialise particles beyond the old count.
    static void SetParticleCount(Aperture::Photon::ParticleSystem& o, uint32_t count) {
        o.particleCount = count < Aperture::Photon::kMaxParticles ? count : Aperture::Photon::kMaxParticles;
    }
    // The const overload reads a particle, and the non-const one lets a test edit it in place.
    // Neither checks index against particleCount, so it must lie within the particles array.
    static const Aperture::Photon::Particle& GetParticle(const Aperture::Photon::ParticleSystem& o, uint32_t index) {
        return o.particles[index];
    }
    static Aperture::Photon::Particle& GetParticle(Aperture::Photon::ParticleSystem& o, uint32_t index) {
        return o.particles[index];
    }
};

template <>
struct platform::TestProbe<Aperture::Photon::QuadParticleSystem> {
    // index must lie within appearances; nothing here checks it.
    static const Aperture::Photon::QuadAppearance& GetAppearance(const Aperture::Photon::QuadParticleSystem& o,
                                                                 uint32_t index) {
        return o.appearances[index];
    }
};

template <>
struct platform::TestProbe<Aperture::Photon::RainSystem> {
    // i indexes alphaScale directly and must be in range.
    static float GetAlphaScale(const Aperture::Photon::RainSystem& o, uint32_t i) { return o.alphaScale[i]; }
};

template <>
struct platform::TestProbe<Aperture::Photon::ShootingStar> {
    // Returns the stored head point by reference.
    static const SD::Vec3& GetHeadPoint(const Aperture::Photon::ShootingStar& o) { return o.headPoint; }
};

template <>
struct platform::TestProbe<Aperture::Photon::MoonGlow> {
    // Overwrites glowSize directly.
    static void SetGlowSize(Aperture::Photon::MoonGlow& o, float size) { o.glowSize = size; }
};

template <>
struct platform::TestProbe<Aperture::Photon::Snow> {
    // The target alpha is the w component of the stored flake colour, so i must index flakeColors.
    static float GetTargetAlpha(const Aperture::Photon::Snow& o, uint32_t i) { return o.flakeColors[i].w; }
};

template <>
struct platform::TestProbe<Aperture::Photon::WindDustMotes> {
    // Colour and spread are set in one call so a test changes both together.
    static void SetDust(Aperture::Photon::WindDustMotes& o, const SD::Vec3& color, float spread) {
        o.dustColor = color;
        o.spread = spread;
    }
};

template <>
struct platform::TestProbe<Aperture::Photon::WindStreamer> {
    // Whether the shared curve still lies in the spline system that made it.
    static bool IsCurveLive(uint32_t index) {
        // Binds a reference into the static sharedCurves array, so no copy is made. index must be
        // within that array.
        const SD::SplineHandle& handle = Aperture::Photon::WindStreamer::sharedCurves[index];
        // The checks run in order. A null table gives false, and a table that is not the instance
        // Peek reports also gives false, so Get() is reached only for a handle whose table is the
        // current spline system.
        return handle.table && handle.table == SD::Singleton<SD::Spline_System>::Peek() && handle.Get();
    }
    static float GetGustFraction(const Aperture::Photon::WindStreamer& o) {
        // For a gustTime of 0.5 and a kGustLength of 2 this gives 0.25. The result is not clamped,
        // so a gustTime past kGustLength gives more than 1.
        return o.gustTime / Aperture::Photon::WindStreamer::kGustLength;
    }
    static uint32_t GetCurveIndex(const Aperture::Photon::WindStreamer& o) { return o.curveIndex; }
};

template <>
struct platform::TestProbe<Aperture::Resource::Effect> {
    // Static: it reads the class-wide mirroredView flag, so no Effect object is needed.
    static bool IsMirroredView() { return Aperture::Resource::Effect::mirroredView; }
};

template <>
struct platform::TestProbe<Aperture::Resource::Material> {
    // Counts the entries in the material's passes container.
    static size_t PassCount(const Aperture::Resource::Material& o) { return o.passes.size(); }
    // Whether a material file makes a material, read as a resource manager reads it.
    static bool Creates(const SD::FilePath& file) { return Aperture::Resource::Material(file).IsCreated(); }
};

template <>
struct platform::TestProbe<Aperture::Resource::Mesh> {
    // Both counts are returned as the mesh stores them.
    static uint32_t GetVertexCount(const Aperture::Resource::Mesh& o) { return o.vertexCount; }
    static uint32_t GetIndexCount(const Aperture::Resource::Mesh& o) { return o.indexCount; }
};

template <>
struct platform::TestProbe<Aperture::Resource::Plane> {
    // Returns the plane's stored normal by reference; it is not renormalised here.
    static const SD::Vec3& GetNormal(const Aperture::Resource::Plane& o) { return o.normal; }
};

template <>
struct platform::TestProbe<Aperture::Resource::iResource> {
    // Reads the resource's fileBacked flag as stored.
    static bool IsFileBacked(const Aperture::Resource::iResource& o) { return o.fileBacked; }
    // In 100-nanosecond intervals since 1601-01-01, as the engine's file times are kept.
    static int64_t GetLastWriteTime(const Aperture::Resource::iResource& o) { return o.lastWriteTime; }
};

template <>
struct platform::TestProbe<Aperture::Resource::ResourceManager> {
    // Returns the manager's effect list by reference, so a test sees later additions without
    // fetching it again.
    static const std::vector<Aperture::Resource::Effect*>& GetEffects(const Aperture::Resource::ResourceManager& o) {
        return o.effects;
    }
};

template <>
struct platform::TestProbe<Aperture::RenderTarget> {
    // Returns the stored surface pointer without touching its ownership.
    static platform::gfx::Surface* GetSurface(const Aperture::RenderTarget& o) { return o.surface; }
};

namespace gfxtest {
using DeviceLayerProbe = platform::TestProbe<Aperture::DX9Abstract>;
using GrassTreeProbe = platform::TestProbe<Aperture::GrassTree>;
using PostProcessProbe = platform::TestProbe<Aperture::PostProcessChain>;
using SeasonLookProbe = platform::TestProbe<Aperture::SeasonLook>;
using CameraProbe = platform::TestProbe<Aperture::Camera>;
using GeometryProbe = platform::TestProbe<Aperture::Geometry>;
using LightProbe = platform::TestProbe<Aperture::Light>;
using SphericalCameraProbe = platform::TestProbe<Aperture::SphericalCamera>;
using UISpriteProbe = platform::TestProbe<Aperture::UISprite>;
using TerrainProbe = platform::TestProbe<Aperture::Terrain>;
using TextProbe = platform::TestProbe<Aperture::Text>;
using FireflyTrailProbe = platform::TestProbe<Aperture::Photon::FireflyTrail>;
using FlowerPollenProbe = platform::TestProbe<Aperture::Photon::FlowerPollen>;
using GrassDustProbe = platform::TestProbe<Aperture::Photon::GrassDust>;
using ParticleManagerProbe = platform::TestProbe<Aperture::Photon::ParticleManager>;
using ParticleSystemProbe = platform::TestProbe<Aperture::Photon::ParticleSystem>;
using QuadParticleSystemProbe = platform::TestProbe<Aperture::Photon::QuadParticleSystem>;
using RainSystemProbe = platform::TestProbe<Aperture::Photon::RainSystem>;
using ShootingStarProbe = platform::TestProbe<Aperture::Photon::ShootingStar>;
using MoonGlowProbe = platform::TestProbe<Aperture::Photon::MoonGlow>;
using SnowProbe = platform::TestProbe<Aperture::Photon::Snow>;
using WindDustMotesProbe = platform::TestProbe<Aperture::Photon::WindDustMotes>;
using WindStreamerProbe = platform::TestProbe<Aperture::Photon::WindStreamer>;
using EffectProbe = platform::TestProbe<Aperture::Resource::Effect>;
using MaterialProbe = platform::TestProbe<Aperture::Resource::Material>;
using MeshProbe = platform::TestProbe<Aperture::Resource::Mesh>;
using PlaneProbe = platform::TestProbe<Aperture::Resource::Plane>;
using ResourceProbe = platform::TestProbe<Aperture::Resource::iResource>;
using ResourceManagerProbe = platform::TestProbe<Aperture::Resource::ResourceManager>;
using RenderTargetProbe = platform::TestProbe<Aperture::RenderTarget>;
}  // namespace gfxtest
