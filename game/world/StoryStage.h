#pragma once
// The stages of the world's story. The story counter counts the gatherings flown through; when it
// reaches a stage's number the story enters that stage, one stage a frame and only forward. Each
// stage but the first brings in the group of its number ("Group_01" to "Group_08") and sends the
// one before away; the seasons turn in the stages named after them.
#include <string>

namespace QV {

enum class StoryStage : int {
    kSpring = 0,  // the opening: spring, nothing gathered yet
    kFirstGroup = 1,
    kSecondGroup = 2,
    kSummer = 3,  // the ice melts and the summer comes in
    kFourthGroup = 4,
    kFifthGroup = 5,
    kLateSummer = 6,    // the summer deepens under the fall's ambience
    kSummerStorms = 7,  // the rain storms come back as the summer is full
    kFall = 8,          // the grass grows and the fall comes in
    kWinter = 9,        // the ending: the winter and the white square
};
constexpr StoryStage kFinalStoryStage = StoryStage::kWinter;

// The trigger action of the gathering a stage brings in: it collects the gathering's fireflies and
// moves the story on.
constexpr const char* kCollectGathering = "AttachOrangeFirefliesToPlayer";

// The stage's number: the story counter that enters it, and the number of its group.
constexpr int StageNumber(StoryStage stage) { return static_cast<int>(stage); }
// The stage after it; the final stage is its own.
constexpr StoryStage NextStage(StoryStage stage) {
    return stage == kFinalStoryStage ? stage : static_cast<StoryStage>(StageNumber(stage) + 1);
}
// The group of the gathering the stage brings in: the opening's "InitialGroup", each later one's
// "Group_01" to "Group_08"; the ending, which brings none, has none.
inline std::string GatheringGroup(StoryStage stage) {
    if (stage == StoryStage::kSpring) return "InitialGroup";
    if (stage == kFinalStoryStage) return std::string();
    return "Group_0" + std::to_string(StageNumber(stage));
}

}  // namespace QV
