// The whole story played from the main menu to the credits and back, with keys alone and the
// developer keys off: the intro's slides, then the vehicle flown to each of the nine gatherings
// of fireflies in turn, each collection moving the season cycle one stage on, through the
// storms of the late summer, into the winter's white ending, the final poem and the credits; then
// Play again, a second game that must start as the first did.
// Each frame is watched as a player would see it: snow, the storm darkening the light, rain,
// lightning, the moon and the stars moving, the sun's shadow cascades in the frame; the sound zone
// on the way and its reverb; the sights beside the way, which the vehicle visits while the storm is
// awaited, acting as it meets them. The story is played once for the suite and each behaviour is a
// check of its own on that record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "GameDriving.h"
#include "GameScript.h"
#include "core/MessageIds.h"
#include "core/MessageSystem.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "game/cameras/VernholmCameraLogic.h"
#include "game/components/SowlarSystem.h"
#include "game/components/WindLogic.h"
#include "game/systems/GameSoundLogic.h"
#include "game/world/ObjectLooks.h"
#include "game/world/SoundZones.h"
#include "graphics/Graphics.h"
#include "graphics/components/Sprite.h"
#include "graphics/photon/ParticleSystem.h"
#include "graphics/photon/RainSystem.h"
#include "physics/Body.h"
#include "physics/Collider.h"
#include "platform/gfx/Device.h"
#include "platform/os/Clock.h"
#include "runtime/InputCodes.h"
#include "sound/engine/base/SxAudioThread.h"
#include "sound/engine/base/SxIDFromString.h"
#include "sound/engine/lower/CSxLEngine.h"
#include "tests/game/SowlarSystemProbe.h"
#include "tests/game/WindProbe.h"
#include "tests/graphics/GraphicsProbes.h"

namespace {

using qvtest::Exists;
using Script = qvtest::GameScript;

SD::GameObject* Find(const char* name) { return SD::Factory_::GetGameObjectByName(name); }

int Stage() { return QV::StageNumber(qvtest::SowlarSystemProbe::Stage(QV::SowlarSystem_::GetInstance())); }

template <class T>
T* ComponentOf(const char* object, SD::ComponentID id) {
    SD::GameObject* found = Find(object);
    return found ? static_cast<T*>(found->GetComponent(id)) : nullptr;
}

bool Snowing() {
    auto* snow = ComponentOf<Aperture::Photon::ParticleSystem>("Snow_0", SD::CID_Snow);
    return snow && snow->IsActive();
}

// Rain falls: the storm's streaks are switched on and some are visible.
bool Raining() {
    auto* rain = ComponentOf<Aperture::Photon::RainSystem>("RainStorm", SD::CID_RainSystem);
    if (!rain || !rain->IsRaining() || !rain->IsActive()) return false;
    for (uint32_t i = 0; i < rain->GetParticleCount(); ++i)
        if (gfxtest::QuadParticleSystemProbe::GetAppearance(*rain, i).color.w > 0.0f) return true;
    return false;
}

// The cascades the last frame drew, by their squares of the shadow atlas: each sets its
// orthographic near plane, then the viewport of its square (the square's left edge names it).
std::set<uint32_t> CascadesDrawn() {
    std::set<uint32_t> squares;
    Aperture::Graphics_* graphics = Aperture::Graphics_::Peek();
    if (!graphics) return squares;
    bool cascade = false;
    for (const platform::gfx::Command& c : graphics->GetDeviceLayer().GetDevice()->LastFrame()) {
        if (c.op == platform::gfx::Op::kSetParameter && c.name == "ortho_near") cascade = true;
        if (c.op == platform::gfx::Op::kSetViewport && cascade) {
            squares.insert(c.a[0]);
            cascade = false;
        }
    }
    return squares;
}

// The screen sprites shown with a texture of that name.
bool Showing(const char* texture) {
    Aperture::Graphics_* graphics = Aperture::Graphics_::Peek();
    if (!graphics) return false;
    for (Aperture::UISprite* sprite : graphics->GetSceneLists().UISprites())
        if (sprite->GetTexture() == texture && sprite->GetOpacity() > 0.5f) return true;
    return false;
}

// The most opaque screen sprite showing a texture of that name; 0 when none is drawn.
float OpacityOf(const char* texture) {
    float opacity = 0.0f;
    Aperture::Graphics_* graphics = Aperture::Graphics_::Peek();
    if (!graphics) return opacity;
    for (Aperture::UISprite* sprite : graphics->GetSceneLists().UISprites())
        if (sprite->GetOwner() && sprite->GetTexture() == texture) opacity = std::max(opacity, sprite->GetOpacity());
    return opacity;
}

// The rising stones standing out of the ground, drawn at a size.
int StonesStanding() {
    int standing = 0;
    for (const char* name : {"RisingStone", "RisingStone_2", "RisingStone_3"})
        if (SD::GameObject* stone = Find(name); stone && stone->GetTransform().GetScaleY() > 0.0f) ++standing;
    return standing;
}

// The textures of the screen sprites the frame draws: those not wholly faded out.
std::set<std::string> SpritesDrawn() {
    std::set<std::string> drawn;
    Aperture::Graphics_* graphics = Aperture::Graphics_::Peek();
    if (!graphics) return drawn;
    for (Aperture::UISprite* sprite : graphics->GetSceneLists().UISprites())
        if (sprite->GetOwner() && sprite->GetOpacity() > 0.0f) drawn.insert(sprite->GetTexture());
    return drawn;
}

// The texture of the intro's slide in front (the slides stand before the HUD, the first
// nearest); empty when none is left.
std::string FrontSlide() {
    Aperture::Graphics_* graphics = Aperture::Graphics_::Peek();
    if (!graphics) return "";
    std::string front;
    float nearest = 0.5f;
    for (Aperture::UISprite* sprite : graphics->GetSceneLists().UISprites()) {
        const float z = sprite->GetOwner() ? sprite->GetOwner()->GetTransform().GetPos().z : 0.0f;
        if (z > nearest && sprite->GetOpacity() > 0.0f) {
            nearest = z;
            front = sprite->GetTexture();
        }
    }
    return front;
}

SD::Vec3 WorldPosition(const char* name) {
    SD::GameObject* object = Find(name);
    return object ? object->GetTransform().GetPos() : SD::Vec3();
}

SD::Vec3 FirstStar() {
    auto* stars = ComponentOf<Aperture::Photon::ParticleSystem>("TwinklingStars", SD::CID_TwinklingStars);
    return stars ? gfxtest::ParticleSystemProbe::GetParticle(*stars, 0).position : SD::Vec3();
}

// The vehicle is in one of the world's sound zones, where the game's sound sends to their reverb.
bool VehicleInZone() {
    SD::GameObject* player = Find("Player");
    auto* collider =
        player ? static_cast<Gedankenexperiment::Collider*>(player->GetComponent(SD::CID_Collider)) : nullptr;
    return collider && QV::InSoundZone(player->GetTransform().GetLocalPos(), collider->GetRadius());
}

// The sound engine has made the zones' reverb, which a sound sent to it makes.
bool ZoneReverbMade() {
    platform::Lock lock(SX::g_csMain);
    return SX::CSxLEngine::FindEnvNode(SX::SoundEngine::GetIDFromString(QV::GameSoundLogic::kZoneEnvironment)) !=
           nullptr;
}

// The winds that reach the vehicle, by the names of the objects that blow them: each wind message
// sent to the vehicle is heard here beside its own handler.
class WindsOnTheVehicle {
public:
    WindsOnTheVehicle() = default;
    WindsOnTheVehicle(const WindsOnTheVehicle&) = delete;
    WindsOnTheVehicle& operator=(const WindsOnTheVehicle&) = delete;
    ~WindsOnTheVehicle() { Stop(); }

    // Listens to the running world's vehicle, once it is there.
    void Follow() {
        SD::GameObject* vehicle = Find("Player");
        if (!vehicle || (listening_ && vehicle->GetHandle() == vehicle_)) return;
        Stop();
        vehicle_ = vehicle->GetHandle();
        SD::Message_System::GetInstance()->RegisterObjectHandler(SD::MessageIds::WindMessage, vehicle_, this,
                                                                 &WindsOnTheVehicle::OnWind);
        listening_ = true;
    }
    // The winds heard since the last call.
    std::set<std::string> Take() { return std::exchange(felt_, {}); }

private:
    void Stop() {
        if (listening_) SD::Message_System::GetInstance()->RemoveHandlersOf28(vehicle_, this);
        listening_ = false;
    }
    void OnWind(SD::IMessage* message) {
        const auto* wind = static_cast<const QV::WindMessage*>(message);
        const auto* blowing = dynamic_cast<const SD::Component*>(wind->GetWind());
        if (wind->GetTarget() == vehicle_ && blowing && blowing->GetOwner())
            felt_.insert(blowing->GetOwner()->GetName());
    }

    bool listening_ = false;
    SD::GameObjectHandle vehicle_;
    std::set<std::string> felt_;
};

// The sights beside the way that act this frame, by their names: an updraught or a wind volume
// whose wind reached the vehicle (among `winds`), the gate blowing its gust, the crystal's mist
// bursting, the crystal flashing as it chimes, the lookout holding the camera, the floating bulb
// pushed by a wind.
std::set<std::string> SightsActing(const std::set<std::string>& winds) {
    std::set<std::string> acting;
    for (const char* wind : {"WindTube", "WindVolume"})
        if (winds.count(wind)) acting.insert(wind);
    if (auto* gate = ComponentOf<QV::WindTrigger>("WindGate", SD::CID_WindTrigger);
        gate && qvtest::WindTriggerProbe::IsGusting(*gate))
        acting.insert("WindGate");
    if (auto* mist = ComponentOf<Aperture::Photon::ParticleSystem>("CrystalMist", SD::CID_CrystalMist);
        mist && mist->IsActive())
        acting.insert("CrystalMist");
    // A crystal rests at a glow of 1 and flashes towards 65 as it chimes.
    if (SD::Vec4 glow; QV::looks::GeometryColor(Find("Crystal"), &glow) && glow.x > 2.0f) acting.insert("Crystal");
    if (auto* camera = ComponentOf<QV::VernholmCameraLogic>("PlayerCam", SD::CID_VernholmCameraLogic);
        camera && Find("Lookout") && camera->GetTarget() == Find("Lookout"))
        acting.insert("Lookout");
    if (auto* bulb = ComponentOf<Gedankenexperiment::Body>("Bulb", SD::CID_Body);
        bulb && bulb->GetVelocity().Length() > 0.1f)
        acting.insert("Bulb");
    return acting;
}

// The sights the pilot flies to in turn while the storm is awaited, each aimed at this far above
// where it stands until it acts; the crystal and the floating bulb act on the way, near the
// others. A sight is flown to only when it stands beside the way, within kBesideTheWay of a
// gathering.
struct Sight {
    const char* name;
    float above;
};
const Sight kSightsFlownTo[] = {
    {"WindTube", 20.0f}, {"CrystalMist", 0.0f}, {"WindVolume", 5.0f}, {"WindGate", 0.0f}, {"Lookout", 0.0f}};
const char* const kSightsMetOnTheWay[] = {"Crystal", "Bulb"};
constexpr float kBesideTheWay = 300.0f;

// How far a place lies from the way: from the nearest of the gatherings.
float FromTheWay(const SD::Vec3& place, const std::vector<SD::Vec3>& gatherings) {
    float nearest = std::numeric_limits<float>::infinity();
    for (const SD::Vec3& gathering : gatherings) nearest = std::min(nearest, (place - gathering).Length());
    return nearest;
}

// A pilot at the controls: full throttle always, turning and climbing or diving towards a
// point the way a player holds the keys, a few degrees either side counting as straight on.
struct Pilot {
    std::set<uint32_t>* keys;
    bool comingRound = false;  // flying on from a point missed, to turn back at it from afar

    void Towards(const SD::Vec3& goal) const {
        keys->clear();
        SD::GameObject* player = Find("Player");
        if (!player) return;
        keys->insert(SD::key_SPACE);
        qvtest::TurnToward(player->GetTransform(), goal, *keys);
        const SD::Vec3 facing = player->GetTransform().GetDir();
        const SD::Vec3 to = goal - player->GetTransform().GetLocalPos();
        const float want = to.y / std::max(to.Length(), 1e-3f);
        const float have = facing.y / std::max(facing.Length(), 1e-3f);
        // Flown like an aircraft: the stick pulled back (S) raises the nose.
        if (want > have + 0.05f) keys->insert(SD::key_S);
        if (want < have - 0.05f) keys->insert(SD::key_W);
    }
    // Through a point: towards it, but one passed too near to turn onto (the vehicle would circle
    // it for good) is flown on from straight, to come round at it again from far enough away to
    // line up, as a player does.
    void Through(const SD::Vec3& goal) {
        SD::GameObject* player = Find("Player");
        if (!player) return;
        constexpr float kTooNearToTurnOnto = 60.0f, kFarEnoughToLineUp = 160.0f;
        const SD::Vec3 at = player->GetTransform().GetLocalPos();
        SD::Vec3 to = goal - at, facing = player->GetTransform().GetDir();
        to.y = facing.y = 0.0f;
        const float away = to.Length();
        const bool aimed = to.Dot(facing) > 0.7f * away * facing.Length();
        if (away < kTooNearToTurnOnto && !aimed) comingRound = true;
        if (away > kFarEnoughToLineUp) comingRound = false;
        if (!comingRound) return Towards(goal);
        const SD::Vec3 ahead = at + facing * (100.0f / std::max(facing.Length(), 1e-3f));
        Towards(SD::Vec3(ahead.x, goal.y, ahead.z));
    }
    // Round a centre at a radius, aiming a little ahead along the circle.
    void Circle(const SD::Vec3& centre, float radius) const {
        SD::GameObject* player = Find("Player");
        if (!player) return;
        const SD::Vec3 at = player->GetTransform().GetLocalPos();
        const float angle = std::atan2(at.z - centre.z, at.x - centre.x) + 0.8f;
        Towards(centre + SD::Vec3(std::cos(angle) * radius, 0.0f, std::sin(angle) * radius));
    }
};

// What one frame showed, read at its end before the script's step of that frame is asked.
struct Seen {
    size_t step = 0;  // the script's step asked at the end of the frame
    int stage = 0;
    bool snowing = false, raining = false, lightning = false, sunAndMoon = false, vehicleThere = false;
    std::set<uint32_t> cascades;        // by their squares in the shadow atlas
    float ambient = -1.0f;              // the renderer's ambient light (red; every season's is white here)
    SD::Vec3 ambientColour, fogColour;  // the renderer's light and fog as the frame is lit
    int stonesStanding = 0;
    float poem = 0.0f, creditsPage = 0.0f;  // the opacity of the final poem's and the credits' pages
    float whitePage = 0.0f;                 // and of the ending's white page
    bool sceneHidden = false;               // a page over the whole frame hid the 3D world
    std::string frontSlide;                 // the intro's slide in front while the world is loaded
    std::set<std::string> sprites;          // the screen sprites drawn, by their textures
    bool credits = false;                   // the credits page is there
    double seconds = 0.0;                   // game time
    SD::Vec3 moon, star, vehicle;
    bool inZone = false, reverbMade = false;  // the vehicle in a sound zone, the zones' reverb made
    std::set<std::string> sights;             // the sights beside the way acting
};

Seen SeeFrame(size_t step, const std::set<std::string>& winds) {
    Seen seen;
    seen.step = step;
    seen.stage = Stage();
    seen.snowing = Snowing();
    seen.raining = Raining();
    seen.lightning = Exists("Lightning");
    seen.sunAndMoon = Exists("Sun") && Exists("Moon");
    seen.vehicleThere = Exists("Player");
    seen.cascades = CascadesDrawn();
    if (Aperture::Graphics_* graphics = Aperture::Graphics_::Peek()) {
        seen.ambient = graphics->GetSeasonLook().GetAmbientColor().x;
        seen.ambientColour = graphics->GetSeasonLook().GetAmbientColor();
        seen.fogColour = gfxtest::SeasonLookProbe::GetFogColor(graphics->GetSeasonLook());
        seen.sceneHidden = graphics->SpritesHideScene();
    }
    seen.stonesStanding = StonesStanding();
    seen.whitePage = OpacityOf("WhiteSquare");
    seen.poem = OpacityOf("FinalPoem");
    seen.creditsPage = OpacityOf("CreditsPage");
    SD::GameStateManager_* states = SD::GameStateManager_::GetInstance();
    if (states && states->GetCurrentLevel() && states->GetCurrentLevel()->GetName() == "World")
        seen.frontSlide = FrontSlide();
    seen.sprites = SpritesDrawn();
    seen.credits = Exists("Credits");
    seen.seconds = qvtest::GameSeconds();
    seen.moon = WorldPosition("Moon");
    seen.star = FirstStar();
    seen.vehicle = WorldPosition("Player");
    seen.inZone = VehicleInZone();
    seen.reverbMade = ZoneReverbMade();
    seen.sights = SightsActing(winds);
    return seen;
}

// The steps the checks read, by name.
constexpr const char* kIntro = "the intro's slides, then the world";
constexpr const char* kStart = "the story at its start, in snow, under a sun drawing its three cascades";
constexpr const char* kStillSnowing = "it still snows";
constexpr const char* kMelt = "the ice melts as summer comes";
constexpr const char* kStorm =
    "to the sights beside the way, then round and round until a storm breaks, rain falls and lightning strikes";
constexpr const char* kSkyMoved = "the moon and the stars have moved on";
constexpr const char* kWinter = "winter: it snows again";
constexpr const char* kPoem = "the final poem";
constexpr const char* kCredits = "the credits";
constexpr const char* kBackToTheMenu = "back to the menu";
constexpr const char* kIntroAgain = "Play again: the intro, then the world";
constexpr const char* kStartAgain = "the second story at its start";
constexpr int kGatherings = 9;
const char* const kToGathering[kGatherings] = {"to the first gathering", "to the second", "to the third",
                                               "to the fourth",          "to the fifth",  "to the sixth",
                                               "to the seventh",         "to the eighth", "to the last"};

// The whole story played once, from the splash to the quit prompt's yes: the script's course
// and what each frame showed.
struct Story {
    std::vector<std::string> steps;
    std::vector<std::string> reached;
    std::string where;  // the step the script stuck at or was waiting on; empty when it finished
    std::vector<Seen> frames;
    std::map<std::string, SD::Vec3> placed;  // where the level put the sights
    std::vector<SD::Vec3> gatherings;        // and the gatherings
    qvtest::GameRun run;
};

void PlayTheStory(Story& story) {
    qvtest::HeadlessGame game(false);
    Script script;
    // The longest step, a storm awaited, takes some 2000 frames.
    script.limit = 3000;
    Pilot pilot{&script.keys};
    // What this frame shows, seen before its step is asked.
    const auto now = [&story]() -> const Seen& { return story.frames.back(); };
    bool lightningSeen = false;
    WindsOnTheVehicle winds;
    std::set<std::string> met;  // the sights seen acting so far
    const auto placeSights = [&story] {
        for (int i = 0; i < kGatherings; ++i)
            story.gatherings.push_back(WorldPosition(("Gathering_" + std::to_string(i)).c_str()));
        for (const auto& flown : kSightsFlownTo) story.placed[flown.name] = WorldPosition(flown.name);
        for (const char* met : kSightsMetOnTheWay) story.placed[met] = WorldPosition(met);
    };
    // The next sight beside the way that has not acted yet, or none.
    const auto nextSight = [&]() -> const Sight* {
        met.insert(now().sights.begin(), now().sights.end());
        for (const Sight& flown : kSightsFlownTo)
            if (!met.count(flown.name) && FromTheWay(story.placed[flown.name], story.gatherings) <= kBesideTheWay)
                return &flown;
        return nullptr;
    };
    const auto fly = [&pilot](int gathering) {
        const std::string name = "Gathering_" + std::to_string(gathering);
        return [&pilot, name, gathering] {
            pilot.Towards(WorldPosition(name.c_str()));
            return Stage() == gathering + 1;
        };
    };
    script.steps = {
        {"the splash's first logo", [] { return Exists("KVLogo"); }},
        {"a key skips the logos", script.Tap(SD::key_SPACE)},
        {"the controls screen", [] { return Exists("XboxControlLogo") && !Exists("KVLogo"); }},
        {"a key leaves it", script.Tap(SD::key_SPACE)},
        {"menu", Script::In("MainMenu")},
        {"menu cool-down", Script::Wait(90)},
        {"play pressed", script.Tap(SD::key_RETURN)},
        {kIntro, [] { return qvtest::Running() == "World"; }},
        // While the sun stands still the far two cascades take turns: three across two frames.
        {kStart,
         [&] {
             if (story.frames.size() < 2) return false;
             std::set<uint32_t> both = now().cascades;
             both.insert(story.frames.end()[-2].cascades.begin(), story.frames.end()[-2].cascades.end());
             if (both.size() != 3) return false;
             placeSights();
             return true;
         }},
        {kToGathering[0], fly(0)},
        {kToGathering[1], fly(1)},
        {kStillSnowing, [&] { return now().snowing; }},
        {kToGathering[2], fly(2)},
        {kMelt, [&] { return !now().snowing; }},
        {kToGathering[3], fly(3)},
        {kToGathering[4], fly(4)},
        {kToGathering[5], fly(5)},
        {kToGathering[6], fly(6)},
        // The late summer's storms: waiting for one beside the way on, after a visit to each sight
        // there.
        {kStorm,
         [&] {
             if (const auto* next = nextSight())
                 pilot.Through(WorldPosition(next->name) + SD::Vec3(0.0f, next->above, 0.0f));
             else
                 pilot.Circle(WorldPosition("Gathering_7") + SD::Vec3(250.0f, 0.0f, -75.0f), 120.0f);
             lightningSeen = lightningSeen || now().lightning;
             return !nextSight() && lightningSeen && now().raining;
         }},
        {kSkyMoved, [] { return true; }},
        {kToGathering[7], fly(7)},
        {kToGathering[8], fly(8)},
        {kWinter,
         [&] {
             script.keys.clear();
             return now().snowing;
         }},
        {kPoem, [] { return Showing("FinalPoem"); }},
        {kCredits, [] { return Exists("Credits"); }},
        {kBackToTheMenu, Script::In("MainMenu")},
        {"menu cool-down before playing again", Script::Wait(90)},
        {"play pressed again", script.Tap(SD::key_RETURN)},
        {kIntroAgain, [] { return qvtest::Running() == "World"; }},
        {kStartAgain, Script::WaitGameSeconds(1.0)},
        {"back to the menu from the second story", script.Tap(SD::key_TILDA)},
        {"the menu again", Script::In("MainMenu")},
        {"menu cool-down before quitting", Script::Wait(90)},
        {"quit asked", script.Tap(SD::key_ESCAPE)},
        {"quit prompt", [] { return Exists("QuitPrompt"); }},
        {"a frame with the prompt", Script::Wait(2)},
        {"up to yes", script.Tap(SD::key_UP)},
        {"yes chosen", script.Tap(SD::key_RETURN)},
    };

    SD::RunOptions options;
    options.maxFrames = 14000;
    options.afterFrame = [&](unsigned long) {
        winds.Follow();
        story.frames.push_back(SeeFrame(script.next, winds.Take()));
        script.Frame();
    };
    story.run = qvtest::RunWholeGame(options);
    for (const auto& step : script.steps) story.steps.push_back(step.what);
    story.reached = script.reached;
    story.where = script.Where();
}

// The story is played once for the suite (CTest runs it in one process); each check reads it.
class Playthrough : public qvtest::OnePlaySuite<Story, PlayTheStory> {
protected:
    // The step was done; otherwise where the script stuck, what it had reached, the story's
    // stage and where the vehicle was last seen.
    static ::testing::AssertionResult Reached(const std::string& step) {
        const Story& story = Played();
        if (std::find(story.reached.begin(), story.reached.end(), step) != story.reached.end())
            return ::testing::AssertionSuccess();
        SD::Vec3 vehicle;
        for (const Seen& seen : story.frames)
            if (seen.vehicleThere) vehicle = seen.vehicle;
        return ::testing::AssertionFailure()
               << "not reached: " << step << "\nstuck at: " << story.where
               << "\nreached: " << ::testing::PrintToString(story.reached) << "\nstage "
               << (story.frames.empty() ? -1 : story.frames.back().stage) << ", the vehicle at " << vehicle.x << ", "
               << vehicle.y << ", " << vehicle.z;
    }

    static size_t StepIndex(const std::string& step) {
        const Story& story = Played();
        return std::find(story.steps.begin(), story.steps.end(), step) - story.steps.begin();
    }
    // The frames at whose end the step was asked, the last one where it was done.
    static std::vector<Seen> During(const std::string& step) {
        const size_t index = StepIndex(step);
        std::vector<Seen> frames;
        std::copy_if(Played().frames.begin(), Played().frames.end(), std::back_inserter(frames),
                     [index](const Seen& seen) { return seen.step == index; });
        return frames;
    }
};

TEST_F(Playthrough, TheIntroShowsEachGroupOfThreeSlidesInTurnItsTextBeforeItsPictures) {
    ASSERT_TRUE(Reached(kIntro));
    std::vector<std::string> slides;
    for (const Seen& seen : During(kIntro))
        if (!seen.frontSlide.empty() && (slides.empty() || slides.back() != seen.frontSlide))
            slides.push_back(seen.frontSlide);
    EXPECT_EQ(slides, (std::vector<std::string>{"BlackPixel", "clear", "BlackPixel", "narrative1text", "narrative2text",
                                                "narrative3text"}));
}

TEST_F(Playthrough, TheStoryStartsAtItsFirstStageUnderTheSunAndTheMoon) {
    ASSERT_TRUE(Reached(kIntro));
    for (const Seen& seen : During(kStart)) {
        EXPECT_EQ(seen.stage, 0);
        EXPECT_TRUE(seen.sunAndMoon);
    }
}

TEST_F(Playthrough, TheSunDrawsItsThreeShadowCascadesInTheWorld) { EXPECT_TRUE(Reached(kStart)); }

TEST_F(Playthrough, SnowFallsFromTheStartMeltsAsSummerComesAndFallsAgainInWinter) {
    ASSERT_TRUE(Reached(kIntro));
    for (const Seen& seen : During(kStart)) EXPECT_TRUE(seen.snowing) << "at the start";
    for (const char* step : {kStillSnowing, kMelt, kWinter}) ASSERT_TRUE(Reached(step));
}

TEST_F(Playthrough, EachGatheringOfFirefliesMovesTheStoryOneStageOn) {
    for (const char* step : kToGathering) ASSERT_TRUE(Reached(step));
    // From the start to the last gathering the stage never goes back nor skips one.
    const std::vector<Seen>& frames = Played().frames;
    const size_t start = StepIndex(kStart), last = StepIndex(kToGathering[kGatherings - 1]);
    for (size_t i = 1; i < frames.size(); ++i) {
        if (frames[i - 1].step < start || frames[i].step > last) continue;
        EXPECT_TRUE(frames[i].stage == frames[i - 1].stage || frames[i].stage == frames[i - 1].stage + 1)
            << "from stage " << frames[i - 1].stage << " to " << frames[i].stage << " at frame " << i;
    }
}

TEST_F(Playthrough, ALateSummerStormDarkensTheClearSkyWithRainAndLightning) {
    ASSERT_TRUE(Reached(kStorm));
    const std::vector<Seen> frames = During(kStorm);
    float darkest = 2.0f;
    for (const Seen& seen : frames) darkest = std::min(darkest, seen.ambient);
    EXPECT_GT(frames.front().ambient, 0.9f) << "the sky was clear before the storm";
    EXPECT_LT(darkest, 0.5f) << "the storm darkens the light";
}

TEST_F(Playthrough, TheMoonAndTheStarsMoveOnBetweenTheStartAndTheStorm) {
    ASSERT_TRUE(Reached(kSkyMoved));
    const Seen start = During(kStart).back(), later = During(kSkyMoved).back();
    EXPECT_GT((later.moon - start.moon).Length(), 1.0f);
    EXPECT_GT((later.star - start.star).Length(), 0.01f);
}

TEST_F(Playthrough, TheEndingShowsTheFinalPoemThenTheCreditsThenTheMenu) {
    for (const char* step : {kPoem, kCredits, kBackToTheMenu}) ASSERT_TRUE(Reached(step));
}

// Past their first seconds the credits roll over the world with nothing of the flight's HUD
// left on the screen: the page, the world's vignette and, at their end, the screen's fade to the
// menu only.
TEST_F(Playthrough, TheCreditsRollClearOfTheFlightsHud) {
    ASSERT_TRUE(Reached(kBackToTheMenu));
    const std::set<std::string> ending = {"CreditsPage", "Vignette", "BlackPixel"};
    double start = -1.0;
    int rolling = 0;
    for (const Seen& seen : Played().frames) {
        if (!seen.credits) continue;
        if (start < 0.0) start = seen.seconds;
        if (seen.seconds < start + 2.0) continue;
        ++rolling;
        std::set<std::string> more;
        std::set_difference(seen.sprites.begin(), seen.sprites.end(), ending.begin(), ending.end(),
                            std::inserter(more, more.end()));
        ASSERT_TRUE(more.empty()) << seen.seconds - start << " s into the credits the screen also draws "
                                  << ::testing::PrintToString(more);
    }
    EXPECT_GT(rolling, 0) << "the credits never rolled two seconds";
}

// The ending's pages frame by frame: the final poem is read alone, some seconds at full, its page
// over the whole frame with nothing of the 3D world beside it; the credits roll only once it has
// gone, never drawn over it.
TEST_F(Playthrough, TheFinalPoemIsReadAloneOverTheWholeFrameThenTheCreditsRoll) {
    ASSERT_TRUE(Reached(kBackToTheMenu));
    const std::vector<Seen>& frames = Played().frames;
    double poemAtFull = 0.0, poemGoneAt = -1.0, creditsAt = -1.0;
    std::vector<double> worldBesideThePoem, creditsOverThePoem;
    for (size_t i = 1; i < frames.size(); ++i) {
        const Seen& seen = frames[i];
        if (seen.poem >= 0.999f) {
            poemAtFull += seen.seconds - frames[i - 1].seconds;
            if (!seen.sceneHidden) worldBesideThePoem.push_back(seen.seconds);
        }
        if (seen.poem > 0.0f && seen.creditsPage > 0.0f) creditsOverThePoem.push_back(seen.seconds);
        if (frames[i - 1].poem > 0.0f && seen.poem == 0.0f) poemGoneAt = seen.seconds;
        if (seen.creditsPage > 0.0f && creditsAt < 0.0) creditsAt = seen.seconds;
    }
    EXPECT_GE(poemAtFull, 5.0) << "the poem is not shown long enough to be read";
    EXPECT_TRUE(worldBesideThePoem.empty())
        << "the 3D world shows beside the poem at the game seconds " << ::testing::PrintToString(worldBesideThePoem);
    EXPECT_TRUE(creditsOverThePoem.empty())
        << "the credits are drawn over the poem at the game seconds " << ::testing::PrintToString(creditsOverThePoem);
    EXPECT_GT(poemGoneAt, 0.0) << "the poem never went";
    EXPECT_GE(creditsAt, poemGoneAt) << "the credits came before the poem had gone";
}

// The ending's first pages, the white page and the final poem over it, stand alone: from the
// white page's first faint frame to the poem's last nothing of the flight's HUD is drawn with them
// (the level's data bar at the lower left gone before they come), only the world's vignette.
TEST_F(Playthrough, TheEndingsWhitePageAndPoemStandAloneFromTheirFirstFrame) {
    ASSERT_TRUE(Reached(kCredits));
    const std::set<std::string> pages = {"WhiteSquare", "FinalPoem", "Vignette"};
    int white = 0, poem = 0;
    for (const Seen& seen : Played().frames) {
        if (seen.whitePage <= 0.0f && seen.poem <= 0.0f) continue;
        white += seen.whitePage > 0.0f ? 1 : 0;
        poem += seen.poem > 0.0f ? 1 : 0;
        std::set<std::string> more;
        std::set_difference(seen.sprites.begin(), seen.sprites.end(), pages.begin(), pages.end(),
                            std::inserter(more, more.end()));
        ASSERT_TRUE(more.empty()) << "with the white page at " << seen.whitePage << " and the poem at " << seen.poem
                                  << " the screen also draws " << ::testing::PrintToString(more);
    }
    EXPECT_GT(white, 0) << "the white page was never drawn";
    EXPECT_GT(poem, 0) << "the poem was never drawn";
}

// Play again after the credits starts the second story as the first started: its first frames are
// lit as the first's were (the same light and fog: nothing of the last storm or of the winter
// left over), and none of the stones the first story raised stands in it.
TEST_F(Playthrough, PlayAgainStartsTheSecondStoryAsTheFirstStarted) {
    ASSERT_TRUE(Reached(kStartAgain));
    const std::vector<Seen> first = During(kStart), second = During(kStartAgain);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    int mostStanding = 0;
    for (size_t i = StepIndex(kStart); i <= StepIndex(kPoem); ++i)
        for (const Seen& seen : During(Played().steps[i])) mostStanding = std::max(mostStanding, seen.stonesStanding);
    EXPECT_GT(mostStanding, 0) << "the first story raised no stone";
    for (size_t i = 0; i < std::min(first.size(), second.size()); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i) + " of the story");
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR((&second[i].ambientColour.x)[c], (&first[i].ambientColour.x)[c], 0.01f) << "light " << c;
            EXPECT_NEAR((&second[i].fogColour.x)[c], (&first[i].fogColour.x)[c], 0.01f) << "fog " << c;
        }
        EXPECT_EQ(second[i].stonesStanding, first[i].stonesStanding);
    }
}

// The way from the third gathering to the fourth passes through the summer glade, the world's
// sound zone: there the game's sounds send to the zones' reverb, which the sound engine makes only
// then.
TEST_F(Playthrough, TheWayPassesThroughTheSoundZoneWhereTheSoundsRingInItsReverb) {
    ASSERT_TRUE(Reached(kToGathering[3]));
    const std::vector<Seen>& frames = Played().frames;
    const auto entered = std::find_if(frames.begin(), frames.end(), [](const Seen& seen) { return seen.inZone; });
    ASSERT_TRUE(entered != frames.end()) << "the vehicle never entered a sound zone";
    EXPECT_EQ(Played().steps[entered->step], kToGathering[3]) << "the zone is met on the way to the fourth gathering";
    EXPECT_TRUE(std::none_of(frames.begin(), entered, [](const Seen& seen) { return seen.reverbMade; }))
        << "the reverb was made before any sound was in a zone";
    const auto left = std::find_if(entered, frames.end(), [](const Seen& seen) { return !seen.inZone; });
    EXPECT_TRUE(std::any_of(entered, left, [](const Seen& seen) { return seen.reverbMade; }))
        << "the sounds in the zone sent nothing to its reverb";
}

// Beside the way by the fifth and sixth gatherings stand an updraught, a crystal with its mist and
// another that chimes, a wind volume, a wind gate, a floating bulb and a lookout: flown to in turn
// while the storm is awaited, each acts as the vehicle meets it (the gate's gust pushing the bulb).
TEST_F(Playthrough, EachSightBesideTheWayActsAsTheVehicleMeetsIt) {
    ASSERT_TRUE(Reached(kStorm));
    const std::vector<Seen> waiting = During(kStorm);
    const struct {
        const char* sight;
        const char* act;
    } sights[] = {
        {"WindTube", "the updraught's wind reaches the vehicle"},
        {"CrystalMist", "the crystal's mist bursts"},
        {"Crystal", "the crystal flashes as it chimes"},
        {"Lookout", "the lookout takes the camera"},
        {"WindVolume", "the wind volume's wind reaches the vehicle"},
        {"WindGate", "the gate blows a gust"},
        {"Bulb", "a wind pushes the floating bulb"},
    };
    for (const auto& [sight, act] : sights) {
        SCOPED_TRACE(sight);
        const std::map<std::string, SD::Vec3>& placed = Played().placed;
        ASSERT_TRUE(placed.count(sight));
        EXPECT_LE(FromTheWay(placed.at(sight), Played().gatherings), kBesideTheWay) << "it stands beside the way";
        EXPECT_TRUE(std::any_of(waiting.begin(), waiting.end(), [sight = std::string(sight)](const Seen& seen) {
            return seen.sights.count(sight);
        })) << act;
    }
}

TEST_F(Playthrough, TheMenuQuitsThroughItsPromptAndTheRunEndsCleanly) {
    EXPECT_TRUE(Reached(Played().steps.back()));
    EXPECT_TRUE(Played().run.summary.clean) << Played().run.summary.error;
    EXPECT_EQ(Played().run.summary.state, "MainMenu");
}

// Every blueprint the story asks for and every picture it shows is there.
TEST_F(Playthrough, NoBlueprintOrPictureTheStoryUsesIsMissing) {
    ASSERT_TRUE(Reached(Played().steps.back()));
    std::istringstream lines(Played().run.log);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.find("the object is not created"), std::string::npos) << line;
        for (const char* picture : {"BlackPixel", "clear", "experience", "narrative", "WhiteSquare", "FinalPoem"})
            EXPECT_FALSE(line.find("[Graphics] Texture") != std::string::npos &&
                         line.find(picture) != std::string::npos)
                << line;
    }
}

}  // namespace
