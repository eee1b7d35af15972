#pragma once
// The world's season: which of the four seasons the world is in, how far its look has moved
// across the three transitions between them (spring to summer, summer to fall, fall to
// winter, each 0 to 1), and the season the sound plays. One instance holds it for the whole
// program; the season system writes it and everything that shows or sounds the season reads
// it: the renderer's frame constants, the sky and its stars, the tinted models and the sound.
// It lives here, below the renderer and the sound, so that each of them reads the same value
// instead of a copy of its own.
#include <string>

namespace SD {

enum class Season { kSpring, kSummer, kFall, kWinter };
constexpr int kSeasonCount = 4;

// The names the data files use: "Spring", "Summer", "Fall", "Winter".
const char* SeasonName(Season season);
// The one reader of a season's name, as the data files write it (capitalised); any other text
// is false and leaves *season alone, for the caller to refuse naming its file and field.
bool ParseSeason(const std::string& name, Season* season);

// The season the sound plays: the four seasons and, after winter, the spring of a new year. The
// music runs a season ahead of the world's look: the story opens on summer's music in a spring
// world and steps it on as it goes; a season volume plays the season it names.
enum class SoundSeason { kSpring, kSummer, kFall, kWinter, kNextSpring };
constexpr int kSoundSeasonCount = 5;
// The sound of a season of the world.
constexpr SoundSeason SoundOf(Season season) { return static_cast<SoundSeason>(season); }

// The transition that leads into a season; spring has none of its own, it is where the first
// transition starts.
enum class SeasonTransition { kSpringToSummer, kSummerToFall, kFallToWinter };
constexpr int kSeasonTransitionCount = 3;

class WorldSeason {
public:
    static WorldSeason& Get();

    Season GetSeason() const { return season_; }
    float GetTransition(SeasonTransition transition) const { return transitions_[Index(transition)]; }

    // The world is in the season and the transition that season moves takes the value: spring
    // and summer both move the first (spring holds it near 0, summer carries it to 1), fall the
    // second and winter the third.
    void Set(Season season, float transition);
    // The world is in the season; every transition keeps its value.
    void Enter(Season season) { season_ = season; }
    // Spring, with every transition at 0 and spring's sound: the world before its season system
    // has run.
    void Reset();

    SoundSeason GetSoundSeason() const { return sound_; }
    void SetSoundSeason(SoundSeason sound) { sound_ = sound; }
    // The sound's next season; the spring of the new year is the last and stays.
    void StepSoundSeason();

private:
    static int Index(SeasonTransition transition) { return static_cast<int>(transition); }

    Season season_ = Season::kSpring;
    float transitions_[kSeasonTransitionCount] = {0.0f, 0.0f, 0.0f};
    SoundSeason sound_ = SoundSeason::kSpring;
};

}  // namespace SD
