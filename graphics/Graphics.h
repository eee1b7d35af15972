#pragma once
// The graphics system: owns the device layer, the resource manager and the effect table, and
// draws one frame per engine update: per-frame constants on the shared scene effect, the water
// reflection and the main view through their render buffers, then presents.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/Matrix.h"
#include "core/System.h"
#include "core/Vector.h"
#include "graphics/AssetTables.h"
#include "graphics/DX9Abstract.h"
#include "graphics/DebugTextOutput.h"
#include "engine/IntrusiveList.h"
#include "graphics/GrassField.h"
#include "graphics/GrassTree.h"
#include "graphics/GraphicsSettings.h"
#include "graphics/ParticleCulling.h"
#include "graphics/ParticleFrame.h"
#include "graphics/PassEffects.h"
#include "graphics/PassMeshes.h"
#include "graphics/PostProcessChain.h"
#include "graphics/RenderBatch.h"
#include "graphics/SceneRecords.h"
#include "graphics/SceneScaleChooser.h"
#include "graphics/components/Camera.h"
#include "graphics/components/Geometry.h"
#include "graphics/components/Light.h"
#include "graphics/components/Sprite.h"
#include "graphics/components/Text.h"
#include "graphics/components/Terrain.h"
#include "graphics/ScreenQuad.h"
#include "graphics/SceneLists.h"
#include "graphics/SeasonLook.h"
#include "graphics/ShadowCascadeState.h"
#include "graphics/SpriteLayout.h"
#include "graphics/ViewBuffers.h"

namespace SD {
class IMessage;
}  // namespace SD

namespace Aperture {

namespace Photon {
class ParticleManager;
struct SpriteView;
struct SpriteWidths;
}  // namespace Photon

namespace Resource {
class Effect;
class RenderBuffer;
class iTexture;
class Material;
class iModel;
class Font;
class Mesh;
}  // namespace Resource

// The state of each concern lives in a base of its own (settings, asset tables, pass effects, view
// buffers, scene records, shadow cascades, pass meshes, particles, sprite layout, debug text);
// this class draws with all of them.
class Graphics_ : public SD::ISystem,
                  public GraphicsSettings,
                  public AssetTables,
                  public PassEffects,
                  public ViewBuffers,
                  public SceneRecords,
                  public ShadowCascadeState,
                  public PassMeshes,
                  public ParticleFrame,
                  public SpriteLayout,
                  public DebugTextOutput {
public:
    using RenderItem = ::Aperture::RenderItem;
    using RenderBatch = ::Aperture::RenderBatch;
    using RenderBatchList = ::Aperture::RenderBatchList;
    using Scene = ::Aperture::Scene;

    // Created on first use; the engine core that it is handed to deletes it.
    static Graphics_* GetInstance();
    // The live instance, never creating one.
    static Graphics_* Peek();

    Graphics_();
    ~Graphics_() override;
    Graphics_(const Graphics_&) = delete;
    Graphics_& operator=(const Graphics_&) = delete;

    const char* GetName() const override { return "Graphics"; }
    void ReadConfig(SD::ConfigFile& config) override;
    // Creates the device, the resource manager, the effects, the render buffers and the screen
    // quad, and subscribes to its messages. Throws after the error box when the device or the
    // critical effects cannot be had: the program cannot go on without them.
    void Initialize() override;
    void Shutdown() override;
    void Update(float dt) override;

    // Called once by start-up before Initialize.
    void SetWindow(platform::Window* window, uint32_t width, uint32_t height, bool fullscreen);

    // The settings that reach the device, the render size or the post-processing chain.
    void SetVsync(bool waitForVsync);
    void SetFullscreen(bool fullscreen);
    void SetResolution(uint32_t width, uint32_t height);
    // One of the display modes, or any while there are none.
    bool OffersResolution(uint32_t width, uint32_t height) const;
    void SetWaterQuality(int quality);
    void SetRenderBloom(bool on) { postProcess.SetBloom(on); }
    bool GetRenderBloom() const { return postProcess.GetBloom(); }
    void SetRenderDOF(bool on) { postProcess.SetDepthOfField(on); }
    bool GetRenderDOF() const { return postProcess.GetDepthOfField(); }
    // The scene's share of the render area (SceneScaleChooser's range when it is chosen): every
    // buffer of the scene is made again at it.
    void SetSceneScale(float scale);

    // The ambient and fog that the season cycle drives.
    SeasonLook& GetSeasonLook() { return seasonLook; }
    const SeasonLook& GetSeasonLook() const { return seasonLook; }

    // Per-frame constants and the render-target routines of the passes.
    void SetFrameConstants();
    void SetViewMatrix(Resource::Effect* effect);
    SD::Mtx44 BuildProjection();
    SD::Mtx44 SetProjection(Resource::Effect* effect);
    void SetWaterClipPlane(const SD::Mtx44& view);
    // Clears the bound target with depth 1 and stencil 0; colour only unless clearDepth.
    void Clear(bool clearDepth, float red, float green, float blue, float alpha);
    // 0xAARRGGBB from channels in 0..1, each truncated after scaling by 255.
    static uint32_t PackColor(float red, float green, float blue, float alpha);
    void BindTarget(RenderTarget* target, Resource::Effect* effect);
    // Draws the quad (the whole target when null) with every pass of the effect.
    void DrawFullScreenQuad(Resource::Effect* effect, ScreenQuad* quad = nullptr);
    // Rebuilds the screen quad and the render area's quad unless the device is lost.
    void CreateScreenQuad();

    // The effect filed under the name, or null.
    Resource::Effect* GetEffect(const std::string& name) const;

    // Loaders, each giving one of the AssetTables codes.
    int LoadTexture(const SD::FilePath& path);
    int LoadTextureFile(const std::string& file);
    int LoadModel(const SD::FilePath& path);
    int LoadModelFile(const std::string& file);
    int LoadMaterial(const SD::FilePath& path);
    int LoadMaterialFile(const std::string& file);

    // Table registration: a second texture or model under a name is ignored; a second effect
    // replaces and deletes the first and re-reads the materials that used it.
    void AddEffect(const std::string& name, Resource::Effect* effect);
    void AddTexture(const std::string& name, Resource::iTexture* texture);
    void AddModel(const std::string& name, Resource::iModel* model);
    Resource::Effect* FindEffect(const std::string& name) const { return GetEffect(name); }
    Resource::iTexture* FindTexture(const std::string& name) const;
    // Logs a name that is not filed and gives null.
    Resource::Material* FindMaterial(const std::string& name) const;
    Resource::iModel* FindModel(const std::string& name) const;
    // The meshes and models made from primitives that levels may name.
    void CreateBuiltInModels();
    // Makes a normal map of every height map and writes it beside the textures unless the one
    // there is current; a folder that takes no files leaves them made in memory only, told once.
    // Stops the program when there is no height map.
    void GenerateNormalMaps();
    DX9Abstract& GetDeviceLayer() { return device; }

    // Scene registration: the geometry takes the model its name files ("sphere" when the name
    // is not filed) and the model's name, and joins the geometry list.
    void RegisterGeometry(Geometry* geometry);
    // Drops the geometry's grass tree, when it has one, and unlinks it.
    void UnregisterGeometry(Geometry* geometry);
    // What a record collects: a view everything it draws; a shadow cascade only its casters
    // (it draws no grass, no lit, reflective or transparent surface).
    enum class Collected { kViewItems, kCasters };
    // Files one render item per mesh of a geometry inside the frustum into the record's lists
    // by the passes its material offers, and for a view the visible grass of its tree.
    void CollectGeometry(const Frustum& frustum, Geometry& geometry, Scene& scene, Collected what);
    // With an active camera, every geometry into the main view through the camera's frustum
    // and into the reflection through its reflected frustum; batches both opaque lists.
    void CollectViewItems();
    // Every geometry into the three cascade records through the cascade frusta; batches their
    // shadow lists. Nothing until the cascade matrices have been set.
    void CollectShadowCasters();
    // The view and projection of a cascade (0 to 2), set by the shadow pass.
    void SetCascadeMatrices(int cascade, const SD::Mtx44& view, const SD::Mtx44& projection);
    // The scene step of a frame: clears the records, updates every camera in list order, then,
    // with an active camera and a render area, collects the views, the visible lights and
    // particle systems, fits the shadow cascades and collects their casters. Called by Update
    // before drawing.
    void PrepareScene(float dt);
    // With developer keys on: holding F7 widens the active camera's target field of view by
    // kFovKeyRate degrees a second from its field of view, holding F5 narrows it (F5 wins when
    // both are held). The target stays within 1 degree and the camera's widest view.
    void SteerFovFromKeys(float dt);
    static constexpr float kFovKeyRate = 50.0f;

    // The registered scene components; a camera, sprite, UI sprite, text or particle system
    // joins its list by linking itself.
    SceneLists& GetSceneLists() { return sceneLists; }
    // Cameras: the first of the list is active. Links the camera right after the head.
    void MoveCameraToFront(Camera* camera) { sceneLists.MoveCameraToFront(camera); }
    Camera* GetActiveCamera() const { return sceneLists.ActiveCamera(); }

    // Lights join the list; a light of kind 3 makes its owner the shadow caster and brings the
    // shadow caster object the game named (graphics/GameObjectNames.h) into the world when it is
    // missing.
    void RegisterLight(Light* light);
    // Unlinks the light; when it was the shadow caster's, the last other light of kind 3 takes
    // the role, and without one the shadow caster object goes.
    void UnregisterLight(Light* light);
    // Every light into the visible lights of the main view and the reflection: directional
    // lights always, others when their range reaches into the view.
    void CullLights();

    // Every enabled particle system into the particle lists of the main view and the
    // reflection whose frustum its bounding sphere reaches.
    void CullParticleSystems();
    // The frame's particle updates: the point list, then the quad list, each cut into one run
    // per worker plus the last run on this thread, which waits for the workers; then the work
    // the updates deferred to this thread. The effects move by the frame's time, none while the
    // game is paused and the core's frame time while the level editor is on; a frame that gives
    // them none updates none.
    void UpdateParticleSystems(float frameTime);
    // The renderer of the particle lists, made at Initialize; the passes draw the views'
    // particle lists through its DrawPointSprites and DrawQuadSprites.
    Photon::ParticleManager* GetParticleManager() const { return particleManager.get(); }

    // Terrains take the material their name files (none when it is not loaded) and join the list.
    void AddTerrain(Terrain* terrain);
    void RemoveTerrain(Terrain* terrain);

    // A point (w 1) or direction (w 0) through a view matrix, which holds its translation in
    // its last row as the device builds it.
    static SD::Vec3 ViewTransform(const SD::Mtx44& view, const SD::Vec3& p, float w);

    // Opaque passes. Small batches (PassMeshes::kSingleDrawLimit) draw item by item through
    // "SingleInstance"; larger ones instanced through "MultiInstance".
    void DrawBatches(const std::string& pass, RenderBatchList& list);
    void DrawTerrain(const std::string& pass);
    void DrawReflective(const std::string& pass, std::vector<RenderItem>& items);
    // Orders the items by the depth of their mesh centre in the active camera's view,
    // ascending, and draws each with its material's "Transparent" pass.
    void DrawTransparent(std::vector<RenderItem>& items);

    // Shadow cascades: the fit aims the shadow caster object at the sun's target and sets the three
    // cascades around bands of the active camera's frustum as it sees them (false, changing
    // nothing, without a sun, its object or a camera); the pass draws their casters' depth, each
    // cascade into its own square of one atlas (the first on the left), so that a shaded pixel
    // looks its shadow up with one fetch.
    bool FitShadowCascades();
    void RenderShadowCascades();

    // The sun of a view, as shared constants for the surfaces that it lights: its direction in
    // the view, its colour (black where the view is not lit: it has no lights, or there is no
    // sun) and, with shadows, the cascades.
    void SetSunConstants(const SD::Mtx44& view, bool lit, bool shadows);
    // Light pre-pass: the point lights (instanced spheres) and spot lights (instanced cones)
    // among the first kMaxPrepassLights lights of the list, added to the light buffer.
    void RenderLightPrePass(RenderTarget* lightTarget, Resource::RenderBuffer* geometry,
                            const std::vector<Light*>& lights);

    // The sky sphere on the far plane of the target: it shows only where the depth surface
    // was left cleared.
    void DrawSky(RenderTarget* target);
    // Whether the sky is drawn and covers what the view's surfaces leave of the target.
    bool SkyFillsView() const;

    // Grass: the visible instances of a view through "grass" with the technique named (see
    // GrassField). `owners`: the geometries whose grass is in view; each one's grass dust starts
    // the first time. `beside`: bound as the second output while the blades draw, for a
    // technique that writes one.
    void DrawGrass(const std::string& technique, const std::vector<GrassInstance>& grass,
                   const std::vector<Geometry*>* owners = nullptr, Resource::RenderBuffer* beside = nullptr);
    // Once a frame, before the views draw: the grass sways on and newly painted grass fades in
    // by the frame's seconds (GrassField::UpdateWave).
    void UpdateGrassWave(float dt) { grassField.UpdateWave(dt); }
    // Grass over an island geometry's model, its tree, and the spawn points of its grass dust.
    void PlantGrass(const Geometry& geometry, const Resource::iModel& model);
    GrassField& GetGrassField() { return grassField; }

    // Post-processing (PostProcessChain): glow and depth of field on the scene buffer, the sprites
    // over it, the scene into the back buffer's render area, then the texts.
    void PostProcess();
    void BlendAdditive(Resource::RenderBuffer* source, RenderTarget* destination) {
        postProcess.BlendAdditive(*this, source, destination);
    }
    // The quad of the back buffer's render area, and the vertex layout of the screen quads.
    ScreenQuad* GetAreaQuad() const { return areaQuad.get(); }
    platform::gfx::VertexDeclaration* GetScreenDeclaration() const { return meshDeclaration; }

    // The UI sprites that show this frame, ordered by the z of their owners: the visible ones
    // from the last that hides the whole render area on. Sets whether such a sprite hides the
    // scene, which the frame then skips.
    std::vector<ShownSprite> ShownSprites();
    // The sprites chosen at the start of the frame, from the one at `first` on, onto the render
    // area, the rectangle of the target in its pixels; one whose texture is not loaded is skipped
    // and said once.
    void DrawSprites(RenderTarget* target, const platform::gfx::Rect& area, size_t first = 0);
    // The frame's first sprite when it lies unturned over the whole render area, so that a pass
    // writing every pixel of the area can blend it in (`place` is then its SpritePlace), or null.
    const ShownSprite* FirstSpriteCoversArea(SD::Vec4& place) const;

    // Debug text (DebugTextOutput) is drawn by DrawQueuedText with the texts. Loads a font on first
    // request; null when it cannot be had.
    Resource::Font* GetFont(const std::string& name, int width, int height);
    void DrawQueuedText();

private:
    // Tests and benchmarks read the frame's inner state through it
    // (tests/graphics/GraphicsInspector.h).
    friend class GraphicsInspector;

    void LoadShaders();
    void BindCriticalShaders();
    void CreateVertexFormats();
    bool DeviceLost();
    void CreateRenderBuffers();
    void DrawScene();
    void ScenePass(Resource::RenderBuffer* color, Resource::RenderBuffer* geometry, Resource::RenderBuffer* light,
                   Scene& scene, const SD::Mtx44& view, bool mainView, bool shadows);
    void CreatePassResources();
    // Up to eight of the view's lights, with their positions in that view, as "light_info".
    void FillForwardLights(const std::vector<Light*>& lights, const SD::Mtx44& view);
    // The quads are judged in `view` (Photon::SpriteView), the depth step's sprites not.
    void DrawParticles(ParticleStage stage, const std::vector<CulledParticles*>& systems,
                       const Photon::SpriteView& view);
    // Into the bound colour target of a view: in the main view the sprites of kSmallSpritePixels
    // and wider go through the particle target.
    void DrawPointSprites(Resource::RenderBuffer* color, Resource::RenderBuffer* geometry,
                          const std::vector<CulledParticles*>& systems, const SD::Mtx44& view, bool mainView);
    Photon::SpriteWidths SpriteBand(const SD::Mtx44& view, float targetWidth, float from, float below) const;
    Photon::SpriteView SpriteViewOf(const SD::Mtx44& view) const;
    void DrawMesh(Resource::Mesh* mesh, Resource::Effect* effect, unsigned passes);
    // One instanced draw of up to kInstancesPerDraw items through the pass of the material.
    void DrawInstanced(const std::string& pass, Resource::Mesh* mesh, Resource::Material* material,
                       RenderBatchList::ItemIterator first, uint32_t count);
    void StartGrassDust(const std::vector<Geometry*>& owners);
    void OnResolutionChange(SD::IMessage* message);
    void OnBackgroundColor(SD::IMessage* message);
    void OnResize(SD::IMessage* message);
    // On a device that rasterises on the processor with no scale set, the frame's time (which
    // covers the scene drawn the frame before) goes to the chooser.
    void ChooseSceneScale(float dt);

    DX9Abstract device;
    std::unique_ptr<ScreenQuad> screenQuad;
    // The render area of the back buffer (all of it but the bars).
    std::unique_ptr<ScreenQuad> areaQuad;
    platform::gfx::VertexDeclaration* meshDeclaration = nullptr;

    SeasonLook seasonLook;
    float glowIntensity = 1.0f;
    float glowSpread = 1.0f;
    float lastFrameTime = 0.0f;
    float accumulatedTime = 0.0f;
    SceneScaleChooser sceneScaleChooser;
    bool sceneDrawn = false;

    SD::Mtx44 defaultView;
    SD::Mtx44 projection;
    SD::Vec3 backgroundColor{0.0f, 0.0f, 0.0f};

    bool subscribed = false;

    SceneLists sceneLists;
    PostProcessChain postProcess;

    GrassField grassField;
    // Model names a geometry gave that name no model, each told once.
    std::set<std::string> unknownModelsTold;
};

}  // namespace Aperture
