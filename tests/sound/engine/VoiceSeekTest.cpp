// Seeks and breaks posted to a playing sound, heard at the device: a seek after a break, either
// while its stream still fills, a break of a chain's next item still filling, a seek snapped to a
// marker, and one told to a source plug-in of the game's own.
#include "SxMemoryStreams.h"
#include "SxTestPlugins.h"
#include "SxVoiceFixture.h"
#include "sound/engine/containers/CSxPlayList.h"

using namespace sxtest;

namespace {

constexpr SxUniqueID kFile = 88, kStreamedItem = 201, kChain = 51;
constexpr uint32_t kNotedSeekSourceID = 9;

// What the game asks of the sound before an audio frame.
enum class Ask { Break, SeekMs, SeekFraction };
struct Step {
    int frame;
    Ask ask;
    float value;
    bool snap;
};

class VoiceSeek : public WithMemoryStreams<VoiceFixture> {
protected:
    // One second of a 1 kHz tone, looped over its region (else over the whole sound) when it
    // has more than one pass; streamed from a file, or held in memory.
    void LoadTone(QV::media::Encoding encoding, int loops, bool streamed, const std::vector<QV::media::Cue>& cues = {},
                  bool region = false) {
        QV::media::Signal signal = QV::media::Sine(1000.0, 0.5, 48000, 48000, 0x4);
        signal.cues = cues;
        signal.loop = region;
        signal.loopStart = 64 * 188;
        signal.loopEnd = 64 * 188 + 24000 - 1;
        const uint32_t codec = encoding == QV::media::Encoding::Adpcm ? 2 : 1;
        if (!streamed) {
            g_media = QV::media::Build(signal, encoding);
            LoadSound({bw::PropI(SxProp_LoopCount, loops)}, codec);
            return;
        }
        streams.files[kFile] = QV::media::Build(signal, encoding);
        LoadSource(StreamedSource(kFile, codec), {bw::PropI(SxProp_LoopCount, loops)});
    }
    // Posts the event, asks as the steps say and runs until it ends (and a few frames more) or
    // maxFrames have passed, capturing the device's left channel.
    std::vector<float> Play(const std::vector<Step>& steps, int maxFrames = 240) {
        control::StartCapture();
        SoundEngine::PostEvent(kEvent, kGameObject, SxCallback_EndOfEvent, OnEvent);
        for (int frame = 0, after = 0; frame < maxFrames && after < 3; ++frame) {
            for (const Step& step : steps) {
                if (step.frame != frame) continue;
                if (step.ask == Ask::Break)
                    SoundEngine::ExecuteActionOnEvent(kEvent, SxActionOnEvent_Break, kGameObject);
                else if (step.ask == Ask::SeekFraction)
                    SoundEngine::SeekOnEvent(kEvent, kGameObject, step.value, step.snap);
                else
                    SoundEngine::SeekOnEvent(kEvent, kGameObject, static_cast<int32_t>(step.value), step.snap);
            }
            Frame();
            if (!g_ended.empty()) ++after;
        }
        return TakeLeft();
    }
    // Frames the tone was heard for, from its first to its last frame above half its peak.
    static double Heard(const std::vector<float>& left) {
        const Tone tone = Measure(left);
        return double(tone.last - tone.first);
    }
};

TEST_F(VoiceSeek, ASeekAfterABreakPlaysThePassItLandsInToTheEnd) {
    // Two frames are heard, then the break and a seek to 500 ms: the rest of the sound from there.
    struct Case {
        const char* what;
        int loops;
        bool streamed;
    } cases[] = {
        {"looping forever", 0, false},
        {"three passes", 3, false},
        {"looping forever, streamed", 0, true},
        {"three passes, streamed", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        LoadTone(QV::media::Encoding::Pcm16, c.loops, c.streamed);
        const std::vector<float> left = Play({{2, Ask::Break, 0.0f, false}, {2, Ask::SeekMs, 500.0f, false}});
        EXPECT_EQ(g_ended.size(), 1u) << "the sound ends";
        EXPECT_NEAR(Heard(left), 2048.0 + 24000.0, 1600.0);
    }
}

TEST_F(VoiceSeek, ASeekWhileTheStreamFillsIsTakenOnceItIsReady) {
    // The stream has nothing for four frames; the seek comes in the second: 750 ms (or three
    // quarters) of the one second lie behind the start.
    struct Case {
        const char* what;
        QV::media::Encoding encoding;
        Ask ask;
        float value;
    } cases[] = {
        {"PCM, by time", QV::media::Encoding::Pcm16, Ask::SeekMs, 750.0f},
        {"ADPCM, by time", QV::media::Encoding::Adpcm, Ask::SeekMs, 750.0f},
        {"PCM, by fraction", QV::media::Encoding::Pcm16, Ask::SeekFraction, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        streams.notReadyFrames = 4;
        LoadTone(c.encoding, 1, true);
        const std::vector<float> left = Play({{1, c.ask, c.value, false}});
        EXPECT_EQ(g_ended.size(), 1u) << "the sound ends";
        EXPECT_NEAR(Heard(left), 12000.0, 1600.0);
    }
}

TEST_F(VoiceSeek, ABreakWhileTheStreamFillsIsTakenOnceItIsReady) {
    // The stream has nothing for four frames: the break, and a seek beside it, wait for it and
    // are taken in the order they came.
    struct Case {
        const char* what;
        int loops;
        std::vector<Step> steps;
        double heard;
    } cases[] = {
        {"looping forever, broken in the play's own frame", 0, {{0, Ask::Break, 0.0f, false}}, 48000.0},
        {"three passes, broken at frame 1", 3, {{1, Ask::Break, 0.0f, false}}, 48000.0},
        {"one pass, broken at frame 1", 1, {{1, Ask::Break, 0.0f, false}}, 48000.0},
        {"looping forever, broken then sought to 500 ms",
         0,
         {{1, Ask::Break, 0.0f, false}, {1, Ask::SeekMs, 500.0f, false}},
         24000.0},
        // 1.5 s into three passes is half way through the second; the break plays that pass out.
        {"three passes, sought to 1500 ms then broken",
         3,
         {{1, Ask::SeekMs, 1500.0f, false}, {2, Ask::Break, 0.0f, false}},
         24000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        streams.notReadyFrames = 4;
        LoadTone(QV::media::Encoding::Pcm16, c.loops, true);
        const std::vector<float> left = Play(c.steps);
        EXPECT_EQ(g_ended.size(), 1u) << "the sound ends";
        EXPECT_NEAR(Heard(left), c.heard, 1600.0);
    }
}

TEST_F(VoiceSeek, ABreakOfAChainsNextItemStillFillingPlaysItsPassToTheEnd) {
    // A sequence joined sample-accurately: a tenth of a second in memory, then the streamed
    // tone looping forever, whose stream has nothing for ten frames after it is made (with the
    // first item's start), so the voice waits for it once the first item ends. The break comes
    // while it waits: the tone plays one pass and the chain ends.
    streams.notReadyFrames = 10;
    g_media = QV::media::Build(QV::media::Sine(1000.0, 0.5, 4800, 48000, 0x4), QV::media::Encoding::Pcm16);
    streams.files[kFile] =
        QV::media::Build(QV::media::Sine(1000.0, 0.5, 48000, 48000, 0x4), QV::media::Encoding::Pcm16);
    bw::NodeBase item;
    item.parentID = kChain;
    bw::NodeBase looping = item;
    looping.props = {bw::PropI(SxProp_LoopCount, 0)};
    bw::RanSeq sequence;
    sequence.playMode = 1;
    sequence.continuous = true;
    sequence.resetAtEachPlay = true;
    sequence.transitionMode = 4;
    sequence.children = {kSound, kStreamedItem};
    sequence.playList = {{kSound, CSxPlayList::kDefaultWeight}, {kStreamedItem, CSxPlayList::kDefaultWeight}};
    LoadRecords({
        bw::Record(SxHirc_Sound, bw::SoundBody(kSound, MemorySource(kMedia), item)),
        bw::Record(SxHirc_Sound, bw::SoundBody(kStreamedItem, StreamedSource(kFile), looping)),
        bw::Record(SxHirc_RanSeq, bw::RanSeqBody(kChain, bw::NodeBase(), sequence)),
        bw::Record(SxHirc_Action, bw::ActionBody(kEvent + 1, 0x0403, kChain, {}, {}, bw::PlayParams(4, 0))),
        bw::Record(SxHirc_Event, bw::EventBody(kEvent, {kEvent + 1})),
    });
    SoundEngine::RegisterGameObj(kGameObject);
    const std::vector<float> left = Play({{8, Ask::Break, 0.0f, false}});
    EXPECT_EQ(g_ended.size(), 1u) << "the chain ends";
    const std::vector<float> second(left.begin() + std::min<size_t>(left.size(), 8 * 1024), left.end());
    EXPECT_NEAR(Heard(second), 48000.0, 1600.0);
}

TEST_F(VoiceSeek, ASnappedSeekGoesToTheNearestMarker) {
    struct Case {
        const char* what;
        int loops;
        bool region;  // a loop region of 24000 frames from frame 12032, else the whole sound
        std::vector<QV::media::Cue> cues;
        Step seek;
        double heard;  // frames from the start of the sound to its end
    } cases[] = {
        {"500 ms: the marker after it",
         1,
         false,
         {{1, 10000, ""}, {2, 30000, ""}},
         {2, Ask::SeekMs, 500.0f, true},
         2048.0 + 18000.0},
        {"three tenths: the marker before them",
         1,
         false,
         {{1, 10000, ""}, {2, 30000, ""}},
         {2, Ask::SeekFraction, 0.3f, true},
         2048.0 + 38000.0},
        // 750 ms lies in the first of three passes, nearest the marker past the loop end: 40000
        // frames into the play is 16000 into its second pass, 56000 before its end.
        {"a marker past the loop end: inside the loop, a pass fewer",
         3,
         true,
         {{1, 2000, ""}, {2, 40000, ""}},
         {2, Ask::SeekMs, 750.0f, true},
         2048.0 + 56000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        LoadTone(QV::media::Encoding::Pcm16, c.loops, false, c.cues, c.region);
        const std::vector<float> left = Play({c.seek});
        EXPECT_EQ(g_ended.size(), 1u) << "the sound ends";
        EXPECT_NEAR(Heard(left), c.heard, 1600.0);
    }
}

// Every seek a source plug-in of the game's own was told of, in frames.
std::vector<uint32_t> g_toldSeeks;

// Two seconds of a level at 24 kHz, noting the seeks it is told of.
class NotedSeekSource final : public ISxSourcePlugin {
public:
    SXRESULT Term(ISxPluginMemAlloc* allocator) override { return Destroy(this, allocator); }
    SXRESULT Reset() override {
        m_left = 48000;
        return SX_Success;
    }
    SXRESULT GetPluginInfo(SxPluginInfo& info) override {
        info.type = SxPluginType_Source;
        return SX_Success;
    }
    SXRESULT Init(ISxPluginMemAlloc*, ISxSourcePluginContext*, ISxPluginParam*, SxAudioFormat& format) override {
        format.sampleRate = 24000;
        return SX_Success;
    }
    float GetDuration() const override { return 2000.0f; }
    SXRESULT StopLooping() override { return SX_Success; }
    SXRESULT Seek(uint32_t frames) override {
        g_toldSeeks.push_back(frames);
        return SX_Success;
    }
    SXRESULT TimeSkip(uint32_t&) override { return static_cast<SXRESULT>(0); }
    void Execute(SxAudioBuffer* buffer) override {
        const uint32_t n = std::min<uint32_t>(m_left, buffer->maxFrames);
        for (uint32_t c = 0; c < buffer->Channels(); ++c) std::fill_n(buffer->Channel(c), n, 0.25f);
        m_left -= n;
        buffer->validFrames = static_cast<uint16_t>(n);
        buffer->state = m_left ? SX_DataReady : SX_NoMoreData;
    }

private:
    uint32_t m_left = 48000;
};

ISxPlugin* CreateNotedSeekSource(ISxPluginMemAlloc* allocator) { return Make<NotedSeekSource>(allocator); }

TEST_F(VoiceSeek, ASourcePluginIsToldTheFramesItIsSoughtTo) {
    struct Case {
        const char* what;
        Ask ask;
        float value;
        uint32_t frames;  // at the plug-in's own rate
    } cases[] = {
        {"500 ms", Ask::SeekMs, 500.0f, 12000},
        {"half of its two seconds", Ask::SeekFraction, 0.5f, 24000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        g_toldSeeks.clear();
        ASSERT_EQ(SoundEngine::RegisterPlugin(SxPluginType_Source, kTestCompany, kNotedSeekSourceID,
                                              CreateNotedSeekSource, CreateGainFXParams),
                  SX_Success);
        bw::Source source;
        source.pluginID = SxPluginKey(SxPluginType_Source, kTestCompany, kNotedSeekSourceID);
        LoadSource(source, {});
        Play({{2, c.ask, c.value, false}}, 6);
        EXPECT_EQ(g_toldSeeks, std::vector<uint32_t>{c.frames});
        EXPECT_TRUE(g_ended.empty()) << "the sound plays on";
    }
}

}  // namespace
