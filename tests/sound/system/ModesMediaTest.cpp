// The modal synth reading its modes from media, heard through the sound system: a 1 kHz tone
// rings loud through a mode of the media at 1 kHz and barely through one at 3 kHz; unloading the
// bank that holds the modes stops the tone at once, though the tone's own source is no media of
// that bank; replacing the modes' media file while the tone plays makes the effect again on the
// new modes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "sound/engine/CSxEngine.h"
#include "sound/engine/bank/SxBankCalls.h"
#include "sound/engine/plugin/SxPluginTable.h"
#include "tests/platform/AudioDeviceControl.h"
#include "tests/sound/engine/SxAudioMgrProbe.h"
#include "tests/sound/system/SignalLevels.h"
#include "tests/sound/system/SoundSystemFixture.h"

using namespace soundtest;
namespace bw = bankwriter;
namespace control = platform::audio::control;

namespace {

constexpr uint32_t kModesID = 7100, kModalID = 7101;
constexpr float kToneHz = 1000.0f;

// One mode, 20 Hz wide, as the modal synth reads a mode list: level, count, the mode.
bw::Bytes ModesAt(float hz) {
    bw::Writer list;
    list.F32(0.0f).U16(1).F32(hz).F32(0.0f).F32(20.0f);
    return list.Take();
}

// "Body.bnk" holds the modes' media, a mode at 1 kHz.
std::string BodyBank() {
    bw::BankFile bank;
    bank.id = ID("Body");
    bank.media = {{kModesID, ModesAt(kToneHz)}};
    return BankBytes(bank);
}

// "Struck.bnk": a 1 kHz tone of 5 s (the sine source) through a modal synth whose block lists no
// modes, its media the modes; its dry sound off, so that only the ringing is heard; the event
// "Play_Struck" plays it.
std::string StruckBank() {
    bw::BankFile bank;
    bank.id = ID("Struck");
    bw::Writer params;
    for (float v : {-96.0f, -46.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 100.0f}) params.F32(v);
    params.U8(0).U8(0).U8(0).F32(0.0f).U16(0);
    bw::Effect effect;
    effect.pluginID = SX::SxPluginKey(SX::SxPluginType_Effect, 0, 116);
    effect.params = params.Take();
    effect.media = {{0, kModesID}};
    bank.records.push_back(bw::Record(SX::SxHirc_FxShareSet, bw::EffectBody(kModalID, effect)));
    bw::Source source;
    source.pluginID = SX::SxPluginKey(SX::SxPluginType_Source, 0, 100);
    bw::Writer block;
    for (float v : {kToneHz, -6.0f, 5.0f}) block.F32(v);
    block.U32(0x4);
    source.pluginParams = block.Take();
    bw::NodeBase node;
    node.overrideEffects = true;
    node.effects = {{0, kModalID, 1}};
    bank.records.push_back(bw::Record(SX::SxHirc_Sound, bw::SoundBody(ID("Struck_Sound"), source, node)));
    bank.records.push_back(bw::Record(
        SX::SxHirc_Action,
        bw::ActionBody(ID("Play_Struck.play"), 0x0403, ID("Struck_Sound"), {}, {}, bw::PlayParams(4, bank.id))));
    bank.records.push_back(bw::Record(SX::SxHirc_Event, bw::EventBody(ID("Play_Struck"), {ID("Play_Struck.play")})));
    return BankBytes(bank);
}

double Db(double ratio) { return 20.0 * std::log10(std::max(ratio, 1e-9)); }

class ModesMedia : public ManagerFrames {
protected:
    void SetUp() override {
        ManagerFrames::SetUp();
        tree.Write("Audio/Body.bnk", BodyBank());
        tree.Write("Audio/Struck.bnk", StruckBank());
        const bw::Bytes on = ModesAt(kToneHz), off = ModesAt(3000.0f);
        tree.Write("Audio/ModesOn.bin", std::string(on.begin(), on.end()));
        tree.Write("Audio/ModesOff.bin", std::string(off.begin(), off.end()));
    }
    // The frame the capture has reached.
    static size_t CapturedFrames() {
        return control::CapturedBytes() / 2 / std::max<uint32_t>(1, control::CapturedFormat().channels);
    }
};

// The bank with the modes goes while the tone rings through them: the tone stops in the frame
// that lets the bank go, not 5 s after it started.
TEST_F(ModesMedia, UnloadingTheBankOfAnEffectsMediaStopsTheSoundItRings) {
    SD::Manager manager(Settings("Body.bnk Struck.bnk"));
    manager.Init();
    ASSERT_TRUE(manager.Started());
    SX::SxEngine().AudioMgr().StopThread();
    control::StartCapture();
    ASSERT_NE(manager.PostEvent("Play_Struck", 0), 0u);
    RunFrames(manager, 40);
    const size_t unloadAt = CapturedFrames();

    EXPECT_TRUE(UnloadWhileFramesRun(manager, ID("Body"))) << "the bank goes once the effect gave its media back";
    RunFrames(manager, 20);
    const Capture capture = TakeCapture();
    control::StopCapture();
    const double ringing = Rms(capture.left, unloadAt - 8192, unloadAt);
    EXPECT_GT(ringing, 0.05) << "the tone rings through the mode";
    const Heard heard = Listen(capture.left);
    EXPECT_LT(heard.last, unloadAt + 3 * 1024) << "the tone stops with the modes' bank";
    EXPECT_EQ(Rms(capture.left, unloadAt + 4 * 1024, capture.left.size()), 0.0);
    RestartAudioThread();
    manager.Term();
}

// The modes come from a media file: a mode at 3 kHz, where the 1 kHz tone barely rings; the file
// replaced while the tone plays by one with the mode at 1 kHz, the playing effect is made again
// on the new modes and the tone rings loud.
TEST_F(ModesMedia, ReplacingTheModesMediaWhileItPlaysRingsTheNewModes) {
    SD::Manager manager(Settings("Struck.bnk"));
    manager.Init();
    ASSERT_TRUE(manager.Started());
    ASSERT_EQ(SX::SoundEngine::LoadMediaFile(kModesID, "ModesOff.bin"), SX::SX_Success);
    SX::SxEngine().AudioMgr().StopThread();
    control::StartCapture();
    ASSERT_NE(manager.PostEvent("Play_Struck", 0), 0u);
    RunFrames(manager, 40);
    const size_t replacedAt = CapturedFrames();
    ASSERT_EQ(SX::SoundEngine::ReplaceMediaFile(kModesID, "ModesOn.bin"), SX::SX_Success);
    RunFrames(manager, 40);
    const Capture capture = TakeCapture();
    control::StopCapture();
    const double before = Rms(capture.left, replacedAt - 8192, replacedAt);
    const double after = Rms(capture.left, replacedAt + 16384, replacedAt + 24576);
    EXPECT_GT(after, 0.05) << "the tone rings through the new mode";
    EXPECT_GT(Db(after / before), 20.0) << before << " before the replacement, " << after << " after";
    RestartAudioThread();
    EXPECT_EQ(SX::SoundEngine::UnloadMediaFile(kModesID), SX::SX_Fail) << "the ringing effect holds the modes still";
    manager.Term();
}

}  // namespace
