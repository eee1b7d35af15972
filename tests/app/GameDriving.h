#pragma once
// What the tests that drive the whole game share: the running state's name, a setting of the
// copied configuration changed, the splash passing on by itself, where a saved level put an
// object, the turn a player holds towards a place, the game's time, a person's tap of a key and a
// suite reading one play.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/Vector.h"
#include "engine/Level.h"
#include "engine/Transform.h"
#include "platform/os/Clock.h"
#include "runtime/GameStateManager.h"
#include "runtime/InputCodes.h"
#include "support/RunningState.h"
#include "support/TempTree.h"

namespace qvtest {

// Sets key=value in a section of the tree's Assets/Config/config.ini; both must be there.
inline void SetConfig(const TempTree& tree, const std::string& section, const std::string& key,
                      const std::string& value) {
    std::string text = tree.Read("Assets/Config/config.ini");
    const size_t at = text.find("[" + section + "]");
    ASSERT_NE(at, std::string::npos) << section;
    const size_t line = text.find("\n" + key + "=", at);
    ASSERT_NE(line, std::string::npos) << key;
    const size_t end = text.find('\n', line + 1);
    text.replace(line + 1, end - line - 1, key + "=" + value);
    tree.Write("Assets/Config/config.ini", text);
}

// The tree's splash without its pictures: it passes on at once instead of waiting on its
// controls screen for a key, so a run without input reaches the menu.
inline void WithoutSplashPictures(const TempTree& tree) {
    std::string objects = tree.Read("Assets/Objects/Objects.man");
    const std::string splash = "\"Hud/Splash.xml\"\n";
    ASSERT_NE(objects.find(splash), std::string::npos);
    tree.Write("Assets/Objects/Objects.man", objects.erase(objects.find(splash), splash.size()));
}

// The position of the first object made from that blueprint in a level's objects.xml; none
// when the file holds no such object or no whole position for it.
inline std::optional<SD::Vec3> SavedPosition(const std::string& objectsXml, const std::string& blueprint) {
    size_t at = objectsXml.find("blueprint=\"" + blueprint + "\"");
    if (at == std::string::npos || (at = objectsXml.find("name=\"position\"", at)) == std::string::npos) return {};
    float xyz[3];
    for (float& value : xyz) {
        const std::string tag = "<Float value=\"";
        if ((at = objectsXml.find(tag, at)) == std::string::npos) return {};
        at += tag.size();
        value = std::stof(objectsXml.substr(at, 32));
    }
    return SD::Vec3(xyz[0], xyz[1], xyz[2]);
}

// The turn key a player holds to bring a place ahead of the vehicle, seen from above: none with
// the place within a few degrees of straight on, and a turn to its side when it lies behind.
inline void TurnToward(const SD::Transform& vehicle, const SD::Vec3& place, std::set<uint32_t>& keys) {
    const SD::Vec3 facing = vehicle.GetDir();
    const SD::Vec3 to = place - vehicle.GetLocalPos();
    const float flatFacing = std::hypot(facing.x, facing.z), flatTo = std::hypot(to.x, to.z);
    if (!(flatFacing > 0.0f && flatTo > 0.0f)) return;
    const float side = (facing.z * to.x - facing.x * to.z) / (flatFacing * flatTo);
    const bool behind = facing.x * to.x + facing.z * to.z < 0.0f;
    if (side > 0.05f || (behind && side >= 0.0f)) keys.insert(SD::key_D);
    if (side < -0.05f || (behind && side < 0.0f)) keys.insert(SD::key_A);
}

// Seconds on the game's clock, whichever is installed: a test's manual clock moves as the frame
// limiter waits on it, so this is the time a player sees pass, whatever the frames last. The
// manual clock is read without the step each counter reading adds, so reading it moves no time.
inline double GameSeconds() {
    if (const auto* manual = dynamic_cast<const platform::ManualClock*>(&platform::CurrentClock()))
        return manual->Now();
    return static_cast<double>(platform::QueryCounter()) / static_cast<double>(platform::CounterFrequency());
}

// A person at the keys: a key held at least a quarter second of game time, and pressed or let go
// a quarter second after what prompted it, the time a person takes to take in what is shown.
constexpr double kPersonsHoldSeconds = 0.25;
constexpr double kPersonsReactionSeconds = 0.25;

// A script step tapping a key as a person does: `press` kPersonsReactionSeconds of game time after
// its first call (the frame after the one that prompted it), `release` once the key has been down
// kPersonsHoldSeconds, done kPersonsReactionSeconds after that, so the next step is taken no
// sooner.
inline std::function<bool()> PersonsTap(std::function<void()> press, std::function<void()> release) {
    auto askedAt = std::make_shared<double>(-1.0), pressedAt = std::make_shared<double>(-1.0),
         releasedAt = std::make_shared<double>(-1.0);
    return [press, release, askedAt, pressedAt, releasedAt] {
        const double now = GameSeconds();
        if (*askedAt < 0.0) *askedAt = now;
        if (*pressedAt < 0.0 && now >= *askedAt + kPersonsReactionSeconds) {
            press();
            *pressedAt = now;
        } else if (*pressedAt >= 0.0 && *releasedAt < 0.0 && now >= *pressedAt + kPersonsHoldSeconds) {
            release();
            *releasedAt = now;
        }
        return *releasedAt >= 0.0 && now >= *releasedAt + kPersonsReactionSeconds;
    };
}

// A suite whose checks all read one record of a play: Play fills it once, before the suite's
// first check (CTest runs such a suite as one process), and it is let go after the last.
template <class Record, void (*Play)(Record&)>
class OnePlaySuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        played_ = std::make_unique<Record>();
        Play(*played_);
    }
    static void TearDownTestSuite() { played_.reset(); }

    static const Record& Played() { return *played_; }

private:
    static inline std::unique_ptr<Record> played_;
};

}  // namespace qvtest
