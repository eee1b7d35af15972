/*
 * Tests the Kinect_ system against a ScriptedSensor attached as the sensor runtime. The fixture
 * attaches the sensor, registers a listener for device-change messages and builds the Kinect_.
 * Deliver then hands a skeleton frame to the sensor and blocks until the Kinect_'s worker has
 * taken it, so joint and tracking reads that follow see that frame. The tests cover which skeleton
 * is followed, how joints are mapped, tilt clamping, and connect and disconnect handling. Teardown
 * destroys the Kinect_ first, then detaches the sensor, then destroys the message system.
 */
#include "runtime/Kinect.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/MessageIds.h"
#include "core/MessageSystem.h"
#include "platform/sensor/ScriptedSensor.h"
#include "tests/support/RuntimeSystemProbes.h"

namespace {

using platform::sensor::kStateTracked;
using platform::sensor::ScriptedSensor;
using platform::sensor::SkeletonFrame;

// Upper bound in milliseconds on waiting for the worker, so a lost frame fails the test instead of
// hanging it.
constexpr uint32_t kWaitMs = 10000;

// Counts the device-change messages and the threads they arrive on.
struct DeviceChangeListener {
    void OnMessage(SD::IMessage*) {
        ++count;
        // Records the thread that delivered the message, so a test can compare it with its own
        // thread.
        thread = std::this_thread::get_id();
    }
    int count = 0;
    std::thread::id thread;
};

// A frame in which the given skeletons are tracked; skeleton i has its joints at
// (i + 1) * (joint + 1) along every axis, so that each one's joints are told apart.
SkeletonFrame Frame(std::initializer_list<int> tracked) {
    SkeletonFrame frame;
    for (int i = 0; i < platform::sensor::kSkeletonCount; ++i)
        for (int j = 0; j < platform::sensor::kJointCount; ++j) {
            // Gives each skeleton distinct joint values, e.g. skeleton 2, joint 7: 0.01 * 3 * 8 =
            // 0.24.
            const float v = 0.01f * float((i + 1) * (j + 1));
            frame.skeletons[i].joints[j] = {v, v, v, 1};
        }
    // Only the listed skeletons get the tracked state; the others keep the frame's default.
    for (int i : tracked) frame.skeletons[i].trackingState = kStateTracked;
    return frame;
}

class KinectWithSensor : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::sensor::AttachRuntime(&sensor));
        SD::Message_System::GetInstance()->RegisterHandler(SD::MessageIds::KinectDeviceChange, &listener,
                                                           &DeviceChangeListener::OnMessage);
        // Built after the sensor is attached and the listener registered, so its connect
        // announcement can reach the listener.
        kinect = std::make_unique<SD::Kinect_>();
    }
    void TearDown() override {
        // The Kinect_ goes first, while the sensor and the message system it uses are still in
        // place.
        kinect.reset();
        platform::sensor::DetachRuntime(&sensor);
        SD::Message_System::DestroyInstance();
    }
    // Hands the frame to the sensor and waits until the worker has taken it.
    void Deliver(const SkeletonFrame& frame) {
        ASSERT_TRUE(sensor.DeliverFrame(frame));
        // The running count of delivered frames is the number the probe must see taken before this
        // returns.
        ASSERT_TRUE(qvtest::KinectProbe::WaitForFrames(*kinect, ++delivered, kWaitMs));
    }

    ScriptedSensor sensor;
    DeviceChangeListener listener;
    std::unique_ptr<SD::Kinect_> kinect;
    uint64_t delivered = 0;
};

TEST(Kinect, WithoutASensorNothingIsTracked) {
    SD::Kinect_ kinect;
    kinect.Initialize();
    kinect.Update(0.016f);
    EXPECT_FALSE(kinect.IsConnected());
    EXPECT_FALSE(kinect.IsFirstPlayerTracked());
    EXPECT_FALSE(kinect.IsSecondPlayerTracked());
    // With nothing ever tracked, the followed skeleton reads -1 and joints read zero.
    EXPECT_EQ(kinect.GetTrackedSkeleton(), -1);
    EXPECT_EQ(kinect.GetJointPosition(SD::Kinect_::kLeftHand).x, 0.0f);
    // The elevation is clamped to the range even with no sensor present.
    EXPECT_EQ(kinect.SetElevation(40), 27);
    EXPECT_STREQ(kinect.GetName(), "Kinect");
    kinect.Shutdown();
    // The message system singleton is destroyed so later tests start without this test's handlers.
    SD::Message_System::DestroyInstance();
}

TEST_F(KinectWithSensor, OpensThePresentSensorAndAnnouncesIt) {
    kinect->Initialize();
    EXPECT_TRUE(kinect->IsConnected());
    EXPECT_TRUE(sensor.IsTracking());
    EXPECT_EQ(sensor.InitializeFlags(), 9u);
    // Exactly one device-change message is sent for the sensor found present at initialization.
    EXPECT_EQ(listener.count, 1);

    // Shutdown already closes the sensor; the CloseSensor after it must not shut it down a second
    // time.
    kinect->Shutdown();
    kinect->CloseSensor();
    EXPECT_FALSE(kinect->IsConnected());
    EXPECT_EQ(sensor.ShutdownCount(), 1) << "a second close does nothing";
}

TEST_F(KinectWithSensor, FollowsTheFirstTrackedSkeletonUntilItIsLost) {
    kinect->Initialize();
    struct Step {
        std::initializer_list<int> tracked;
        int followed;
        int copiedFrom;
    };
    // Followed skeletons are picked by index, not by list order. With {5, 4}, skeleton 2 is gone
    // and 4 is the lowest tracked. With {0, 4}, the followed 4 is still tracked and is kept even
    // though 0 is lower. With {1, 3}, 4 is gone and 1 takes over.
    const Step steps[] = {
        {{}, -1, -1},   {{2}, 2, 2},
        {{2, 4}, 2, 2}, {{5, 4}, 4, 4},  // the player left: the first tracked in order takes over
        {{}, 4, 4},                      // nobody: the last joints stay
        {{0, 4}, 4, 4}, {{1, 3}, 1, 1},
    };
    for (const Step& step : steps) {
        Deliver(Frame(step.tracked));
        EXPECT_EQ(kinect->GetTrackedSkeleton(), step.followed);
        // Frame puts the left hand's y at 0.01 * (i + 1) * 8, and the read value is expected
        // negated. For skeleton 2 that is -0.24; with nothing yet copied it is 0.
        const float expected = step.copiedFrom < 0 ? 0.0f : -0.01f * float((step.copiedFrom + 1) * 8);
        EXPECT_FLOAT_EQ(kinect->GetJointPosition(SD::Kinect_::kLeftHand).y, expected);
    }
    // The sensor must have been given these smoothing parameters at some point during the run.
    const auto smoothing = sensor.LastSmoothing();
    ASSERT_TRUE(smoothing.has_value());
    EXPECT_FLOAT_EQ(smoothing->smoothing, 0.5f);
    EXPECT_FLOAT_EQ(smoothing->correction, 0.5f);
    EXPECT_FLOAT_EQ(smoothing->prediction, 0.5f);
    EXPECT_FLOAT_EQ(smoothing->jitterRadius, 0.05f);
    EXPECT_FLOAT_EQ(smoothing->maxDeviationRadius, 0.04f);
}

TEST_F(KinectWithSensor, JointsAreMappedAndClampedAndMotionFollowsTheFrames) {
    kinect->Initialize();
    struct Case {
        float x, y, z;
        SD::Vec3 want;
    };
    // As the cases show, x is halved and held to [-1, 1] (0.6 gives 0.3, while 3.0 and -5.0 end at
    // 1 and -1), y is negated without clamping, and z is kept.
    const Case cases[] = {
        {3.0f, 0.4f, 2.5f, {1.0f, -0.4f, 2.5f}},
        {-5.0f, -1.5f, 0.0f, {-1.0f, 1.5f, 0.0f}},
        {0.6f, 0.0f, 1.0f, {0.3f, 0.0f, 1.0f}},
    };
    // Starts at zero, so the first frame's previous position is zero and its motion is the whole
    // position.
    SD::Vec3 before{};
    for (const Case& c : cases) {
        SkeletonFrame frame = Frame({0});
        frame.skeletons[0].joints[SD::Kinect_::kLeftHand] = {c.x, c.y, c.z, 1};
        Deliver(frame);
        const SD::Vec3 hand = kinect->GetJointPosition(SD::Kinect_::kLeftHand);
        EXPECT_FLOAT_EQ(hand.x, c.want.x);
        EXPECT_FLOAT_EQ(hand.y, c.want.y);
        EXPECT_FLOAT_EQ(hand.z, c.want.z);
        const SD::Vec3 previous = kinect->GetPreviousPosition(SD::Kinect_::LeftHand);
        const SD::Vec3 motion = kinect->GetMotion(SD::Kinect_::LeftHand);
        EXPECT_FLOAT_EQ(previous.x, before.x);
        EXPECT_FLOAT_EQ(previous.y, before.y);
        EXPECT_FLOAT_EQ(motion.x, c.want.x - before.x);
        EXPECT_FLOAT_EQ(motion.z, c.want.z - before.z);
        // The mapped hand becomes the expected previous position for the next frame.
        before = hand;
    }

    SkeletonFrame frame = Frame({0});
    frame.skeletons[0].joints[SD::Kinect_::kHipCentre] = {0.2f, 1.0f, 2.0f, 1};
    frame.skeletons[0].joints[SD::Kinect_::kShoulderCentre] = {0.6f, 3.0f, 4.0f, 1};
    Deliver(frame);
    // The midpoint of the mapped hip (0.1, -1, 2) and shoulder (0.3, -3, 4) is (0.2, -2, 3).
    const SD::Vec3 torso = kinect->GetJointMidpoint();
    EXPECT_FLOAT_EQ(torso.x, 0.2f);
    EXPECT_FLOAT_EQ(torso.y, -2.0f);
    EXPECT_FLOAT_EQ(torso.z, 3.0f);
    const SD::Vec3 torsoMotion = kinect->GetMotion(SD::Kinect_::Torso);
    const SD::Vec3 torsoBefore = kinect->GetPreviousPosition(SD::Kinect_::Torso);
    // Only z is checked, against whatever torso position the earlier frames left.
    EXPECT_FLOAT_EQ(torsoMotion.z, 3.0f - torsoBefore.z);
}

TEST_F(KinectWithSensor, UpdateFlagsTheFirstAndSecondTrackedPlayers) {
    kinect->Initialize();
    struct Case {
        std::initializer_list<int> tracked;
        bool first, second;
    };
    // Skeleton indices do not decide the flags, only how many skeletons are tracked: one gives the
    // first flag, two or more give both.
    const Case cases[] = {{{1, 3}, true, true}, {{5}, true, false}, {{}, false, false}, {{0, 1, 2}, true, true}};
    for (const Case& c : cases) {
        Deliver(Frame(c.tracked));
        // The flags are only refreshed by Update, so it must follow each delivery.
        kinect->Update(0.016f);
        EXPECT_EQ(kinect->IsFirstPlayerTracked(), c.first);
        EXPECT_EQ(kinect->IsSecondPlayerTracked(), c.second);
    }
}

TEST_F(KinectWithSensor, TiltIsClampedToTheSensorsRange) {
    kinect->Initialize();
    struct Case {
        long asked, set;
    };
    // Asked angles are held to -27..27, and the clamped value is what reaches the sensor.
    for (Case c : {Case{40, 27}, Case{-100, -27}, Case{10, 10}, Case{-27, -27}}) {
        EXPECT_EQ(kinect->SetElevation(c.asked), c.set);
        EXPECT_EQ(sensor.ElevationAngle(), std::optional<long>(c.set));
    }
}

TEST_F(KinectWithSensor, ConnectsAndDisconnectsAreHandledOnTheMainThread) {
    sensor.Unplug();
    kinect->Initialize();
    EXPECT_FALSE(kinect->IsConnected());
    EXPECT_EQ(listener.count, 0);

    // Plugging in is only noted by the runtime; the Kinect_ acts on it at its next Update.
    sensor.Plug();
    EXPECT_FALSE(kinect->IsConnected()) << "nothing happens on the runtime's thread";
    kinect->Update(0.016f);
    EXPECT_TRUE(kinect->IsConnected());
    EXPECT_EQ(listener.count, 1);
    // The announcement comes from inside Update, so it arrives on the test's own thread.
    EXPECT_EQ(listener.thread, std::this_thread::get_id());
    Deliver(Frame({3}));
    EXPECT_EQ(kinect->GetTrackedSkeleton(), 3);

    sensor.Unplug();
    kinect->Update(0.016f);
    EXPECT_FALSE(kinect->IsConnected());
    // Unplugging closes the sensor, and it stops tracking.
    EXPECT_FALSE(sensor.IsTracking());

    sensor.Plug();
    kinect->Update(0.016f);
    EXPECT_TRUE(kinect->IsConnected());
    // Reconnecting announces again, making two messages in total.
    EXPECT_EQ(listener.count, 2);
    Deliver(Frame({1}));
    EXPECT_EQ(kinect->GetTrackedSkeleton(), 1) << "skeleton 3 is no longer tracked";
}

// Once shut down the system stops listening: a sensor plugged in afterwards is left closed.
TEST_F(KinectWithSensor, ShutdownStopsListeningForConnects) {
    sensor.Unplug();
    kinect->Initialize();
    // Shutdown happens while nothing is plugged in, so a later connect is the only way the sensor
    // could open.
    kinect->Shutdown();
    sensor.Plug();
    kinect->Update(0.016f);
    EXPECT_FALSE(kinect->IsConnected());
    EXPECT_FALSE(sensor.IsInitialized());
}

}  // namespace
