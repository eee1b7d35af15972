// The audio frame's steps in their order, observed on the running engine through what each
// step does: a message applied, the behavioral extensions called, a path moved to the frame's
// position, a voice started and rendered, its instance ended, and the motion device's result
// sent once the frames are done.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SxTestPlugins.h"
#include "SxVoiceFixture.h"
#include "sound/engine/base/SxBehavioralExtensions.h"
#include "sound/engine/CSxEngine.h"
#include "sound/engine/lower/CSxLEngine.h"
#include "sound/engine/motion/CSxMotionDeviceMgr.h"
#include "sound/engine/paths/CSxPathMgr.h"
#include "sound/engine/plugin/ISxMotionMixBus.h"
#include "tests/sound/engine/SxAudioMgrProbe.h"

using namespace sxtest;

namespace {

// The motion device's plug-in ID, registered under the test company and added for player 0.
constexpr uint16_t kMotionDevice = 31;
// The value posted through SetPanningRule, which Look watches for on the lower engine.
constexpr uint32_t kPanningRule = 1;
// The second sound and its event. As with every event here, the event's play action has ID event +
// 1.
constexpr SxUniqueID kSecondSound = 101, kSecondEvent = 1100;

// An ordered log of each frame step seen. The tests compare it in full against the expected
// sequence.
std::vector<std::string> g_calls;
// Keeps "message" from being logged more than once, because Look runs at the start of every hook.
bool g_messageSeen = false;

// What became visible since the last look: the panning rule message applied.
void Look() {
    // Each hook calls Look before logging its own step, so the message is logged before the first
    // step that runs after it was applied.
    if (!g_messageSeen && CSxLEngine::PanningRule() == kPanningRule) {
        g_messageSeen = true;
        g_calls.push_back("message");
    }
}

void OnVoice(SxCallbackType type, SxCallbackInfo*) {
    Look();
    // The labels name the frame step in which each callback arrives: duration callbacks come with
    // the limiter step, end-of-event callbacks with the command step.
    if (type == SxCallback_Duration) g_calls.push_back("limiters");
    if (type == SxCallback_EndOfEvent) g_calls.push_back("commands");
}

void FirstExtension(bool) {
    Look();
    g_calls.push_back("ext1");
}
void SecondExtension(bool) {
    Look();
    g_calls.push_back("ext2");
}
void SelfRemovingExtension(bool) {
    g_calls.push_back("self");
    // It removes itself while the extension list is being called, and the rest of the list must
    // still be called.
    SxBehavioralExtensions::Remove(SelfRemovingExtension);
}

// A path user whose x is the number of frames its path has run.
struct PathUser : ISxPathUser {
    void SetPathPosition(const SxVector& position) override {
        Look();
        // The path runs from x 0 to x 10 over ten frames, so the rounded x gives the number of
        // frames run.
        g_calls.push_back("paths " + std::to_string(std::lround(position.x)));
    }
};

class TestMotionDevice final : public ISxMotionMixBus {
public:
    // Frees the device through the same allocator Make used in CreateMotionDevice.
    SXRESULT Term(ISxPluginMemAlloc* allocator) override { return Destroy(this, allocator); }
    SXRESULT Reset() override { return SX_Success; }
    SXRESULT GetPluginInfo(SxPluginInfo& info) override {
        info.type = SxPluginType_MotionDevice;
        return SX_Success;
    }
    SXRESULT Init(ISxPluginMemAlloc*, const SxPlatformInitSettings*, int32_t, void*) override { return SX_Success; }
    SXRESULT MixAudio(SxAudioBuffer*) override { return SX_Success; }
    SXRESULT MixMotion(SxAudioBuffer*) override { return SX_Success; }
    SXRESULT EndFrame() override { return SX_Success; }
    SXRESULT SendNextPair() override {
        Look();
        // Logged once per Perform, after all the frames that Perform rendered.
        g_calls.push_back("motion");
        return SX_Success;
    }
    void Stop() override {}
    float TakePeak() override { return 0.0f; }
    bool IsActive() override { return true; }
    uint32_t GetChannelMask() override { return 0x3; }
    void SetVolume(float) override {}
};

ISxPlugin* CreateMotionDevice(ISxPluginMemAlloc* allocator) { return Make<TestMotionDevice>(allocator); }

class AudioFrame : public VoiceFixture {
protected:
    void SetUp() override {
        VoiceFixture::SetUp();
        g_calls.clear();
        g_messageSeen = false;
        // The factory must be registered before the device can be added for player 0.
        ASSERT_EQ(MotionEngine::RegisterMotionDevice(kTestCompany, kMotionDevice, CreateMotionDevice), SX_Success);
        ASSERT_EQ(MotionEngine::AddPlayerMotionDevice(0, kTestCompany, kMotionDevice, nullptr), SX_Success);
        // Half a frame of tone: each sound starts and ends in one frame.
        g_media = QV::media::Build(QV::media::Sine(1000.0, 0.5, 512, 48000, 0x4), QV::media::Encoding::Pcm16);
        // The second sound plays the same tone from its own media ID.
        g_mediaByID[kMedia + 1] = g_media;
        LoadSound({});
        // The second sound's play waits a little more than one frame.
        bw::Source source;
        source.pluginID = 1 << 16 | 1;
        source.mediaID = kMedia + 1;
        source.size = static_cast<uint32_t>(g_media.size());
        const bw::Bytes chunk = bw::HircChunk({
            bw::Record(SxHirc_Sound, bw::SoundBody(kSecondSound, source, bw::NodeBase())),
            bw::Record(SxHirc_Action, bw::ActionBody(kSecondEvent + 1, 0x0403, kSecondSound,
                                                     {bw::PropI(SxProp_DelayTime, 22)}, {}, bw::PlayParams(4, 0))),
            bw::Record(SxHirc_Event, bw::EventBody(kSecondEvent, {kSecondEvent + 1})),
        });
        ASSERT_EQ(SxReadHircChunk(chunk.data(), static_cast<uint32_t>(chunk.size()), loaded), SX_Success);
        SoundEngine::RenderAudio();
        SxEngine().AudioMgr().Perform();
        // A render and one Perform let the engine pick up the added device before Active is
        // checked.
        ASSERT_NE(CSxMotionDeviceMgr::Active(), nullptr);
        // A path of ten frames from x 0 to x 10.
        static const SxPathVertex vertices[] = {{0, 0, 0, 210}, {10, 0, 0, 210}};
        static const SxPathListItem list[] = {{vertices, 2, 0, 0}};
        // Path manager calls are made with g_csMain held.
        platform::Lock lock(g_csMain);
        path = SxEngine().PathMgr().AddPathToList();
        ASSERT_NE(path, nullptr);
        SxEngine().PathMgr().AddPathUser(path);
        ASSERT_EQ(SxEngine().PathMgr().AddPBI(path, &user), SX_Success);
        ASSERT_EQ(SxEngine().PathMgr().SetPathsList(path, list, 1, 0, false, nullptr), SX_Success);
        ASSERT_EQ(SxEngine().PathMgr().Start(path, nullptr), SX_Success);
        // Drops whatever set-up logged, so each test sees only its own frames.
        g_calls.clear();
    }
    void TearDown() override {
        // The path is null when set-up stopped before adding it, and then there is nothing to
        // remove.
        if (path) {
            platform::Lock lock(g_csMain);
            SxEngine().PathMgr().RemovePBI(path, &user);
            SxEngine().PathMgr().RemovePathUser(path);
        }
        // Removes the extensions the test added, so they are not called again in the next test.
        SxBehavioralExtensions::Clear();
        VoiceFixture::TearDown();
    }
    static void PostPanningRule() {
        ASSERT_EQ(SoundEngine::SetPanningRule(kPanningRule), SX_Success);
        // RenderAudio queues the message. The next Perform applies it before its first frame.
        SoundEngine::RenderAudio();
    }
    PathUser user;
    CSxPath* path = nullptr;
};

TEST_F(AudioFrame, EachBufferRunsTheFrameInItsFixedOrder) {
    SxBehavioralExtensions::Add(FirstExtension);
    SxBehavioralExtensions::Add(SecondExtension);
    const uint32_t flags = SxCallback_Duration | SxCallback_EndOfEvent;
    SoundEngine::PostEvent(kEvent, kGameObject, flags, OnVoice);
    SoundEngine::PostEvent(kSecondEvent, kGameObject, flags, OnVoice);
    PostPanningRule();
    // Taken before Perform, so the difference counts the buffers that one Perform rendered.
    const uint32_t frames = qvtest::AudioMgrProbe::FrameCounter();
    // 0.043 s at 48000 Hz is 2064 samples, which is two whole 1024-sample buffers.
    clock.Advance(0.043);  // two buffers due at 48000 Hz
    SxEngine().AudioMgr().Perform();
    // The message is applied once, first. Each frame then calls the extensions in reverse order of
    // adding, moves the path one step, and runs the limiters, then the commands. Motion is sent
    // once, after both frames.
    const std::vector<std::string> expected = {"message", "ext2", "ext1",    "paths 1",  "limiters", "commands",
                                               "ext2",    "ext1", "paths 2", "limiters", "commands", "motion"};
    EXPECT_EQ(g_calls, expected);
    EXPECT_EQ(qvtest::AudioMgrProbe::FrameCounter() - frames, 2u);
}

TEST_F(AudioFrame, AWakeWithNoBufferOnlyAppliesMessages) {
    PostPanningRule();
    const uint32_t frames = qvtest::AudioMgrProbe::FrameCounter();
    // No time has passed since set-up, so no buffer is due.
    SxEngine().AudioMgr().Perform();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"message", "motion"}));
    EXPECT_EQ(qvtest::AudioMgrProbe::FrameCounter() - frames, 0u);
}

TEST_F(AudioFrame, AnExtensionMayRemoveItselfWhileCalled) {
    SxBehavioralExtensions::Add(FirstExtension);
    SxBehavioralExtensions::Add(SelfRemovingExtension);
    SxBehavioralExtensions::Add(SecondExtension);
    // Two calls show that the self-removing extension is called in the first and skipped in the
    // second.
    SxBehavioralExtensions::Call(false);
    SxBehavioralExtensions::Call(false);
    // Extensions are called in reverse order of adding. The one that removes itself does not stop
    // ext1 from being called in the same pass.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"ext2", "self", "ext1", "ext2", "ext1"}));
    // It already removed itself, so a second removal finds nothing.
    EXPECT_EQ(SxBehavioralExtensions::Remove(SelfRemovingExtension), SX_Fail);
}

}  // namespace
