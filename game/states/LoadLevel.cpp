/*
 * Drives the loading screen. Load shows the image and three dots and reads the manifests; each
 * Update then loads entries through the installed art loader, textures before materials before
 * models, and keeps one index per list in members. After the last model, the model's physics mesh
 * is read and the state changes to the next one. OnExited finishes set-up only when every list was
 * run through.
 */
#include "game/states/LoadLevel.h"

#include "engine/DataFileScope.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "game/editor/LevelEditor.h"
#include "game/hud/HudSprites.h"
#include "game/states/ArtLoading.h"
#include "game/states/StateObjects.h"
#include "runtime/GameStateManager.h"

namespace QV {
namespace {

// The dot timer and count live at file scope, so a second visit to the loading screen carries on
// the dot cycle where the last visit stopped.
float g_dotTimer = 0.0f;
int g_dotCount = 0;

constexpr float kDotSeconds = 0.18f;
const char* const kDots[] = {"LoadingDot_1", "LoadingDot_2", "LoadingDot_3"};

// Keeps what follows the last slash of either kind: "a/b\\c.mdl" gives "c.mdl", and a path with no
// slash is returned whole.
std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void LoadLevel::Load() {
    texture_ = model_ = material_ = 0;
    step_ = kTextures;
    LoadArt(&IArtLoader::Texture, "../Assets/Textures/LoadingScreen.png");
    CreateNamed("LoadLevel/LoadingImage", nullptr);
    LoadArt(&IArtLoader::Texture, "../Assets/Textures/LoadingDot.png");
    // The dots are set 34 units apart before they start, while their positions are still in
    // the blueprint's own units.
    SD::Factory_* factory = SD::Factory_::GetInstance();
    SD::GameObject* dots[3];
    for (SD::GameObject*& dot : dots) dot = factory ? factory->CreateObject("LoadLevel/LoadingDot", nullptr) : nullptr;
    // The dots are offset only when all three were made; dot i then moves 34*i along x, giving 0,
    // 34 and 68.
    if (dots[0] && dots[1] && dots[2]) {
        for (int i = 0; i < 3; ++i) {
            SD::Transform& t = dots[i]->GetTransform();
            t.SetPosX(t.GetPosX() + 34.0f * static_cast<float>(i));
            dots[i]->NameObject(kDots[i]);
        }
    }
    for (SD::GameObject* dot : dots)
        if (dot) dot->Initialize(false);
    // The indices start over, so the lists do too.
    art_.Read(Aperture::GameArtManifests());
}

bool LoadLevel::LoadNext(const std::vector<std::string>& list, const std::string& manifest, size_t& index,
                         ArtLoad load) {
    if (index >= list.size()) return false;
    SD::DataFileScope reading(manifest);
    if (LoadArt(load, list[index]) != kDeviceLost) ++index;
    return true;
}

void LoadLevel::Update(float dt) {
    started_ = true;
    // Each frame makes three passes, and each pass loads at most one entry. When the texture list
    // runs out, the frame ends there. When the material list runs out, the next pass in the same
    // frame already starts on models.
    for (int pass = 0; pass < 3; ++pass) {
        if (step_ == kTextures) {
            if (!LoadNext(art_.textures, art_.paths.textures, texture_, &IArtLoader::Texture)) {
                step_ = kMaterials;
                break;
            }
        } else if (step_ == kMaterials) {
            if (!LoadNext(art_.materials, art_.paths.materials, material_, &IArtLoader::Material)) step_ = kModels;
        } else if (step_ == kModels) {
            if (!LoadNext(art_.models, art_.paths.models, model_, &IArtLoader::Model)) {
                // An empty model list has no last model and so no mesh data to load.
                IArtLoader* art = InstalledArtLoader();
                if (!art_.models.empty() && art) art->PhysicsMesh(FileNameOf(art_.models.back()));
                step_ = kLoaded;
                break;
            }
        }
    }
    StepDots(dt);
    if (step_ == kLoaded) SD::GameStateManager_::ChangeLevel(next_);
}

void LoadLevel::StepDots(float dt) {
    g_dotTimer += dt;
    if (g_dotTimer > kDotSeconds) {
        g_dotTimer = 0.0f;
        // The count runs 0 to 3 and wraps, so no dot is lit at 0 and all three are lit at 3; each
        // step waits just over 0.18 s.
        g_dotCount = (g_dotCount + 1) % 4;
    }
    SD::GameObject* dots[3] = {FindNamed(kDots[0]), FindNamed(kDots[1]), FindNamed(kDots[2])};
    if (!dots[0] || !dots[1] || !dots[2]) return;
    // Dot i is lit while i < g_dotCount, so the lit dots grow from the first dot to the third.
    for (int i = 0; i < 3; ++i) SetSpriteOpacity(dots[i], i < g_dotCount ? 1.0f : 0.0f);
}

void LoadLevel::OnExited() {
    FadingLevel::OnExited();
    // This check must read the list sizes before art_.Clear() empties them; an empty list with its
    // index at 0 counts as done.
    if (texture_ < art_.textures.size() || model_ < art_.models.size() || material_ < art_.materials.size()) return;
    art_.Clear();
    if (IArtLoader* art = InstalledArtLoader()) art->AfterLoading();
    if (LevelEditor* editor = LevelEditor::GetInstance()) editor->Setup();
}

}  // namespace QV
