/*
 * Holds the season cycle, and the story that drives it, as one lazily created singleton.
 * ReadConfig loads each season's light, fog and boundary. Every frame, Update blends those four
 * settings by the world season's three transition weights, darkens them by the storm, flashes
 * lightning, eases the shown colours toward the result and pushes them to the renderer. RunStage
 * then applies the current stage's weight and moves the story on once storyCounter_ reaches the
 * next stage. EnterNextStage swaps the gathering groups, starts the stage's interpolation in
 * weights_ and posts its sounds; ResetCycle puts all of this back to spring.
 */
#include "game/components/SowlarSystem.h"

#include <cmath>
#include <memory>

#include "core/ConfigFile.h"
#include "core/Logger.h"
#include "core/Random.h"
#include "core/SharedString.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/Group.h"
#include "engine/Transform.h"
#include "game/components/HudFade.h"
#include "game/components/MoonLogic.h"
#include "game/components/ProximityTriggers.h"
#include "game/components/QuorvPhantom.h"
#include "game/components/RainLogic.h"
#include "game/components/SeasonTuning.h"
#include "game/components/SpawnLogic.h"
#include "game/components/Spawner.h"
#include "game/components/Trigger.h"
#include "game/components/WindLogic.h"
#include "game/fireflies/Firefly.h"
#include "game/fireflies/FireflyManager.h"
#include "game/player/PlayerLogic.h"
#include "game/world/AudioLogic.h"
#include "game/world/ObjectLooks.h"
#include "game/world/WorldLogic.h"
#include "graphics/Graphics.h"
#include "graphics/photon/ParticleSystem.h"
#include "platform/os/Random.h"
#include "runtime/Input.h"
#include "runtime/InputCodes.h"
#include "sound/system/Phantom.h"

namespace QV {
namespace {

// The keys are indexed by season: spring's key is where spring ends, and the others are where each
// season starts. GetSeasonAtPlayer reads the spring and summer boundaries.
constexpr const char* kBoundaryKeys[SD::kSeasonCount] = {"SpringEndX", "SummerStartX", "FallStartX", "WinterStartX"};
// This is about 1/255, so a channel of 255 becomes 1.0 and 128 becomes about 0.502.
constexpr float kByteToUnit = 0.003921569f;

SD::GameObject* Find(const char* name) { return SD::Factory_::GetGameObjectByName(name); }

// The object of that name, made from the blueprint and named when it is missing.
void EnsureObject(const char* name, const char* blueprint) {
    // Nothing happens when an object of that name already exists, so repeated calls such as
    // ResetCycle's create it only once.
    if (Find(name)) return;
    SD::Factory_* factory = SD::Factory_::GetInstance();
    SD::GameObject* object = factory ? factory->CreateObject(blueprint, nullptr) : nullptr;
    if (!object) return;
    object->Initialize(false);
    object->NameObject(name);
}

// Blends in a chain: spring to summer by w[0], that result to fall by w[1], then to winter by
// w[2]. With w = {1, 0.5, 0} the result is half summer, half fall; w[2] = 1 gives winter whatever
// the rest.
float Blend(float spring, float summer, float fall, float winter, const float* w) {
    return ((spring * (1.0f - w[0]) + summer * w[0]) * (1.0f - w[1]) + fall * w[1]) * (1.0f - w[2]) + winter * w[2];
}

// The four channels of a colour by index.
float& C(SD::Vec4& v, int c) { return (&v.x)[c]; }
float C(const SD::Vec4& v, int c) { return (&v.x)[c]; }

// Returns a value from low up to high when SD::Rand is not negative. Equal bounds make fmod divide
// by zero and return NaN.
float Draw(float low, float high) { return std::fmod(SD::Rand(), high - low) + low; }

void Start(SD::InterpolatorF& weight, const SeasonBlend& blend) { weight.Start(blend.from, blend.to, blend.seconds); }

// Returns false when there is no input system or dev keys are off; triggered asks for the press
// itself rather than the key being held.
bool DevKey(uint32_t code, bool triggered) {
    SD::Input_* input = SD::Input_::GetInstance();
    if (!input || !input->GetDevKeysEnabled()) return false;
    return triggered ? input->GetKeyStateTriggered(code) : input->GetKeyState(code);
}

void Post(const char* event) { AudioLogic_::PostEvent(event, nullptr); }

Aperture::Graphics_* Renderer() { return Aperture::Graphics_::Peek(); }

SD::Vec3 Rgb(const SD::Vec4& c) { return SD::Vec3(c.x, c.y, c.z); }

// The particle effect of that ID on the object; every such effect shares the particle base.
Aperture::Photon::ParticleSystem* Effect(SD::GameObject* object, SD::ComponentID id) {
    return object ? static_cast<Aperture::Photon::ParticleSystem*>(object->GetComponent(id)) : nullptr;
}

}  // namespace

std::unique_ptr<SowlarSystem_>& SowlarSystem_::Instance() {
    static std::unique_ptr<SowlarSystem_> instance;
    return instance;
}

SowlarSystem_& SowlarSystem_::GetInstance() {
    // The instance is made on first use; Instance() hands out the owning pointer itself.
    if (!Instance()) Instance() = std::make_unique<SowlarSystem_>();
    return *Instance();
}

SowlarSystem_::SowlarSystem_() {
    // Every season starts black, with zero fog distances and a zero boundary, until ReadConfig
    // fills it in.
    for (SeasonSettings& season : settings_) season = SeasonSettings{0.0f, SD::Vec4(), SD::Vec4(), 0.0f, 0.0f};
}

void SowlarSystem_::ReadConfig(SD::ConfigFile& config) {
    // The world is in the starting season until the story begins (ResetCycle opens in spring).
    const std::string starting = config.GetString("StartingSeason", "Spring");
    SD::Season season = SD::Season::kSpring;
    // On a failed parse the world still enters spring, as the warning says.
    if (!SD::ParseSeason(starting, &season))
        SD_WARNING(Debug::kLogData,
                   "%s: [%s] StartingSeason=%s is no season (Spring, Summer, Fall or Winter); the world starts in "
                   "spring",
                   config.GetFullPath().c_str(), config.GetSection().c_str(), starting.c_str());
    SD::WorldSeason::Get().Enter(season);
    // A colour channel is a byte; fog lies in front of the eye; a season's boundary in the world.
    const SD::NumberRange channel = SD::NumberRange::Between(0, 255);
    const SD::NumberRange distance = SD::NumberRange::NotNegative();
    const SD::NumberRange inWorld = SD::NumberRange::Between(-SD::kWorldBound, SD::kWorldBound);
    for (int s = 0; s < SD::kSeasonCount; ++s) {
        const std::string name = SD::SeasonName(static_cast<SD::Season>(s));
        SeasonSettings& season = settings_[s];
        // A missing key gives 255, a full channel.
        season.ambient.x = config.GetFloat(name + "AmbientLightColor_red", 255.0f, channel) * kByteToUnit;
        season.ambient.y = config.GetFloat(name + "AmbientLightColor_green", 255.0f, channel) * kByteToUnit;
        season.ambient.z = config.GetFloat(name + "AmbientLightColor_blue", 255.0f, channel) * kByteToUnit;
        season.fog.x = config.GetFloat(name + "FogColor_red", 255.0f, channel) * kByteToUnit;
        season.fog.y = config.GetFloat(name + "FogColor_green", 255.0f, channel) * kByteToUnit;
        season.fog.z = config.GetFloat(name + "FogColor_blue", 255.0f, channel) * kByteToUnit;
        season.fogNear = config.GetFloat(name + "FogNear", 100.0f, distance);
        season.fogFar = config.GetFloat(name + "FogFar", 10000.0f, distance);
        // Boundaries default to 0 and are kept within the world's bound.
        season.boundaryX = config.GetFloat(kBoundaryKeys[s], 0.0f, inWorld);
        // Alpha is not read from the file: both colours get 255 * kByteToUnit, about 1.
        season.ambient.w = season.fog.w = 255.0f * kByteToUnit;
    }
}

// Writes spring's settings to the renderer's season look as they are, with no blending; nothing
// happens without a renderer.
void SowlarSystem_::PushSpring() {
    Aperture::Graphics_* renderer = Renderer();
    if (!renderer) return;
    const SeasonSettings& spring = GetSettings(SD::Season::kSpring);
    Aperture::SeasonLook& look = renderer->GetSeasonLook();
    look.SetAmbientColor(Rgb(spring.ambient));
    look.SetFogColor(Rgb(spring.fog));
    look.SetFogNear(spring.fogNear);
    look.SetFogFar(spring.fogFar);
}

// Sets the flags and stage for spring and shows spring's colours; storyCounter_ and the weights
// are left as they are.
void SowlarSystem_::Initialize() {
    fogEnabled_ = true;
    stringsFollowSeasons_ = false;
    lightningActive_ = false;
    rainContact_ = false;
    stormDarkness_ = 0.0f;
    stage_ = StoryStage::kSpring;
    PushSpring();
}

void SowlarSystem_::ResetCycle() {
    EnsureObject("Water", "World/Water");
    EnsureObject("Spring_Opening_Poem", "Hud/Spring_Opening_Poem");
    storyCounter_ = 0;
    stage_ = StoryStage::kSpring;
    storyStarted_ = true;
    endOfGame_ = false;
    waterAlpha_ = kSeasonTuning.springWaterAlpha;
    // A new story opens in spring's clear light, whatever the last one ended in: no storm
    // darkening the sky (the new world's rain storm waits until the summer to touch it), no
    // lightning, no ending under way, and the shown colours already spring's.
    stormDarkness_ = 0.0f;
    lightningActive_ = false;
    lightningTime_ = 0.0f;
    rainContact_ = false;
    endingTime_ = 0.0f;
    whiteSquareSpawned_ = false;
    currentAmbient_ = GetSettings(SD::Season::kSpring).ambient;
    currentFog_ = GetSettings(SD::Season::kSpring).fog;
    // Spring with every transition at its start; the story's music opens a season ahead.
    SD::WorldSeason::Get().Reset();
    SD::WorldSeason::Get().SetSoundSeason(SD::SoundSeason::kSummer);
    PushSpring();
    // The strings follow the seasons' levels again, whatever an ending left them at. Told once:
    // the menu holds its spring by calling this every frame, and the sound engine started an
    // event for each call, one a frame for as long as the menu waited.
    if (!stringsFollowSeasons_) {
        Post("Strings_Follow_Seasons");
        stringsFollowSeasons_ = true;
    }
    // The world opens at the end of a winter: it snows until the ice melts.
    LetSnow(true);
    // Each weight restarts from 0 to 1 over its current duration. The spring stage shows 1 minus
    // weights_[0], so at a weight of 0.25 spring is set to 0.75.
    for (SD::InterpolatorF& weight : weights_) weight.Start(0.0f, 1.0f, weight.GetDuration());
}

void SowlarSystem_::SetSeasonWeight(SD::Season season, float weight) {
    // Spring's value is inverted: a weight of 0.25 sets spring to 0.75, while other seasons take
    // the weight as it is.
    SD::WorldSeason::Get().Set(season, season == SD::Season::kSpring ? 1.0f - weight : weight);
}

bool SowlarSystem_::StoryHoldsSeason() const {
    // True once the story has started and its stage is spring, summer, or late summer or later.
    // While it holds, season volumes change only the sound season.
    return storyStarted_ && (stage_ == StoryStage::kSpring || stage_ == StoryStage::kSummer ||
                             StageNumber(stage_) >= StageNumber(StoryStage::kLateSummer));
}

void SowlarSystem_::SetVolumeSeason(SD::Season season, float blend) {
    SD::WorldSeason::Get().SetSoundSeason(SD::SoundOf(season));
    if (StoryHoldsSeason()) return;
    // A summer volume sets summer's value to the player's blend; any other season is entered
    // outright.
    if (season == SD::Season::kSummer)
        SD::WorldSeason::Get().Set(season, blend);
    else
        SD::WorldSeason::Get().Enter(season);
}

SD::Season SowlarSystem_::GetSeasonAtPlayer() const {
    SD::GameObject* player = FindPlayer();
    // Without a player, this falls back to the world season.
    if (!player) return SD::WorldSeason::Get().GetSeason();
    const float x = player->GetTransform().GetLocalPos().x;
    const float springEnd = GetSettings(SD::Season::kSpring).boundaryX;
    const float summerStart = GetSettings(SD::Season::kSummer).boundaryX;
    if (x < springEnd) return SD::Season::kSpring;
    if (x > summerStart) return SD::Season::kSummer;
    // Between the boundaries (both at the same X gives 0/0, which is not below a half).
    const float ratio = (x - springEnd) / (summerStart - springEnd);
    // With springEnd 1000 and summerStart 3000, x 1800 gives 0.4 (spring) and x 2200 gives 0.6
    // (summer). Fall and winter are never returned here.
    return ratio < 0.5f ? SD::Season::kSpring : SD::Season::kSummer;
}

void SowlarSystem_::StartLightning() {
    lightningActive_ = true;
    const StormTuning& storm = kStormTuning;
    // A strike lasts strikeMinSeconds plus fmod(Rand, strikeExtraSeconds), and its centre is drawn
    // anywhere in the strike box. Update counts lightningTime_ down and places each flash around
    // this centre.
    lightningTime_ = storm.strikeMinSeconds + std::fmod(SD::Rand(), storm.strikeExtraSeconds);
    const float x = Draw(storm.strikeLow.x, storm.strikeHigh.x);
    const float y = Draw(storm.strikeLow.y, storm.strikeHigh.y);
    const float z = Draw(storm.strikeLow.z, storm.strikeHigh.z);
    lightningCentre_ = SD::Vec3(x, y, z);
}

void SowlarSystem_::ActivateGroup(const char* group, bool flag) {
    for (SD::Component* member : SD::Group::FindGroup(SD::SharedString(group))) {
        SD::GameObject* owner = member->GetOwner();
        if (!owner) continue;
        // A member with a proximity spawn is only armed; its group is not activated and nothing
        // below is done for it.
        if (auto* proximity = static_cast<HackProximitySpawn*>(owner->GetComponent(SD::kHackProximitySpawnID))) {
            proximity->Arm();
            continue;
        }
        SD::Group::AsGroup(member)->SetActive(true);
        // Spawn logic is restarted only if it had already started.
        if (auto* spawn = static_cast<SpawnLogic*>(owner->GetComponent(SD::CID_SpawnLogic));
            spawn && spawn->HasStarted())
            spawn->Restart();
        if (auto* spawner = static_cast<Spawner*>(owner->GetComponent(SD::CID_Spawner))) {
            spawner->SetFollowPath(flag);
            // The flag sets whether the spawner follows its path; EnterNextStage passes true only
            // for the fall.
            spawner->SetSpawn_state(true);
        }
        if (auto* phantom = static_cast<SD::Phantom*>(owner->GetComponent(SD::CID_Phantom));
            phantom && !phantom->IsPlaying())
            phantom->Play();
        auto* music = static_cast<QuorvPhantom*>(owner->GetComponent(SD::CID_QuorvPhantom));
        // The music emitter's sound is played only if it has not played yet, so a group brought in
        // again does not play it a second time.
        if (music && !music->SoundPlayed()) music->PlaySound();
    }
}

void SowlarSystem_::DeactivateGroup(const char* group) {
    SD::Factory_* factory = SD::Factory_::GetInstance();
    for (SD::Component* member : SD::Group::FindGroup(SD::SharedString(group))) {
        // A gathering sent away goes dark again: its glow tells the player which one is still to
        // be flown through.
        SD::Group::AsGroup(member)->SetActive(false);
        SD::GameObject* owner = member->GetOwner();
        auto* spawner = owner ? static_cast<Spawner*>(owner->GetComponent(SD::CID_Spawner)) : nullptr;
        // Members without a spawner are only made inactive.
        if (!spawner) continue;
        spawner->SetSpawn_state(false);
        if (auto* phantom = static_cast<SD::Phantom*>(owner->GetComponent(SD::CID_Phantom))) phantom->Stop();
        for (const SD::GameObjectHandle& spawned : spawner->GetSpawnedObjects()) {
            // Spawned objects whose handles no longer resolve are skipped, and the list is cleared
            // afterwards either way.
            if (SD::GameObject* object = spawned.get(); object && factory) factory->DestroyGameObject(object);
        }
        spawner->ClearSpawnedObjects();
    }
}

void SowlarSystem_::AdvanceMoon() {
    SD::GameObject* object = Find("MoonLogic");
    // Does nothing without an object named MoonLogic that carries the moon component.
    if (auto* moon = object ? static_cast<MoonLogic*>(object->GetComponent(SD::kMoonLogicID)) : nullptr) moon->Step();
}

// The share of light a storm leaves: a darkness of 0.5 keeps 1 - 0.5 * 0.6 = 0.7.
float SowlarSystem_::StormLightKept() const { return 1.0f - stormDarkness_ * (1.0f - kStormTuning.darkestAmbient); }

void SowlarSystem_::StopRain(bool stop) {
    SD::GameObject* storm = Find("RainStorm");
    // Enable clears the storm's darkness and stops its rain whichever way it is called.
    if (auto* rain = storm ? static_cast<RainLogic*>(storm->GetComponent(SD::kRainLogicID)) : nullptr)
        rain->Enable(!stop);
}

void SowlarSystem_::LetSnow(bool falling) {
    for (const char* name : {"Snow_0", "Snow_1"})
        if (Aperture::Photon::ParticleSystem* snow = Effect(Find(name), SD::CID_Snow)) snow->SetActiveFlag(falling);
}

void SowlarSystem_::Update(float dt) {
    // Frames with a near-zero step, or with no player, change nothing, not even the shown colours.
    if ((dt > -0.0001f && dt < 0.0001f) || !FindPlayer()) return;
    auto* vehicle = SD::ComponentOf<PlayerLogic>(FindPlayer(), SD::CID_Player);
    // The player's rain contact is taken once a frame, and the summer stage reads it to choose the
    // water's opacity.
    rainContact_ = vehicle && vehicle->TakeRainContact();
    const SeasonSettings* s = settings_;
    Aperture::Graphics_* renderer = Renderer();
    const SD::WorldSeason& season = SD::WorldSeason::Get();
    // w holds the three transitions in the order Blend expects.
    const float w[SD::kSeasonTransitionCount] = {season.GetTransition(SD::SeasonTransition::kSpringToSummer),
                                                 season.GetTransition(SD::SeasonTransition::kSummerToFall),
                                                 season.GetTransition(SD::SeasonTransition::kFallToWinter)};
    SD::Vec4 ambient, fog;
    for (int c = 0; c < 4; ++c) {
        C(ambient, c) = Blend(C(s[0].ambient, c), C(s[1].ambient, c), C(s[2].ambient, c), C(s[3].ambient, c), w);
        C(fog, c) = Blend(C(s[0].fog, c), C(s[1].fog, c), C(s[2].fog, c), C(s[3].fog, c), w);
    }
    const float fogNear = Blend(s[0].fogNear, s[1].fogNear, s[2].fogNear, s[3].fogNear, w);
    const float fogFar = Blend(s[0].fogFar, s[1].fogFar, s[2].fogFar, s[3].fogFar, w);

    if (DevKey(SD::key_N, false)) StartLightning();

    const StormTuning& storm = kStormTuning;
    const float d = stormDarkness_;
    // The storm darkens the colours; their alpha stays.
    SD::Vec4 targetAmbient = ambient, targetFog = fog;
    for (int c = 0; c < 3; ++c) {
        // Each channel is scaled by 1 - d + darkest * d. At full darkness an ambient channel of
        // 0.8 becomes 0.32, and a fog channel of 0.8 becomes 0.5.
        C(targetAmbient, c) = C(ambient, c) * (1.0f - d) + C(ambient, c) * storm.darkestAmbient * d;
        C(targetFog, c) = C(fog, c) * (1.0f - d) + C(fog, c) * storm.darkestFog * d;
    }

    lightningTime_ -= dt;
    SD::Factory_* factory = SD::Factory_::GetInstance();
    // Once the strike time runs out, the flash object is removed; this check also runs on every
    // later frame.
    if (lightningTime_ < 0.0f) {
        lightningActive_ = false;
        if (SD::GameObject* flash = Find("Lightning"); flash && factory) factory->DestroyGameObject(flash);
    }
    // While a strike lasts, about one frame in flashOneIn snaps the shown colours to the flash
    // colours. The same frame moves the flash object, made on first need, to a random point near
    // the strike centre.
    if (lightningActive_ && platform::crt_rand() % storm.flashOneIn == 0) {
        currentAmbient_ = storm.flashAmbient;
        currentFog_ = storm.flashFog;
        SD::GameObject* flash = Find("Lightning");
        if (!flash && factory) {
            flash = factory->CreateObject("ObjectTemplates/Lightning", nullptr);
            if (flash) {
                flash->Initialize(false);
                flash->NameObject("Lightning");
            }
        }
        if (flash) {
            const SD::Vec3& spread = storm.flashSpread;
            const float x = Draw(-spread.x, spread.x);
            const float y = Draw(-spread.y, spread.y);
            const float z = Draw(-spread.z, spread.z);
            flash->GetTransform().SetPos(lightningCentre_ + SD::Vec3(x, y, z));
        }
    }

    // The shown colours move colourFollow of the way to the target each frame, so a flash fades
    // over the following frames. The pace is per frame, not per second: after 10 frames about 35%
    // of the gap remains.
    currentAmbient_ = currentAmbient_ * (1.0f - storm.colourFollow) + targetAmbient * storm.colourFollow;
    currentFog_ = currentFog_ * (1.0f - storm.colourFollow) + targetFog * storm.colourFollow;
    if (renderer) {
        Aperture::SeasonLook& look = renderer->GetSeasonLook();
        look.SetAmbientColor(Rgb(currentAmbient_));
        look.SetFogColor(Rgb(currentFog_));
        // With fog off, the far constants push the fog away instead of using the blended
        // distances.
        look.SetFogNear(fogEnabled_ ? fogNear : kFarFogNear);
        look.SetFogFar(fogEnabled_ ? fogFar : kFarFogFar);
    }

    // Dev key B raises the story counter by one per press.
    if (DevKey(SD::key_B, true)) ++storyCounter_;
    RunStage(dt);

    // The water's opacity is applied after RunStage, so it reflects this frame's stage.
    if (SD::GameObject* water = Find("Water")) looks::SetGeometryAlpha(water, waterAlpha_);
}

void SowlarSystem_::RunStage(float dt) {
    switch (stage_) {
        case StoryStage::kSpring: {
            // Spring shows the inverse of weights_[0] and keeps the water clear.
            SetSeasonWeight(SD::Season::kSpring, weights_[0].GetValue());
            waterAlpha_ = kSeasonTuning.springWaterAlpha;
            // The dust around the player comes alive with the world.
            Aperture::Photon::ParticleSystem* dust = Effect(FindPlayer(), SD::CID_DustSystem);
            if (dust && !dust->IsActive()) {
                dust->SetActiveFlag(true);
                dust->Start();
            }
            break;
        }
        case StoryStage::kSummer:
            // In summer the water takes rainWaterAlpha while the player has rain contact, and
            // summerWaterAlpha otherwise.
            waterAlpha_ = rainContact_ ? kSeasonTuning.rainWaterAlpha : kSeasonTuning.summerWaterAlpha;
            SetSeasonWeight(SD::Season::kSummer, weights_[0].GetValue());
            break;
        case StoryStage::kLateSummer:
        // The later summer stages keep following weights_[0] and leave the water's opacity as it
        // was last set.
        case StoryStage::kSummerStorms:
            SetSeasonWeight(SD::Season::kSummer, weights_[0].GetValue());
            break;
        case StoryStage::kFall:
            SetSeasonWeight(SD::Season::kFall, weights_[1].GetValue());
            break;
        case StoryStage::kWinter: {
            // The escort's fireflies rise one by one into the winter sky.
            if (Firefly_Manager* fireflies = Firefly_Manager::Existing()) {
                SD::GameObject* object = fireflies->PickRandomEscortFirefly();
                if (auto* firefly = object ? static_cast<Firefly*>(object->GetComponent(SD::CID_Firefly)) : nullptr)
                    firefly->DoAction(Firefly::ActionMode::kIdle, SD::SharedString("GoUp"));
            }
            endingTime_ += dt;
            // For the first winterDelaySeconds (3 s), only the fireflies rise.
            if (endingTime_ <= kSeasonTuning.winterDelaySeconds) break;
            // This runs once: the sound season steps on, the 13 s winter blend starts, and the
            // success square is made and its fade begun.
            if (!whiteSquareSpawned_) {
                whiteSquareSpawned_ = true;
                SD::WorldSeason::Get().StepSoundSeason();
                Start(weights_[2], kSeasonTuning.winter);
                SD::Factory_* factory = SD::Factory_::GetInstance();
                SD::GameObject* square =
                    factory ? factory->CreateObject("ObjectTemplates/WhiteSquareOfSuccessTrigger", nullptr) : nullptr;
                if (square) {
                    square->NameObject("WhiteSquareOfSuccess");
                    square->Initialize(false);
                    if (auto* fade = static_cast<HudFade*>(square->GetComponent(SD::CID_HudFade))) fade->Begin();
                }
            }
            SetSeasonWeight(SD::Season::kWinter, weights_[2].GetValue());
            // Winter returns before the advance check, so no stage follows it here.
            return;
        }
        default:
            break;
    }
    // A counter raised past the next stage's value still moves the story on, one stage a frame.
    if (stage_ != kFinalStoryStage && storyCounter_ >= StageNumber(NextStage(stage_))) EnterNextStage();
}

bool IsGathering(SD::GameObject* object) {
    const auto* trigger = object ? static_cast<const Trigger*>(object->GetComponent(SD::CID_Trigger)) : nullptr;
    // A gathering is an object whose trigger names kCollectGathering and that also has a spawner.
    return trigger && trigger->NamesAction(kCollectGathering) && object->GetComponent(SD::CID_Spawner);
}

SD::GameObject* SowlarSystem_::NextGathering() const {
    // The final stage has no gathering. Otherwise the result is the first member of the stage's
    // group, in the group's order, that is a gathering, still spawning and not inactive.
    if (stage_ == kFinalStoryStage) return nullptr;
    for (SD::Component* member : SD::Group::FindGroup(SD::SharedString(GatheringGroup(stage_)))) {
        SD::GameObject* owner = member->GetOwner();
        if (!IsGathering(owner)) continue;
        const auto* spawner = static_cast<const Spawner*>(owner->GetComponent(SD::CID_Spawner));
        if (spawner->GetSpawn_state() && !GroupInactive(owner)) return owner;
    }
    return nullptr;
}

void SowlarSystem_::BringInStageGroup() {
    // Spring and winter bring no group in.
    if (stage_ == StoryStage::kSpring || stage_ == StoryStage::kWinter) return;
    ActivateGroup(GatheringGroup(stage_).c_str(), stage_ == StoryStage::kFall);
}

void SowlarSystem_::EnterNextStage() {
    AudioLogic_& audio = AudioLogic_::GetInstance();
    // stage_ is set only at the end, so GatheringGroup(stage_) below still names the stage being
    // left.
    const StoryStage entered = NextStage(stage_);
    // Each stage brings its group in (the ending has none; the fall's comes with its flag) and
    // sends the one before away; the moon turns on every step.
    if (entered != StoryStage::kWinter) ActivateGroup(GatheringGroup(entered).c_str(), entered == StoryStage::kFall);
    if (stage_ != StoryStage::kSpring) DeactivateGroup(GatheringGroup(stage_).c_str());
    AdvanceMoon();
    audio.PostMusicEvent(kStoryEvent);
    switch (entered) {
        case StoryStage::kSummer:
            // Each summer stage starts weights_[0] on its own blend: 0 to 0.333, then 0.3 to
            // 0.667, then 0.667 to 1, each over 2.5 s.
            Start(weights_[0], kSeasonTuning.summerFirst);
            SD::WorldSeason::Get().StepSoundSeason();
            audio.SetSeasonTarget(1.0f);
            Post("Play_Ice_Melt");
            Post("Play_Water");
            Post("Play_Summer_Ambient");
            // The snow that ResetCycle started stops with summer, and the rain storm is held off
            // until the storms stage.
            LetSnow(false);
            StopRain(true);
            break;
        case StoryStage::kLateSummer:
            audio.SetSeasonTarget(2.0f);
            SD::WorldSeason::Get().StepSoundSeason();
            Start(weights_[0], kSeasonTuning.summerSecond);
            Post("Play_Fall_Ambient");
            break;
        case StoryStage::kSummerStorms:
            // The storms stage lets the rain storm run again and sets the rain sound's target to 0
            // until the storm's particles raise it.
            StopRain(false);
            Start(weights_[0], kSeasonTuning.summerLast);
            audio.SetRainTarget(0.0f);
            break;
        case StoryStage::kFall:
            if (Aperture::Graphics_* renderer = Renderer())
                renderer->GetGrassField().StartGrowth(kSeasonTuning.grassGrowthSeconds);
            Post("Play_Grass_Growing");
            Start(weights_[1], kSeasonTuning.fall);
            break;
        case StoryStage::kWinter:
            Post("Play_Winter_Ambient");
            // The strings leave the seasons' levels and swell to full through the turn of the year.
            Post("Play_Ending_Strings");
            stringsFollowSeasons_ = false;
            LetSnow(true);
            // Reset here so RunStage's winter delay counts from entering winter.
            endingTime_ = 0.0f;
            whiteSquareSpawned_ = false;
            break;
        default:
            break;
    }
    stage_ = entered;
}

Wind* SowlarSystem_::SpawnWindSphere(const SD::Vec3& position, const SD::Vec3& direction, float radius) {
    // The gust and the breeze both spawn through here; a failed spawn returns null, and they pass
    // it on.
    return SpawnGust(position, direction, radius);
}

Wind* SowlarSystem_::SpawnGustSphere(const SD::Vec3& position, const SD::Vec3& direction) {
    Wind* wind = SpawnWindSphere(position, direction, 500.0f);
    if (!wind) return nullptr;
    // A gust has radius 500 and lasts 3.3 s, with its strength shaped by this curve; a breeze has
    // radius 200 and power 200 and lasts 3 s.
    wind->SetStrengthCurve3(0.0f, 900.0f, 0.3f, 0.0f, 3.0f);
    wind->SetDuration(3.3f);
    return wind;
}

Wind* SowlarSystem_::SpawnBreezeSphere(const SD::Vec3& position, const SD::Vec3& direction) {
    Wind* wind = SpawnWindSphere(position, direction, 200.0f);
    if (!wind) return nullptr;
    wind->SetPower(200.0f);
    wind->SetDuration(3.0f);
    return wind;
}

}  // namespace QV
