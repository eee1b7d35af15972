// The sights beside the way in a real window (run by tools/window-check.sh under a virtual X server
// with the software OpenGL renderer, and by ./test as a quick check): each one looked at from the
// way's side as a player meets it, the frame drawn again on a held clock with the sight and
// without it, read back and compared. A wind (the updraught, the wind gate, the wind volume) is
// seen by its streamers once one of them lays a gust: the frame with that streamer's particles is
// brighter than the frame without any, along its flow. The floating bulb, the lookout and the
// crystal are seen by their models: taken away, the picture changes where each stands, and the
// bulb's glass glows warm above the water. The frames are kept as screenshots named by the sight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/EngineCore.h"
#include "core/Matrix.h"
#include "display/FrameMeasures.h"
#include "display/GameInWindow.h"
#include "display/RenderArea.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/Level.h"
#include "engine/Transform.h"
#include "graphics/Graphics.h"
#include "graphics/components/Camera.h"
#include "graphics/photon/ParticleSystem.h"
#include "runtime/GameStateManager.h"
#include "support/PlaceObject.h"
#include "tests/display/StillRedraw.h"
#include "tests/graphics/GraphicsProbes.h"

namespace {

using qvdisplay::Box;
using qvdisplay::Colour;
using qvdisplay::Frame;

constexpr double kFrame = 1.0 / 12.0;
// Streamers wait 2 to 8 s before their first gust; every wind has laid one well within this.
constexpr double kLongestWait = 40.0;
// A streamer's gust counts once it has laid this many particles (half a second of it).
constexpr uint32_t kGustLaid = 512;
// A streamer belongs to the wind within this distance: the wind's own children and the streams
// its wind places beside it.
constexpr float kStreamerReach = 15.0f;
// A pixel is changed by the sight when some channel differs by more than this.
constexpr int kChanged = 24;

// Where a player looks at a sight from: the way's side (smaller x), a little before it and above.
const SD::Vec3 kFromTheWay = SD::Vec3(-0.7f, 0.2f, -0.7f).GetNormalized();

struct WindSight {
    const char* name;
    const char* shot;
};
const WindSight kWinds[] = {
    {"WindTube", "sight-updraught"}, {"WindGate", "sight-wind-gate"}, {"WindVolume", "sight-wind-volume"}};

struct ModelSight {
    const char* name;
    const char* shot;
    SD::Vec3 look;  // the point looked at, from the object's origin
    float distance;
};
// The bulb's glass stands 5.9 units over its origin; the lookout's platform is its origin, its
// tower 22 units down and its roof 7 up.
const ModelSight kModels[] = {{"Bulb", "sight-floating-bulb", {0.0f, 5.9f, 0.0f}, 25.0f},
                              {"Lookout", "sight-lookout", {0.0f, -6.0f, 0.0f}, 70.0f},
                              {"Crystal", "sight-crystal", {0.0f, 0.0f, 0.0f}, 20.0f}};

// The objects of the level, children among them.
void EachObject(const std::function<void(SD::GameObject&)>& visit) {
    std::function<void(SD::GameObject&)> walk = [&](SD::GameObject& object) {
        visit(object);
        for (SD::GameObject* child : object.GetChildren()) walk(*child);
    };
    for (const SD::GameObjectHandle& handle : SD::GameStateManager_::GetInstance()->GetCurrentLevel()->GetObjects())
        if (SD::GameObject* object = handle.get()) walk(*object);
}

// The wind's streamer that has laid the most of its gust, null when none stands by it.
Aperture::Photon::ParticleSystem* BusiestStreamer(const SD::GameObject& wind) {
    const SD::Vec3 at = const_cast<SD::GameObject&>(wind).GetTransform().GetPos();
    Aperture::Photon::ParticleSystem* busiest = nullptr;
    EachObject([&](SD::GameObject& object) {
        auto* streamer = static_cast<Aperture::Photon::ParticleSystem*>(object.GetComponent(SD::kWindStreamerID));
        if (!streamer || (object.GetTransform().GetPos() - at).Length() > kStreamerReach) return;
        if (!busiest || streamer->GetParticleCount() > busiest->GetParticleCount()) busiest = streamer;
    });
    return busiest;
}

SD::Vec3 Centre(const Aperture::Photon::ParticleSystem& system) {
    SD::Vec3 sum(0.0f, 0.0f, 0.0f);
    const uint32_t n = system.GetParticleCount();
    for (uint32_t i = 0; i < n; ++i) sum += gfxtest::ParticleSystemProbe::GetParticle(system, i).position;
    return n ? sum * (1.0f / static_cast<float>(n)) : sum;
}

// The active camera put where a player stands looking at the point.
void LookAt(const SD::Vec3& point, float distance) {
    Aperture::Camera* camera = Aperture::Graphics_::GetInstance()->GetActiveCamera();
    if (!camera || !camera->GetOwner()) return;
    const SD::Vec3 eye = point + kFromTheWay * distance;
    const SD::Vec3 dir = (point - eye).GetNormalized();
    const SD::Vec3 right = SD::Vec3(0.0f, 1.0f, 0.0f).Cross(dir).GetNormalized();
    SD::Transform& transform = camera->GetOwner()->GetTransform();
    transform.SetPos(eye);
    transform.SetOrient(SD::Mtx33::FromColumns(right, dir.Cross(right), dir));
}

double Brightness(const Colour& c) { return c.r + c.g + c.b; }

struct Seen {
    Frame with, without;
    qvdisplay::Difference changed;  // the changed pixels as drawn with the sight
    Colour behind;                  // the same pixels without it
    bool atItsPlace = false;        // the point looked at falls on a changed pixel
    int x = -1, y = -1;             // that pixel
};

// The frames drawn with and without the sight, and what changed between them; `look` is where
// the sight stands in the picture.
Seen Measure(const Frame& with, const Frame& without, const SD::Vec3& look) {
    Seen seen;
    seen.with = with;
    seen.without = without;
    const Box area = displaytest::RenderArea(with);
    seen.changed = qvdisplay::Compare(with, without, area, kChanged);
    seen.behind = qvdisplay::Compare(without, with, area, kChanged).mean;
    const Aperture::Camera* camera = Aperture::Graphics_::GetInstance()->GetActiveCamera();
    if (camera && displaytest::PixelOf(*camera, look, area, &seen.x, &seen.y)) {
        const size_t i = (static_cast<size_t>(seen.y) * with.width + seen.x) * 4;
        int most = 0;
        for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int(with.rgba[i + c]) - int(without.rgba[i + c])));
        seen.atItsPlace = most > kChanged;
    }
    return seen;
}

std::string Where(const Seen& seen) {
    return std::to_string(seen.changed.pixels) + " pixels changed in [" + std::to_string(seen.changed.left) + ", " +
           std::to_string(seen.changed.right) + ") x [" + std::to_string(seen.changed.top) + ", " +
           std::to_string(seen.changed.bottom) + "), looked at (" + std::to_string(seen.x) + ", " +
           std::to_string(seen.y) + "), drawn " + qvdisplay::Describe(seen.changed.mean) + " over " +
           qvdisplay::Describe(seen.behind);
}

class SightsDisplay : public displaytest::GameInWindow {};

TEST_F(SightsDisplay, EachSightBesideTheWayIsDrawnWhereAPlayerMeetsIt) {
    qvtest::SetConfig(tree_, "FrameRateController", "limit_frame_rate", "false");
    clock_.SetStepPerRead(0.0);
    std::map<std::string, Seen> seen;
    std::vector<std::string> missing;
    double worldSeconds = 0.0;
    SD::RunOptions options;
    options.maxFrames = 6000;
    options.afterFrame = [&](unsigned long) {
        clock_.Advance(kFrame);
        bool entered = false;
        const std::string showing = displaytest::Showing(&entered);
        if (showing == "MainMenu" && entered) SD::GameStateManager_::ChangeLevel("World");
        if (showing != "World" || !entered) return;
        worldSeconds += kFrame;
        const platform::sdl::SdlSession& session = *session_;
        // The models once the world has settled a second (the bulb floats at its rest by then).
        if (worldSeconds > 1.0)
            for (const ModelSight& sight : kModels) {
                SD::GameObject* object = SD::Factory_::GetGameObjectByName(sight.name);
                if (seen.count(sight.name) || !object) continue;
                const SD::Vec3 at = object->GetTransform().GetPos();
                LookAt(at + sight.look, sight.distance);
                const Frame with = displaytest::RedrawStill(session);
                qvtest::PlaceAt(object, at + SD::Vec3(0.0f, -100000.0f, 0.0f));
                const Frame without = displaytest::RedrawStill(session);
                qvtest::PlaceAt(object, at);
                seen[sight.name] = Measure(with, without, at + sight.look);
            }
        // Each wind once one of its streamers has laid enough of a gust.
        for (const WindSight& sight : kWinds) {
            SD::GameObject* wind = SD::Factory_::GetGameObjectByName(sight.name);
            Aperture::Photon::ParticleSystem* streamer = wind ? BusiestStreamer(*wind) : nullptr;
            if (seen.count(sight.name) || !streamer || streamer->GetParticleCount() < kGustLaid) continue;
            const SD::Vec3 centre = Centre(*streamer);
            LookAt(centre, 40.0f);
            const Frame with = displaytest::RedrawStill(session, streamer);
            const Frame without = displaytest::RedrawStill(session);
            seen[sight.name] = Measure(with, without, centre);
        }
        if (seen.size() == std::size(kWinds) + std::size(kModels) || worldSeconds > kLongestWait)
            SD::Core::GetInstance()->Quit();
    };
    const SD::RunSummary summary = SD::RunProgram(options);
    std::vector<std::pair<const char*, const Frame*>> shots;
    for (const WindSight& sight : kWinds)
        if (seen.count(sight.name)) shots.emplace_back(sight.shot, &seen[sight.name].with);
    for (const ModelSight& sight : kModels)
        if (seen.count(sight.name)) shots.emplace_back(sight.shot, &seen[sight.name].with);
    qvdisplay::KeepFrames(shots);
    ASSERT_TRUE(summary.clean) << summary.error;
    ASSERT_GT(worldSeconds, 0.0) << "the world was not reached";

    for (const WindSight& sight : kWinds) {
        SCOPED_TRACE(sight.name);
        if (!seen.count(sight.name)) {
            ADD_FAILURE() << "no streamer of the wind laid a gust within " << kLongestWait << " s";
            continue;
        }
        const Seen& wind = seen[sight.name];
        const Box area = displaytest::RenderArea(wind.with);
        std::printf("[ measured ] %s: %s\n", sight.name, Where(wind).c_str());
        EXPECT_GE(wind.changed.pixels, area.Width() * area.Height() / 200)
            << "the gust is hardly seen: " << Where(wind);
        EXPECT_GT(Brightness(wind.changed.mean), Brightness(wind.behind) + 60.0)
            << "the streaks are no brighter than what lies behind them: " << Where(wind);
    }
    for (const ModelSight& sight : kModels) {
        SCOPED_TRACE(sight.name);
        if (!seen.count(sight.name)) {
            ADD_FAILURE() << "the sight is not in the world";
            continue;
        }
        const Seen& model = seen[sight.name];
        const Box area = displaytest::RenderArea(model.with);
        std::printf("[ measured ] %s: %s\n", sight.name, Where(model).c_str());
        EXPECT_GE(model.changed.pixels, area.Width() * area.Height() / 200) << "hardly seen: " << Where(model);
        EXPECT_TRUE(model.atItsPlace) << "not seen where it stands: " << Where(model);
    }
    // The bulb's glass rides above the water and glows warm: where it stands the picture is bright
    // and redder than blue.
    const Seen& bulb = seen["Bulb"];
    ASSERT_GE(bulb.x, 0) << "the bulb stands outside the picture";
    const size_t i = (static_cast<size_t>(bulb.y) * bulb.with.width + bulb.x) * 4;
    const int r = bulb.with.rgba[i], g = bulb.with.rgba[i + 1], b = bulb.with.rgba[i + 2];
    EXPECT_GE(std::max({r, g, b}), 200) << "the bulb's glass is drawn (" << r << ", " << g << ", " << b << ")";
    EXPECT_GT(r, b) << "the bulb's glass is drawn (" << r << ", " << g << ", " << b << ")";
}

}  // namespace
