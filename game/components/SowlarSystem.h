#pragma once
// The season cycle: four season looks (ambient light, fog colour and distances, a boundary
// along the world's X axis) blended by three season weights, smoothed into the look the
// renderer shows, darkened by storms and flashed by lightning; and the story of the world, a
// ten-stage machine (StoryStage) that the story counter moves on, switching groups of objects,
// turning the moon, starting season transitions and posting sounds. Wind spheres are spawned here
// too. The season itself, its weights and the season the sound plays are held by the world's season
// (core/Season.h), which this system alone writes: the story's stages and the season volumes the
// player flies through (SetVolumeSeason).
#include <memory>
#include <string>

#include "core/Season.h"
#include "core/System.h"
#include "core/Vector.h"
#include "game/world/StoryStage.h"
#include "platform/TestProbe.h"
#include "runtime/InterpolatorSystem.h"

namespace SD {
class GameObject;
}

namespace QV {

class Wind;

// Whether the object is a gathering: it has a spawner, and its trigger collects the fireflies
// (kCollectGathering). Each stage's group is to hold one; the story names it next while its group
// is on and its spawner releases its fireflies (SowlarSystem_::NextGathering).
bool IsGathering(SD::GameObject* object);

struct SeasonSettings {
    float boundaryX = 0.0f;
    SD::Vec4 ambient{1.0f, 1.0f, 1.0f, 1.0f};
    SD::Vec4 fog{1.0f, 1.0f, 1.0f, 1.0f};
    float fogNear = 100.0f;
    float fogFar = 10000.0f;
};

class SowlarSystem_ : public SD::ISystem {
public:
    // The event of every story step, posted on the music's object: it fires the music's trigger
    // "Story_Step", and the music rings its stinger on its next beat.
    static constexpr const char* kStoryEvent = "Play_Story_Step";
    static constexpr float kFarFogNear = 10000000.0f;
    static constexpr float kFarFogFar = 100000000.0f;

    // Created on first use.
    static SowlarSystem_& GetInstance();

    SowlarSystem_();
    const char* GetName() const override { return "SowlarSystem"; }
    void ReadConfig(SD::ConfigFile& config) override;
    void Initialize() override;
    void Update(float dt) override;

    void ResetCycle();
    // The season at a weight: spring's weight is its own share of the first transition, the other
    // seasons' the share of the transition into them.
    void SetSeasonWeight(SD::Season season, float weight);
    // A season volume's season: the sound plays it in every stage. The look takes the season and,
    // for summer, its spring-to-summer blend (the other seasons' volumes leave every transition
    // alone), except in the story's stages that move the look (the first, the summer ones and the
    // ending), which hold it whichever of the two runs first in a frame. Before the first
    // ResetCycle there is no story and the volumes alone set the season.
    void SetVolumeSeason(SD::Season season, float blend);
    bool StoryHoldsSeason() const;
    // Spring or summer by where the player is along X between the spring and summer
    // boundaries; the world's season when there is no player.
    SD::Season GetSeasonAtPlayer() const;
    void StartLightning();
    void ActivateGroup(const char* group, bool flag);
    void DeactivateGroup(const char* group);
    void AdvanceMoon();
    // The next gathering, the place the player is to fly next: the gathering (IsGathering) among the
    // members of the stage's group, while its group is on and its spawner releases its
    // fireflies. None once it is collected until the next stage brings its own in, after the last,
    // and in the opening, whose group the world starts without bringing it in. Only the stage's
    // group is looked through.
    SD::GameObject* NextGathering() const;
    // The group the story's stage brought in comes in again (the level's objects made anew while
    // the story ran); spring's is the world's to start, and the ending has none.
    void BringInStageGroup();

    // Wind spheres: a sphere of the radius blowing along the direction; a gust that swells to 900
    // and dies within 2 s (lifetime 3.3 s); a steady breeze of 200 for 3 s. Null when the
    // blueprint cannot be made.
    Wind* SpawnWindSphere(const SD::Vec3& position, const SD::Vec3& direction, float radius);
    Wind* SpawnGustSphere(const SD::Vec3& position, const SD::Vec3& direction);
    Wind* SpawnBreezeSphere(const SD::Vec3& position, const SD::Vec3& direction);

    const SeasonSettings& GetSettings(SD::Season season) const { return settings_[static_cast<int>(season)]; }
    int GetStoryCounter() const { return storyCounter_; }
    StoryStage GetStage() const { return stage_; }
    void AdvanceStory() { ++storyCounter_; }
    bool IsFogEnabled() const { return fogEnabled_; }
    void SetFogEnabled(bool enabled) { fogEnabled_ = enabled; }
    void SetStormDarkness(float darkness) { stormDarkness_ = darkness; }
    // The share of the season's ambient light the storm leaves: 1 without a storm.
    float StormLightKept() const;
    bool IsEndOfGame() const { return endOfGame_; }
    // The ending's white page has been made: from it to the credits the ending's pages show.
    bool IsEndingShown() const { return whiteSquareSpawned_; }
    void SetEndOfGame(bool end) { endOfGame_ = end; }

private:
    friend struct platform::TestProbe<SowlarSystem_>;

    // The one instance, made by the first GetInstance; it lives as long as the game.
    static std::unique_ptr<SowlarSystem_>& Instance();
    void PushSpring();
    void RunStage(float dt);
    void EnterNextStage();
    void StopRain(bool stop);
    // The snow of both snow objects falls or stops.
    void LetSnow(bool falling);

    SeasonSettings settings_[SD::kSeasonCount];
    bool fogEnabled_ = false;
    SD::Vec4 currentAmbient_{1.0f, 1.0f, 1.0f, 1.0f};
    SD::Vec4 currentFog_{0.0f, 0.0f, 0.0f, 0.0f};
    bool lightningActive_ = false;
    float lightningTime_ = 0.0f;
    SD::Vec3 lightningCentre_;
    bool rainContact_ = false;
    float stormDarkness_ = 0.0f;
    SD::InterpolatorF weights_[3];
    int storyCounter_ = 0;
    StoryStage stage_ = StoryStage::kSpring;
    bool storyStarted_ = false;
    float endingTime_ = 0.0f;
    bool whiteSquareSpawned_ = false;
    bool endOfGame_ = false;
    // Whether the strings were last told to follow the seasons' levels (not the ending's).
    bool stringsFollowSeasons_ = false;
    float waterAlpha_ = 0.0f;
};

}  // namespace QV
