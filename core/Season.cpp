/*
 * Maps seasons to their data-file names and back, and keeps the one program-wide WorldSeason,
 * whose Set picks the transition to write through Moved.
 */
#include "core/Season.h"

namespace SD {
namespace {

constexpr const char* kNames[kSeasonCount] = {"Spring", "Summer", "Fall", "Winter"};

// The transition a season moves.
SeasonTransition Moved(Season season) {
    // Spring falls to the default, so spring and summer both write the spring-to-summer
    // transition.
    switch (season) {
        case Season::kFall:
            return SeasonTransition::kSummerToFall;
        case Season::kWinter:
            return SeasonTransition::kFallToWinter;
        default:
            return SeasonTransition::kSpringToSummer;
    }
}

}  // namespace

const char* SeasonName(Season season) { return kNames[static_cast<int>(season)]; }

bool ParseSeason(const std::string& name, Season* season) {
    for (int s = 0; s < kSeasonCount; ++s) {
        // The comparison is exact, so "spring" or "Spring " is refused.
        if (name != kNames[s]) continue;
        *season = static_cast<Season>(s);
        return true;
    }
    return false;
}

WorldSeason& WorldSeason::Get() {
    static WorldSeason season;
    return season;
}

void WorldSeason::Set(Season season, float transition) {
    season_ = season;
    transitions_[Index(Moved(season))] = transition;
}

void WorldSeason::Reset() { *this = WorldSeason(); }

void WorldSeason::StepSoundSeason() {
    // From winter one step gives kNextSpring, and later steps leave it there.
    if (sound_ != SoundSeason::kNextSpring) sound_ = static_cast<SoundSeason>(static_cast<int>(sound_) + 1);
}

}  // namespace SD
