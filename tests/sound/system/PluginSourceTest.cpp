// Sounds whose audio a source plug-in makes, loaded from a bank file and posted through the
// Manager: the sine heard at its frequency, level and length, only on its first channel; the
// silence playing for its length with nothing on any channel; the tone generator heard.
#include <gtest/gtest.h>

#include <atomic>

#include "sound/engine/CSxEngine.h"
#include "sound/engine/playing/CSxPlayingMgr.h"
#include "sound/engine/plugin/SxPluginTable.h"
#include "sound/plugins/effects/CSxFXSrcAudioInput.h"
#include "sound/plugins/effects/SxFxObject.h"
#include "tests/platform/AudioDeviceControl.h"
#include "tests/sound/system/SoundSystemFixture.h"

using namespace soundtest;
namespace control = platform::audio::control;
namespace bw = bankwriter;

namespace {

// Packs each value as a 32-bit float and appends the mask as a 32-bit word only when it is
// nonzero. {1000, -6, 0.5} with 0x4 gives 16 bytes, {0.5, 0, 0} with 0 gives 12, and an empty list
// with 0x3F gives the lone 4 bytes that LayoutParams requires.
bw::Bytes Floats(std::initializer_list<float> values, uint32_t mask) {
    bw::Writer w;
    for (float v : values) w.F32(v);
    if (mask) w.U32(mask);
    return w.Take();
}

// A sound playing the plug-in with its block, and the event "Play_<name>" that plays it.
void AddPluginSound(bw::BankFile& bank, const std::string& name, uint32_t pluginID, bw::Bytes block,
                    SX::SxPluginType type = SX::SxPluginType_Source) {
    // The source is keyed by plug-in type, company 0 and the given ID, so it plays only where that
    // same key is registered; the block goes in unchanged as the plug-in's parameters.
    bw::Source source;
    source.pluginID = SX::SxPluginKey(type, 0, pluginID);
    source.pluginParams = std::move(block);
    // The three records are linked by IDs hashed from derived names: "Sine" gives the sound
    // "Sine_Sound", the event "Play_Sine" and its action "Play_Sine.play", and the tests post that
    // event.
    const std::string sound = name + "_Sound", event = "Play_" + name;
    bank.records.push_back(bw::Record(SX::SxHirc_Sound, bw::SoundBody(ID(sound.c_str()), source, bw::NodeBase())));
    // The action points at the sound and carries this bank's ID in its play parameters; the event
    // then lists that one action.
    bank.records.push_back(bw::Record(
        SX::SxHirc_Action,
        bw::ActionBody(ID((event + ".play").c_str()), 0x0403, ID(sound.c_str()), {}, {}, bw::PlayParams(4, bank.id))));
    bank.records.push_back(
        bw::Record(SX::SxHirc_Event, bw::EventBody(ID(event.c_str()), {ID((event + ".play").c_str())})));
}

// The three layout sounds share this ID, and RegisterLayoutSource registers the test's own plug-in
// under it for both source types.
constexpr uint32_t kLayoutSourceID = 900;

std::string PluginBank() {
    bw::BankFile bank;
    bank.id = ID("Synths");
    // The two sines share a plug-in and differ only in frequency and trailing mask; the third
    // float matches the 24000 frames, half a second at 48 kHz, that the sine test expects.
    AddPluginSound(bank, "Sine", 100, Floats({1000.0f, -6.0f, 0.5f}, 0x4));
    AddPluginSound(bank, "Left_Sine", 100, Floats({500.0f, -6.0f, 0.5f}, 0x3));
    // Mask 0 leaves the mask word out, so this block is only the three floats, 12 bytes.
    AddPluginSound(bank, "Silence", 101, Floats({0.5f, 0.0f, 0.0f}, 0));
    // An empty block leaves the plug-in to its defaults, which the tone-generator test expects to
    // hear.
    AddPluginSound(bank, "ToneGen", 102, {});
    // Seven raw bytes, fewer than the 16 the "Sine" block gives the same plug-in; the test expects
    // this sound to play nothing.
    AddPluginSound(bank, "Cut_Sine", 100, {0, 0, 0x7A, 0x44, 0, 0, 0});
    // No test registers a plug-in under this ID, so this sound is expected to fail to start.
    AddPluginSound(bank, "Unknown_Plugin", 999, {});
    // Both layout blocks are a single 4-byte mask, the only size LayoutParams accepts; Layout_51
    // must play and Layout_1F must fail to start.
    AddPluginSound(bank, "Layout_51", kLayoutSourceID, Floats({}, 0x3F));
    AddPluginSound(bank, "Layout_1F", kLayoutSourceID, Floats({}, 0x1F));
    // The same ID under the motion-source type makes a different key, which RegisterLayoutSource
    // also registers.
    AddPluginSound(bank, "Motion", kLayoutSourceID, Floats({}, 0x4), SX::SxPluginType_MotionSource);
    // Plays what the audio input callbacks, set in the input test, deliver.
    AddPluginSound(bank, "Audio_Input", 200, {});
    return BankBytes(bank);
}

// A source that asks for the channel layout its block names and plays a tenth of a second of
// 0.25 on every channel; it remembers the rate it was offered.
std::atomic<uint32_t> g_offeredRate{0};

// Parameters holding one channel mask for LayoutSource. Init replaces the default 0x4 and fails on
// any block that is not exactly four bytes.
struct LayoutParams final : SX::ISxPluginParam {
    SX::SXRESULT SetParam(int16_t, const void*, uint32_t) override { return SX::SX_Success; }
    // Returns a copy holding the same mask, or null when the allocator gives nothing.
    SX::ISxPluginParam* Clone(SX::ISxPluginMemAlloc* allocator) override {
        LayoutParams* copy = SX::SxFxNew<LayoutParams>(allocator);
        if (copy) copy->mask = mask;
        return copy;
    }
    SX::SXRESULT Init(SX::ISxPluginMemAlloc*, const void* block, uint32_t size) override {
        return SetParamsBlock(block, size);
    }
    SX::SXRESULT Term(SX::ISxPluginMemAlloc* allocator) override { return SX::SxFxDelete(this, allocator); }
    // The mask is copied out with memcpy, so the block needs no alignment; a 12- or 16-byte block
    // is refused rather than cut short.
    SX::SXRESULT SetParamsBlock(const void* block, uint32_t size) override {
        if (size != 4) return SX::SX_InvalidParameter;
        std::memcpy(&mask, block, 4);
        return SX::SX_Success;
    }
    uint32_t mask = 0x4;
};

// In Init the source asks for the layout its parameters hold and records the offered sample rate;
// Execute then plays 4800 frames of 0.25 and reports no more data.
struct LayoutSource final : SX::ISxSourcePlugin {
    SX::SXRESULT Term(SX::ISxPluginMemAlloc* allocator) override { return SX::SxFxDelete(this, allocator); }
    // Rewinds to the full 4800 frames, a tenth of a second at the 48 kHz that the layout test
    // expects to be offered.
    SX::SXRESULT Reset() override {
        left = 4800;
        return SX::SX_Success;
    }
    SX::SXRESULT GetPluginInfo(SX::SxPluginInfo& info) override {
        info.type = SX::SxPluginType_Source;
        return SX::SX_Success;
    }
    SX::SXRESULT Init(SX::ISxPluginMemAlloc*, SX::ISxSourcePluginContext*, SX::ISxPluginParam* params,
                      SX::SxAudioFormat& format) override {
        g_offeredRate = format.sampleRate;
        // The cast matches RegisterLayoutSource, which always pairs this source with LayoutParams.
        // Writing the mask into format is how the source asks for its layout; in the tests, a
        // layout the output does not play makes the start fail.
        format.channelMask = static_cast<LayoutParams*>(params)->mask;
        return SX::SX_Success;
    }
    float GetDuration() const override { return 100.0f; }
    SX::SXRESULT StopLooping() override { return SX::SX_Success; }
    SX::SXRESULT Seek(uint32_t) override { return SX::SX_Success; }
    SX::SXRESULT TimeSkip(uint32_t&) override { return static_cast<SX::SXRESULT>(0); }
    // Fills every channel the buffer has, so each channel of a 5.1 voice gets 0.25. With buffers
    // of 1024 frames, the 4800 frames go as four full blocks and then one of 704.
    void Execute(SX::SxAudioBuffer* buffer) override {
        const uint32_t n = std::min<uint32_t>(left, buffer->maxFrames);
        for (uint32_t c = 0; c < buffer->Channels(); ++c) std::fill_n(buffer->Channel(c), n, 0.25f);
        left -= n;
        buffer->validFrames = uint16_t(n);
        // NoMoreData goes out with the last, partial block, on the same call that empties left.
        buffer->state = left ? SX::SX_DataReady : SX::SX_NoMoreData;
    }
    uint32_t left = 4800;
};

// Creators handed to RegisterPlugin. Both allocate through the allocator they are given, and each
// object deletes itself through the allocator passed to its Term.
SX::ISxPlugin* CreateLayoutSource(SX::ISxPluginMemAlloc* allocator) { return SX::SxFxNew<LayoutSource>(allocator); }
SX::ISxPluginParam* CreateLayoutParams(SX::ISxPluginMemAlloc* allocator) {
    return SX::SxFxNew<LayoutParams>(allocator);
}

// The game's side of the audio input: a stereo 1 kHz tone, a quarter of full scale on the left
// and an eighth on the right, in the sample format the game names for the voice.
struct InputFormat {
    uint8_t sampleType;  // 1 floats, 0 signed integers
    uint32_t bytes;      // a sample
    bool planar;
};
// The format the current case names, read by both input callbacks.
InputFormat g_inputFormat;
// Running frame count that keeps the tone's phase continuous across Execute calls; each input case
// resets it to 0.
uint32_t g_inputFrame = 0;

// Reports a stereo input in the chosen sample type. 16-bit gives 16 bits a sample and a 4-byte
// block for the two channels; the 3-byte case gives 24 bits and a 6-byte block, the size the test
// expects to fail.
void InputFormatOf(uint32_t, SX::SxAudioFormat& format) {
    format.channelMask = 0x3;
    format.sampleType = g_inputFormat.sampleType;
    format.bitsPerSample = 8 * g_inputFormat.bytes;
    format.blockAlign = 2 * g_inputFormat.bytes;
    format.interleaved = g_inputFormat.planar;  // the layout flag: set for planar
}

// Fills all maxFrames frames on every call and always reports DataReady, so the input never ends
// by itself; the test stops its voice by playing ID.
void InputExecute(uint32_t, SX::SxAudioBuffer* buffer) {
    const uint32_t frames = buffer->maxFrames;
    auto* bytes = reinterpret_cast<uint8_t*>(buffer->data);
    for (uint32_t i = 0; i < frames; ++i, ++g_inputFrame) {
        // At 48000 frames a second, the 1000 Hz tone takes 48 frames a cycle.
        const double tone = std::sin(2 * 3.14159265358979 * 1000.0 * g_inputFrame / 48000.0);
        for (uint32_t c = 0; c < 2; ++c) {
            const double v = tone * (c == 0 ? 0.25 : 0.125);
            if (g_inputFormat.planar) {
                buffer->Channel(c)[i] = static_cast<float>(v);
                continue;
            }
            // Interleaved samples sit left then right for each frame. At 16 bits, frame 10's right
            // sample starts at byte (10·2 + 1)·2 = 42.
            uint8_t* at = bytes + (size_t(i) * 2 + c) * g_inputFormat.bytes;
            // Floats are copied unchanged. The integer branches scale by the type's largest value,
            // and with |v| ≤ 0.25 no product comes near overflow. At 8 bits the left peak becomes
            // lrint(31.75) = 32, a coarse step that the test allows for with a wider tolerance.
            if (g_inputFormat.sampleType == 1) {
                const float f = static_cast<float>(v);
                std::memcpy(at, &f, 4);
            } else if (g_inputFormat.bytes == 1) {
                *at = static_cast<uint8_t>(static_cast<int8_t>(std::lrint(v * 127)));
            } else if (g_inputFormat.bytes == 2) {
                const auto s = static_cast<int16_t>(std::lrint(v * 32767));
                std::memcpy(at, &s, 2);
            } else {
                const auto s = static_cast<int32_t>(std::lrint(v * 2147483647.0));
                std::memcpy(at, &s, 4);
            }
        }
    }
    buffer->validFrames = static_cast<uint16_t>(frames);
    buffer->state = SX::SX_DataReady;
}

// Every test loads Synths.bnk, which SetUp writes into the fixture's temporary tree under Audio/,
// where Settings finds the banks it names.
class PluginSources : public ManagerFrames {
protected:
    void SetUp() override {
        ManagerFrames::SetUp();
        tree.Write("Audio/Synths.bnk", PluginBank());
    }
    void RegisterLayoutSource() {
        // Registers the same two creators at company 0 under both source types, the keys
        // AddPluginSound builds for ID 900. A failed ASSERT here ends only this helper.
        for (SX::SxPluginType type : {SX::SxPluginType_Source, SX::SxPluginType_MotionSource})
            ASSERT_EQ(SX::SoundEngine::RegisterPlugin(type, 0, kLayoutSourceID, CreateLayoutSource, CreateLayoutParams),
                      SX::SX_Success);
    }
    // Posts the event after a few quiet frames and captures the frames after it.
    Capture Play(SD::Manager& manager, const char* event, int frames, SX::SxPlayingID* id = nullptr) {
        // With the audio thread stopped, frames are rendered only by RunFrames here, so the
        // capture lines up with the frames run; each test restarts the thread before Term.
        SX::SxEngine().AudioMgr().StopThread();
        control::StartCapture();
        RunFrames(manager, 3);
        // The capture holds 16-bit samples across all channels: three stereo frames of 1024 give
        // 12288 bytes, or 3072 frames, the index at which the event is posted.
        const size_t before = control::CapturedBytes() / 2 / control::CapturedFormat().channels;
        const SX::SxPlayingID posted = manager.PostEvent(event, 0);
        EXPECT_NE(posted, 0u) << event;
        if (id) *id = posted;
        RunFrames(manager, frames);
        Capture capture = TakeCapture();
        control::StopCapture();
        // Dropping the quiet lead-in makes index 0 the moment of the post, so heard.first counts
        // frames from it.
        capture.left.erase(capture.left.begin(), capture.left.begin() + long(before));
        capture.right.erase(capture.right.begin(), capture.right.begin() + long(before));
        return capture;
    }
};

TEST_F(PluginSources, TheSineIsHeardAtItsFrequencyLevelAndLength) {
    SD::Manager manager(Settings("Synths.bnk"));
    manager.Init();
    ASSERT_TRUE(manager.Failures().empty());
    const Capture capture = Play(manager, "Play_Sine", 40);
    const Heard heard = Listen(capture.left);
    // The sine must start within two 1024-frame blocks of the post and last 24000 frames, within
    // 1%.
    EXPECT_LT(heard.first, 2u * 1024u);
    EXPECT_NEAR(double(heard.last - heard.first), 24000.0, 240.0);
    EXPECT_NEAR(heard.frequency, 1000.0, 5.0);
    // -6 dB on the centre reaches each front speaker at a further -3 dB.
    EXPECT_NEAR(heard.peak, std::pow(10.0, -6.0 / 20.0) * std::sqrt(0.5), 0.01);
    // The expected peak is 0.501 × 0.707 ≈ 0.354, and the right speaker must match it, so the
    // centre is split evenly.
    EXPECT_NEAR(Listen(capture.right).peak, heard.peak, 0.01);
    RestartAudioThread();
    manager.Term();
}

TEST_F(PluginSources, AStereoSineSoundsOnTheLeftAloneAndTheRightStaysSilent) {
    SD::Manager manager(Settings("Synths.bnk"));
    manager.Init();
    const Capture capture = Play(manager, "Play_Left_Sine", 40);
    const Heard left = Listen(capture.left);
    EXPECT_NEAR(left.frequency, 500.0, 5.0);
    EXPECT_NEAR(left.peak, std::pow(10.0, -6.0 / 20.0), 0.01);
    // The right channel must be exactly zero, not merely quiet, while the left peak above is the
    // full 0.501 with no split between speakers.
    EXPECT_EQ(Listen(capture.right).peak, 0.0);
    RestartAudioThread();
    manager.Term();
}

TEST_F(PluginSources, TheSilencePlaysForItsLengthWithNothingOnAnyChannel) {
    SD::Manager manager(Settings("Synths.bnk"));
    manager.Init();
    SX::SxPlayingID id = 0;
    const Capture during = Play(manager, "Play_Silence", 20, &id);
    EXPECT_TRUE(SX::SxEngine().PlayingMgr().IsActive(id)) << "a voice is still playing it after 0.43 s";
    EXPECT_EQ(Listen(during.left).peak, 0.0);
    EXPECT_EQ(Listen(during.right).peak, 0.0);
    // 20 frames of 1024 are 20480 frames, about 0.43 s, short of the half second; ten more bring
    // the total to 30720, about 0.64 s, past it.
    RunFrames(manager, 10);
    EXPECT_FALSE(SX::SxEngine().PlayingMgr().IsActive(id)) << "it ended after its half second";
    RestartAudioThread();
    manager.Term();
}

TEST_F(PluginSources, TheToneGeneratorsDefaultToneIsHeard) {
    SD::Manager manager(Settings("Synths.bnk"));
    manager.Init();
    const Capture capture = Play(manager, "Play_ToneGen", 60);
    const Heard heard = Listen(capture.left);
    // 60 blocks capture 61440 frames, enough for the 48480-frame length expected, about 1.01 s.
    EXPECT_NEAR(heard.frequency, 440.0, 5.0);
    EXPECT_NEAR(double(heard.last - heard.first), 48480.0, 600.0);
    EXPECT_NEAR(heard.peak, 0.98855 * std::sqrt(0.5), 0.02);
    RestartAudioThread();
    manager.Term();
}

TEST_F(PluginSources, APlugInAsking51Plays51AndOneAskingALayoutNotPlayedFailsToStart) {
    SD::Manager manager(Settings("Synths.bnk"));
    manager.Init();
    RegisterLayoutSource();
    SX::SxPlayingID id = 0;
    // Three frames are enough for the unplayable layout to be refused and its voice dropped before
    // the 5.1 sound is tried.
    const Capture unplayable = Play(manager, "Play_Layout_1F", 3, &id);
    EXPECT_EQ(Listen(unplayable.left).peak, 0.0);
    EXPECT_FALSE(SX::SxEngine().PlayingMgr().IsActive(id)) << "the voice that could not start is gone";
    // Ten blocks, 10240 frames, hold all 4800 of the source's frames.
    const Capture surround = Play(manager, "Play_Layout_51", 10);
    const Heard heard = Listen(surround.left);
    EXPECT_GT(heard.peak, 0.25) << "left, centre and surround folded into the left speaker";
    EXPECT_NEAR(double(heard.last - heard.first), 4800.0, 240.0) << "less the fade-in";
    // The last Init came from Layout_51, a plain source, so the rate offered is the output's 48
    // kHz; the motion test expects 375 instead.
    EXPECT_EQ(g_offeredRate.load(), 48000u);
    RestartAudioThread();
    manager.Term();
}

TEST_F(PluginSources, ACutParameterBlockOrAnUnregisteredPlugInPlaysNothingAndTheRestPlaysOn) {
    SD::Manager manager(Settings("Synths.bnk"));
    manager.Init();
    // Each failure must leave no voice and nothing heard; the sine played after them shows the
    // engine still renders.
    for (const char* event : {"Play_Cut_Sine", "Play_Unknown_Plugin"}) {
        SCOPED_TRACE(event);
        SX::SxPlayingID id = 0;
        const Capture capture = Play(manager, event, 3, &id);
        EXPECT_EQ(Listen(capture.left).peak, 0.0);
        EXPECT_FALSE(SX::SxEngine().PlayingMgr().IsActive(id));
    }
    EXPECT_NEAR(Listen(Play(manager, "Play_Sine", 30).left).frequency, 1000.0, 5.0);
    RestartAudioThread();
    manager.Term();
}

TEST_F(PluginSources, TheAudioInputIsHeardAtItsLevelInEverySampleFormatTheGameNames) {
    SD::Manager manager(Settings("Synths.bnk"));
    manager.Init();
    // The callbacks are set before the first post and removed before RestartAudioThread and Term.
    SX::SetAudioInputCallbacks(InputExecute, InputFormatOf, nullptr);
    const struct Case {
        const char* what;
        InputFormat format;
        bool plays = true;
    } cases[] = {
        {"planar floats", {1, 4, true}},
        {"interleaved floats", {1, 4, false}},
        {"8-bit interleaved", {0, 1, false}},
        {"16-bit interleaved", {0, 2, false}},
        {"32-bit interleaved", {0, 4, false}},
        {"24-bit interleaved: a size not played fails the start", {0, 3, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sets the format that InputFormatOf reports and restarts the tone at frame 0.
        g_inputFormat = c.format;
        g_inputFrame = 0;
        SX::SxPlayingID id = 0;
        const Capture capture = Play(manager, "Play_Audio_Input", 12, &id);
        if (!c.plays) {
            EXPECT_FALSE(SX::SxEngine().PlayingMgr().IsActive(id));
            EXPECT_EQ(Listen(capture.left).peak, 0.0);
            continue;
        }
        // The input never ends on its own, so it is stopped here, and three frames let it go
        // before the next case posts.
        EXPECT_TRUE(SX::SxEngine().PlayingMgr().IsActive(id)) << "the input plays on";
        SX::SoundEngine::StopPlayingID(id);
        RunFrames(manager, 3);
        // A stereo voice puts each channel on its own speaker at full gain; 8 bits round.
        const double within = c.format.bytes == 1 ? 0.01 : 0.002;
        // The expected peaks are the levels InputExecute writes, 0.25 on the left and 0.125 on the
        // right.
        const Heard left = Listen(capture.left), right = Listen(capture.right);
        EXPECT_NEAR(left.peak, 0.25, within);
        EXPECT_NEAR(right.peak, 0.125, within);
        EXPECT_NEAR(left.frequency, 1000.0, 5.0);
    }
    SX::RemoveAudioInputCallbacks(InputExecute);
    RestartAudioThread();
    manager.Term();
}

TEST_F(PluginSources, AMotionSourceRunsAt375Hz) {
    SD::Manager manager(Settings("Synths.bnk"));
    manager.Init();
    RegisterLayoutSource();
    // Cleared so that a rate left over from an earlier test cannot pass.
    g_offeredRate = 0;
    Play(manager, "Play_Motion", 3);
    EXPECT_EQ(g_offeredRate.load(), 375u);
    RestartAudioThread();
    manager.Term();
}

}  // namespace
