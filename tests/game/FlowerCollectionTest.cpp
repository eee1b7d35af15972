// The flower collection from outside: a trigger touched by the player starts it once, with the
// camera, the sound and the FlowerTrigger message; its motes then spiral up a funnel and start
// again above the peak.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>

#include "FlowerCollectionProbe.h"
#include "WorldTestSupport.h"
#include "core/MessageIds.h"
#include "game/components/FlowerCollection.h"
#include "game/components/FlowerTrigger.h"
#include "core/WorkerPool.h"
#include "graphics/Graphics.h"
#include "tests/graphics/GraphicsInspector.h"
#include "runtime/Input.h"
#include "runtime/InputCodes.h"
#include "tests/support/RuntimeSystemProbes.h"
#include "tests/graphics/GraphicsProbes.h"

namespace {

using namespace worldtest;

// Fixture that counts FlowerTrigger messages through a handler registered for the fixture's
// lifetime, and owns every flower it builds so each outlives the test body.
class FlowerCollectionTest : public WorldFixture {
protected:
    FlowerCollectionTest() {
        Blueprints(Blueprint("Player", TransformXml({}) + BodyXml(1, {0, 50, 0}) + SphereXml(1, 0.5f)) +
                   Blueprint("Flower", TransformXml({}) + GhostBoxXml(5) + TriggerXml({})) +
                   Blueprint("Stem", TransformXml({})) +
                   Blueprint("Cam", TransformXml({}) + FollowCameraXml("", 10, 30, 5)));
        // The handler holds this fixture, so the destructor removes it before the fixture goes
        // away.
        SD::Message_System::GetInstance()->RegisterHandler(SD::MessageIds::FlowerTrigger, this,
                                                           &FlowerCollectionTest::OnFlower);
    }
    ~FlowerCollectionTest() override {
        SD::Message_System::GetInstance()->RemoveHandlerOf(SD::MessageIds::FlowerTrigger, this);
    }
    void OnFlower(SD::IMessage* message) {
        // Only messages that really are FlowerTrigger instances count, while the next line counts
        // any handled on a thread other than the one that built the fixture.
        if (dynamic_cast<QV::FlowerTrigger*>(message)) ++flowerMessages;
        if (std::this_thread::get_id() != mainThread) ++messagesOffTheMainThread;
    }

    // A flower collection on the object, read from data in serialisation order: start delay
    // 0.05, curve 2, exponent 3, starting height 0, rise 10..10, turn 1..2, direction 1, random
    // direction off, primary and secondary colours, colour scale 1, size 1..2, drift 0, system
    // turn 0.5, peak (0, 100, 0), gain 0.
    QV::FlowerCollection* AddFlower(SD::GameObject* object, float peakHeight = 100.0f) {
        // Owned by the fixture's vector; the component is serialised, initialised and registered
        // in that order before it is returned.
        auto* flower = new QV::FlowerCollection();
        flowers.emplace_back(flower);
        flower->SetOwner(object);
        ValueReader data;
        // The leading 300 is the cull radius checked by the first test; peakHeight fills the
        // peak's y slot.
        data.floats = {300.0f, 0.05f, 2.0f,  3.0f,   0.0f, 10.0f, 10.0f, 1.0f, 2.0f, 100.0f, 150.0f,     200.0f, 255.0f,
                       50.0f,  60.0f, 70.0f, 255.0f, 1.0f, 1.0f,  2.0f,  0.0f, 0.5f, 0.0f,   peakHeight, 0.0f,   0.0f};
        // The direction and the random-direction flag described above.
        data.ints = {1, 0};
        flower->VSerialize(data, flower->VGetVersion());
        flower->VInitialize(false);
        flower->VRegister();
        return flower;
    }
    // The player goes into the flower's ghost box for one frame so the trigger sees it, then moves
    // 100 units away so later frames touch nothing and the effect starts once.
    void Touch(SD::GameObject* player) {
        Place(player, {0, 0, 0});
        Frame(kStep);
        Place(player, {100, 0, 0});
    }
    // Mote motion and colour advance only here, not in Frame.
    void Particles(float dt) { graphics.UpdateParticleSystems(dt); }

    Aperture::Graphics_ graphics;
    std::vector<std::unique_ptr<QV::FlowerCollection>> flowers;
    int flowerMessages = 0;
    int messagesOffTheMainThread = 0;
    // Taken when the fixture is built, on the thread the test body runs on.
    std::thread::id mainThread = std::this_thread::get_id();
};

// Marks its key pressed on every input update; the second buffer is left untouched.
struct HoldKey : SD::IInputInjector {
    explicit HoldKey(uint32_t code) : code(code) {}
    void Inject(uint8_t* pressed, uint8_t*) override { pressed[code] = 1; }
    uint32_t code;
};

TEST_F(FlowerCollectionTest, TheTriggerStartsItWithCameraSoundAndMessage) {
    WorldSound sound;
    SD::GameObject* object = Spawn("Flower", "Flower");
    SD::GameObject* camera = Spawn("Cam", "PlayerCam");
    SD::GameObject* player = Spawn("Player", "Player", {100, 0, 0});
    // Builds the physics tree over the objects spawned so far, before the flower is added and
    // touched.
    Physics().BuildTree();
    QV::FlowerCollection* flower = AddFlower(object);
    EXPECT_FLOAT_EQ(flower->GetCullRadius(), 300.0f);
    EXPECT_EQ(flower->GetParticleCount(), 0u) << "inactive until its trigger fires";
    EXPECT_FALSE(flower->IsEnabled());

    Touch(player);
    EXPECT_TRUE(flower->IsEnabled());
    EXPECT_EQ(flowerMessages, 1);
    // The collection hands the camera's follow target over to the flower's object.
    EXPECT_EQ(FollowTarget(camera), object);
    EXPECT_EQ(sound.Sounds(), (std::vector<std::string>{"sound Play_Flower"}));
    ASSERT_EQ(flower->GetParticleCount(), QV::FlowerCollection::kMotes);
    EXPECT_FLOAT_EQ(qvtest::FlowerCollectionProbe::Mote(*flower, 100).delay, 5.0f) << "mote 100 waits 100 x 0.05 s";
    EXPECT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*flower, 100).color.w, 0.0f);

    // Mote 100 shows once its delay has run out, and every mote turns the same way.
    for (int frame = 0; frame < 499; ++frame) Particles(0.01f);
    // After 499 steps of 0.01 s, 4.99 s have passed and mote 100 is still fully transparent; one
    // 0.02 s step takes it to 5.01 s, past its 5 s delay.
    EXPECT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*flower, 100).color.w, 0.0f);
    Particles(0.02f);
    EXPECT_GT(gfxtest::ParticleSystemProbe::GetParticle(*flower, 100).color.w, 0.0f);
    for (uint32_t i = 0; i < QV::FlowerCollection::kMotes; ++i)
        ASSERT_EQ(qvtest::FlowerCollectionProbe::Mote(*flower, i).direction, 1);
}

TEST_F(FlowerCollectionTest, MotesFollowTheFunnelAndStartAgainAboveThePeak) {
    SD::GameObject* object = Spawn("Flower", "Flower");
    QV::FlowerCollection* flower = AddFlower(object);
    // The funnel's radius is checked at its bottom and at the 100-unit peak.
    EXPECT_FLOAT_EQ(flower->FunnelRadius(0.0f, 100.0f), 8.0f);
    EXPECT_FLOAT_EQ(flower->FunnelRadius(100.0f, 100.0f), 1.0f);
    flower->Collect();
    EXPECT_EQ(flowerMessages, 1);
    // Mote 0 has no delay: it rises 10 units a second and is back at the bottom after 10 s.
    float highest = 0.0f;
    bool restarted = false;
    // 1100 steps of 0.01 s are 11 s: mote 0 reaches the peak at 10 s, and a drop of more than 50
    // units below its highest point marks the restart.
    for (int frame = 0; frame < 1100; ++frame) {
        Particles(0.01f);
        const float y = gfxtest::ParticleSystemProbe::GetParticle(*flower, 0).position.y;
        if (y < highest - 50.0f) restarted = true;
        highest = std::max(highest, y);
        const float r = std::hypot(gfxtest::ParticleSystemProbe::GetParticle(*flower, 0).position.x,
                                   gfxtest::ParticleSystemProbe::GetParticle(*flower, 0).position.z);
        // A loose bound of one full turn around the bottom radius of 8.
        ASSERT_LE(r, 2.0f * 3.1415927f * 8.0f + 1e-2f);
    }
    EXPECT_TRUE(restarted);
    // The 0.2 margin allows an overshoot of up to one step, 10 x 0.01 = 0.1 units, before the
    // restart.
    EXPECT_LE(highest, 100.2f);
}

TEST_F(FlowerCollectionTest, APeakAtTheFlowersHeightAndAFlowerWithoutTriggerAreSafe) {
    SD::GameObject* object = Spawn("Flower", "Flower");
    // A peak at the flower's own height gives the funnel no height; 100 steps of 0.05 s must still
    // leave every mote finite.
    QV::FlowerCollection* flat = AddFlower(object, 0.0f);
    flat->Collect();
    for (int frame = 0; frame < 100; ++frame) Particles(0.05f);
    for (uint32_t i = 0; i < QV::FlowerCollection::kMotes; ++i) {
        const SD::Vec3& p = gfxtest::ParticleSystemProbe::GetParticle(*flat, i).position;
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << i;
    }
    SD::GameObject* stem = Spawn("Stem", "Stem");
    QV::FlowerCollection* lonely = AddFlower(stem);
    Frame(0.016f);
    Particles(0.016f);
    EXPECT_FALSE(lonely->IsEnabled()) << "no trigger: it never starts";
}

// The developer reset restarts the effect (camera, sound, message) on the main thread, after
// the updates that asked for it, even when those ran on the workers.
TEST_F(FlowerCollectionTest, TheDeveloperResetRestartsOnTheMainThread) {
    SD::WorkerPool pool;
    // Five workers, so the particle updates of the eight flowers can run off the main thread.
    pool.Start(5);
    Aperture::GraphicsInspector(graphics).SetWorkerPool(&pool);
    std::vector<QV::FlowerCollection*> all;
    for (int i = 0; i < 8; ++i) {
        const std::string name = "Flower" + std::to_string(i);
        all.push_back(AddFlower(Spawn("Flower", name)));
        all.back()->Collect();
    }
    // Each Collect sends its message at once, so eight flowers give eight.
    EXPECT_EQ(flowerMessages, 8);
    Particles(0.01f);
    EXPECT_EQ(flowerMessages, 8) << "no reset while the key is up";

    SD::Input_ input;
    // Developer keys must be enabled for the held R to reach the flowers.
    input.SetDevKeysEnabled(true);
    qvtest::InputProbe::AddInjector(input, std::make_unique<HoldKey>(SD::key_R));
    input.Update(0.016f);
    ASSERT_TRUE(input.GetKeyState(SD::key_R));
    Particles(0.01f);
    // Each of the eight flowers restarted exactly once, sending one more message each: 8 + 8 = 16.
    EXPECT_EQ(flowerMessages, 16) << "every flower restarted once";
    EXPECT_EQ(messagesOffTheMainThread, 0);
    for (QV::FlowerCollection* flower : all)
        EXPECT_FLOAT_EQ(qvtest::FlowerCollectionProbe::Mote(*flower, 100).delay, 5.0f) << "started afresh";
    // The pool dies with the test body while the fixture's graphics outlive it, so the pointer is
    // cleared first.
    Aperture::GraphicsInspector(graphics).SetWorkerPool(nullptr);
}

}  // namespace
