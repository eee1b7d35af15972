// A delayed play waits in the audio manager; stops, pauses, resumes and breaks aimed at the
// sound, at anything above it (its parents and the buses it plays through) or at something
// else decide whether it is heard at the device once its delay has passed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sound/engine/SxVoiceFixture.h"

using namespace sxtest;

namespace {

// A tone sound under a mixer that routes to a bus below the master bus; a sibling sound and a
// sound at the top beside them. The event plays the tone 200 ms after its post.
constexpr SxUniqueID kMaster = 1, kSubBus = 2, kMixer = 200, kSibling = 101, kOther = 102;
constexpr SxUniqueID kDelayedEvent = 1000, kFirstEvent = 2000, kSecondEvent = 3000;
constexpr uint16_t kStop = 0x0103, kPause = 0x0203, kResume = 0x0303, kBreak = 0x1C03, kStopAllExcept = 0x0109;

struct Action {
    uint16_t type = 0;  // 0: none
    SxUniqueID target = 0;
    std::vector<uint32_t> exceptions = {};
};

struct Case {
    const char* name;
    Action first, second;
    bool heard;
};

class PendingAtOrBelowHeard : public VoiceFixture {
protected:
    void LoadHierarchy(const Action& first, const Action& second) {
        LoadTone(4800);
        bw::Source source;
        source.pluginID = 1 << 16 | 1;
        source.mediaID = kMedia;
        source.size = static_cast<uint32_t>(g_media.size());
        bw::NodeBase child;
        child.parentID = kMixer;
        bw::NodeBase mixer;
        mixer.busID = kSubBus;
        bw::Bus subBus;
        subBus.parentBusID = kMaster;
        std::vector<bw::Bytes> records = {
            bw::Record(SxHirc_Bus, bw::BusBody(kMaster, bw::Bus())),
            bw::Record(SxHirc_Bus, bw::BusBody(kSubBus, subBus)),
            bw::Record(SxHirc_Sound, bw::SoundBody(kSound, source, child)),
            bw::Record(SxHirc_Sound, bw::SoundBody(kSibling, source, child)),
            bw::Record(SxHirc_Sound, bw::SoundBody(kOther, source, bw::NodeBase())),
            bw::Record(SxHirc_ActorMixer, bw::ActorMixerBody(kMixer, mixer, {kSound, kSibling})),
            bw::Record(SxHirc_Action, bw::ActionBody(kDelayedEvent + 1, 0x0403, kSound,
                                                     {bw::PropI(SxProp_DelayTime, 200)}, {}, bw::PlayParams(4, 0))),
            bw::Record(SxHirc_Event, bw::EventBody(kDelayedEvent, {kDelayedEvent + 1})),
        };
        for (const auto& [event, action] : {std::pair{kFirstEvent, first}, std::pair{kSecondEvent, second}}) {
            if (action.type == 0) continue;
            const bool active = (action.type >> 8) <= 0x03;
            const bool flagged = (action.type >> 8) == 0x02 || (action.type >> 8) == 0x03;
            const bw::Bytes params = !active   ? bw::Bytes()
                                     : flagged ? bw::ActiveParams(4, 0, action.exceptions)
                                               : bw::ActiveParams(4, action.exceptions);
            records.push_back(
                bw::Record(SxHirc_Action, bw::ActionBody(event + 1, action.type, action.target, {}, {}, params)));
            records.push_back(bw::Record(SxHirc_Event, bw::EventBody(event, {event + 1})));
        }
        LoadRecords(records);
        SoundEngine::RegisterGameObj(kGameObject);
    }
    // The peak heard at the device: the first action acts while the play waits; the second a
    // second later, once the first has had its chance to hold the play back.
    double PeakHeard(const Case& c) {
        control::StartCapture();
        SoundEngine::PostEvent(kDelayedEvent, kGameObject);
        Frame();
        if (c.first.type) SoundEngine::PostEvent(kFirstEvent, kGameObject);
        for (int frame = 0; frame < 47; ++frame) Frame();
        if (c.second.type) SoundEngine::PostEvent(kSecondEvent, kGameObject);
        for (int frame = 0; frame < 30; ++frame) Frame();
        const std::vector<float> left = TakeLeft();
        return PeakOf(left, 0, left.size());
    }
};

TEST_F(PendingAtOrBelowHeard, ActionsReachADelayedPlayThroughItsParentsAndBuses) {
    const Case cases[] = {
        {"nothing", {}, {}, true},
        {"stop of the sound", {kStop, kSound}, {}, false},
        {"stop of its parent", {kStop, kMixer}, {}, false},
        {"stop of its bus", {kStop, kSubBus}, {}, false},
        {"stop of the master bus", {kStop, kMaster}, {}, false},
        {"stop of a sibling", {kStop, kSibling}, {}, true},
        {"stop of a sound elsewhere", {kStop, kOther}, {}, true},
        {"stop of all but its parent", {kStopAllExcept, 0, {kMixer}}, {}, true},
        {"stop of all but its bus", {kStopAllExcept, 0, {kSubBus}}, {}, true},
        {"stop of all but another sound", {kStopAllExcept, 0, {kOther}}, {}, false},
        {"break of its parent", {kBreak, kMixer}, {}, false},
        {"break of a sibling", {kBreak, kSibling}, {}, true},
        {"pause of its parent", {kPause, kMixer}, {}, false},
        {"pause of its bus", {kPause, kSubBus}, {}, false},
        {"pause of its parent, resumed", {kPause, kMixer}, {kResume, kMixer}, true},
        {"pause of its parent, sibling resumed", {kPause, kMixer}, {kResume, kSibling}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        LoadHierarchy(c.first, c.second);
        const double peak = PeakHeard(c);
        if (c.heard)
            EXPECT_GT(peak, 0.2) << "the delayed tone is heard";
        else
            EXPECT_LT(peak, 1e-3) << "the delayed tone stays silent";
    }
}

}  // namespace
