// The text description of the sample banks: a line that cannot be read stops the reading and is
// named by its number; IDs written as numbers are kept as they stand; the banks it describes are
// written whole, every record and medium in its bank.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "sound/engine/SxSoundEngine.h"
#include "sound/engine/hierarchy/SxPropBundle.h"
#include "sound/engine/plugin/SxPluginTable.h"
#include "sound/engine/records/SxHircReader.h"
#include "support/TempTree.h"
#include "tools/bankwriter/MusicRecords.h"
#include "tools/samplebanks/BankDescription.h"

namespace {

bool Read(const std::string& text, std::vector<samplebanks::NamedBank>& banks, std::string& error) {
    std::istringstream in(text);
    return samplebanks::ReadDescription(in, banks, error);
}

uint32_t RecordID(const bankwriter::Bytes& record) {
    uint32_t id;
    std::memcpy(&id, record.data() + 5, 4);
    return id;
}

TEST(BankDescription, MalformedLinesAreRefusedByNumber) {
    std::vector<samplebanks::NamedBank> banks;
    std::string error;
    EXPECT_FALSE(Read("tone A 440 1 -6\n", banks, error)) << "a medium before any bank";
    EXPECT_EQ(error.rfind("line 1:", 0), 0u) << error;
    const char* const kBad[] = {
        "bank",  // no name
        "unknown-verb X",
        "tone A 0 1 -6",   // no frequency
        "tone A 440 1 6",  // above full scale
        "chord A 1 -6",    // no notes
        "chord A 1 -6 440 nan",
        "chord A 1 -6 440 pcm 550",  // a note after the encoding
        "chord A 1 -6 pcm",          // no notes before it
        "phrase A 200 0 -6",         // no syllables
        "noise A 400 999 -6",        // too long
        "noise A 400 1 -6 lfe=5",    // a rumble below any speaker
        "noise A 400 1 -6 lfe=60 lfe=60",
        "noise A 400 1 -6 pcm pcm",
        "noise A 400 1 -6 loud",
        "media A 100 300",        // fill above a byte
        "media A 99999999999 1",  // above the media of a bank
        "streamed Nothing",       // no such medium
        "prefetch Nothing 4096",  // no such streamed medium
        "phrase A 200 2 -6 mp3",  // no such encoding
        "phrase A 200 2 -6 pcm pcm",
        "sound A",                                          // no media
        "sound A M P Q",                                    // two parents
        "sound A M colour=red",                             // unknown option
        "device-sim A 300 3400 30 100 model=164:100",       // past the model table
        "device-sim A 300 3400 30 100 eq=shelf:1800:6:50",  // no such band
        "device-sim A 300 3400 30 100 noise=-45:6000",      // a part missing
        "device-sim A 300 3400 30 100 gate=-50:6",          // a floor above full scale
        "device-sim A 300 3400 30 100 lofi=8.5:2:60",       // half a bit
        "device-sim A 300 3400 30 100 hiss=-45",            // no such stage
        "sine A 1000 -12 0",                                // no length
        "sine A 1000 3 1",                                  // above full scale
        "audio-input A loud",
        "actions A set-pitch:B:3000",  // beyond two octaves
        "actions A set-lpf:B:101",     // a low-pass above 100
        "actions A set-volume:B:nan",
        "actions A set-colour:B:1",                // no such property
        "actions A pause-all-except:",             // no exception
        "actions A stop-all-except:B++C",          // an empty exception
        "actions A set-switch:G",                  // no switch
        "layer L A B",                             // no cross-fade parameter
        "layer L crossfade=P",                     // no children
        "layer L A crossfade=P fade=B:0:-96:1:0",  // a curve for a child it does not hold
        "layer L A crossfade=P fade=A:0:-96",      // one point
        "layer L A crossfade=P fade=A:1:-96:0:0",  // x falling
        "layer L A crossfade=P fade=A:0:-97:1:0",  // below -96.3 dB
        "layer L A crossfade=P fade=A:0:-9:1:3",   // above 0 dB
        "sound A M db=loud",
        "sound A M rtpc=P:volume:0:0",      // one point
        "sound A M rtpc=P:volume:1:0:0:1",  // x going back
        "sound A M rtpc=P:echo:0:0:1:1",    // no such node value
        "sound A M state=G:S",              // no volume
        "random A",                         // no children
        "sequence A B trigger=100",         // a rate without a chain
        "sequence A B continuous trigger=0",
        "sequence A B continuous trigger=soon",
        "mixer A B continuous",  // a mixer plays no chain
        "bus A duck=B:-6:100",   // no fade in
        "bus A duck=B:-6:-1:100",
        "bus A stray",
        "attenuation A 0:0",  // one point
        "attenuation A 10:0 5:-6",
        "limiter A 1 -3 0.2",  // ceiling above full scale
        "fdn-reverb A 0 -6",
        "bank A loud",  // no such kind of bank
        "motion-bus A stray",
        "rumble A 1 0.5 0.5",  // outside a motion bank
        "modal A -96 0",       // no modes
        "modal A -96 0 55",    // a mode with no bandwidth
        "modal A -96 0 55:0",
        "modal A -96 0 modes=",            // no media named
        "modal A -96 0 modes=M 55:2",      // the media's modes and the line's
        "modes M 0",                       // no modes
        "modes M 100 55:2",                // a list level beyond 96 dB
        "modes M 0 55:2 73",               // a mode with no bandwidth
        "wind A 700 8 -6",                 // no speed curve
        "wind A 700 8 -6 P:0:4",           // one point
        "wind A 700 8 -6 P:0:0:30:48",     // no speed at rest
        "wind A 700 0 -6 P:0:4:30:48",     // no resonance
        "whoosh A -6 P:0:4:30:16",         // no deflectors
        "whoosh A -6 P:0:0:30:16 2000:5",  // no speed at rest
        "whoosh A -6 P:0:4:30:16 2000",    // a deflector with no Q
        "whoosh A -6 P:0:4:30:16 2000:0",
        "whoosh A 30 P:0:4:30:16 2000:5",  // far too loud
        "event A",
        "event A B,,C",
        "stop-event A",
        "state-transition Nowhere A B 10",  // group not declared
        "environment 4 0:0",
        "music-segment A 0 4 1000",
        "music-switch A G D sometime 300 - S:C",                     // no such sync
        "music-switch A G D bar 300 -",                              // no children
        "music-switch A G D bar 300 - S:C bus",                      // a plain word that is no pair
        "music-switch A G D bar 300 - S:C stinger=T:Seg:bar",        // no don't-repeat time
        "music-switch A G D bar 300 - S:C stinger=T:Seg:later:100",  // no such sync
        "switch A colour G D S:C",                                   // neither a switch nor a state group
        "switch A switch G D",                                       // no values
        "switch A switch G D S:",                                    // a value without children
        "switch A switch G D S:C+",
        "switch A state G D S:C bus",  // a plain word that is no value
        "random A B gap=100:200",      // a gap without a chain
        "random A B continuous gap=300:100",
        "random A B continuous gap=100",
        "random A B continuous gap=100:200 trigger=50",  // both at once
        "sequence A B loop",                             // a chain's loop without the chain
        "random A B*0",                                  // no weight
        "random A B*x",
        "random A *5",     // a weight without its child
        "random A B*101",  // above the greatest weight
        "sequence A B*2",  // a weight where nothing is drawn
        "mixer A B*2",
        "sequence A B C avoid=1",  // an avoid count where nothing is drawn
        "random A B C avoid=-1",
        "random A B C avoid=1.5",
        "sound A M lpf=101",
        "sound A M lpf=-1",
        "sound A M lfe=6",  // the low-frequency channel above its medium's level
        "signal-rate 100",  // below any rate media play at
        "signal-rate fast",
        "sound A M pitch-range=300:-300",
        "sound A M pan=120",        // beyond the speakers
        "sound A M pan=-10:20:30",  // a third value
        "sound A M pan=left",
        "sound A M pan=10 3d=Near",  // placed two ways
        "sound A M 3d=Near pan=10",
        "music-track A M 0 4000 stray",  // a plain word after the clip
        "music-track A M 0 4000 colour=red",
        "sound A M db-range=-6",
        "notes A harp 120 4 -6 C4:1",    // no such voice
        "notes A pluck 120 4 -6",        // no notes
        "notes A pluck 120 4 -6 H4:1",   // no such note
        "notes A pluck 120 4 -6 C#:1",   // no octave
        "notes A pluck 120 4 -6 C4",     // no length
        "notes A pluck 120 4 -6 C4+:1",  // an empty note in a chord
        "notes A pluck 120 4 -6 C4:0",
        "notes A pluck 120 99 -6 C4:1",  // longer than a stem may be
        "notes A pluck 120 4 -6 C4:1 pcm C4:1",
        "chirp A -6",              // no sweeps
        "chirp A -6 2000:3000",    // no length
        "chirp A -6 2000:3000:1",  // too short to hear
        "chirp A -6 2000:30000:50",
        "howl A 700 300 4 -6",                                         // low above high
        "howl A 300 700 0.5 -6",                                       // too short to loop
        "compressor A -12 0.5 0.01 0.1 0",                             // a ratio under 1
        "expander A -12 2 0.01",                                       // too few values
        "peak-limiter A 3 10 0.005 0.1 0",                             // a threshold above full scale
        "eq A 0",                                                      // no bands
        "eq A 0 shelf:100:3:1",                                        // no such band
        "eq A 0 peak:100:3",                                           // a band without its Q
        "eq A 0 peak:100:3:1 peak:200:3:1 peak:300:3:1 peak:400:3:1",  // four bands
        "delay A 0 50 50 0",                                           // no time
        "delay A 0.3 100 50 0",                                        // feedback that never dies away
        "room-reverb A 1 50 0 -12",                                    // no reverb level
        "meter A P 0.01 0.1 3",                                        // a floor above full scale
        "device-sim A 6000 400 10 100",                                // the band upside down
        "tone-gen A -6 chirp 400 800 0 0.01 0.1 -6 0.1 0.1",           // no such waveform
        "tone-gen A -6 sine 400 800 0 0.01 0.1 -6 0.1",                // no release
        "music-playlist P 0 A [random B",                              // a nested level left open
        "music-playlist P 0 A ]",                                      // a level closed that was not opened
        "music-playlist P 0 [random ]",                                // an empty level
        "music-playlist P 0 [jumbled A B ]",                           // no such order
        "music-playlist P 0 [random*x A B ]",
        "music-playlist P 0 random*2 A B",  // the root's loops come before its order
        "actions E",                        // no action
        "actions E jump:A",                 // no such kind
        "actions E play:A@-5",              // a delay before the post
        "actions E play:A@1.5",             // a delay of part of a millisecond
        "actions E set-state:G",            // no state
        "actions E set-parameter:P:x",
        "actions E set-parameter:P:1:100:7",  // more than a fade after the value
        "actions E mute:A:x",                 // a fade that is no time
        "actions E mute:A:100:5",             // more than a fade after the target
        "actions E trigger:",                 // no trigger
        "actions E break:A:100",              // a break has no fade
        "actions E bypass:A",                 // no effect slot
        "actions E bypass:A:4",               // a node has four slots, 0 to 3
        "actions E reset-bypass:A:0.5",
        "actions E seek:A",      // no time
        "actions E seek:A:-10",  // before the start
        "actions E seek:A:nan",
        "actions E use-state:A:1",  // whether a node follows its states has no value
        "actions E unuse-state:",   // no node
        "dialogue D G",             // no line
        "dialogue D G A:X A:Y",     // a state twice
        "dialogue D G :X",
        "attenuation A 0:0 10:-6 cone=90:45:-6:50",    // the inside wider than the outside
        "attenuation A 0:0 10:-6 cone=90:180:6:50",    // above full scale
        "attenuation A 0:0 10:-6 cone=90:180:-6:150",  // a low-pass beyond 100
        "attenuation A 0:0 10:-6 cone=90:180:-6",
        "sound A M path=0:0:0:100/1:1:1:0",  // a path heard through no attenuation
        "sound A M 3d=N path=0:0:0:100",     // one vertex
        "sound A M 3d=N path=0:0:0:100/1:1:inf:0",
        "sound A M 3d-follow=N path=0:0:0:100/1:1:1:0",  // a path does not follow an object
        "switch S switch G A A:X follow fade=-1",
    };
    for (const char* line : kBad) {
        banks.clear();
        EXPECT_FALSE(Read(std::string("bank B\n# a comment\n") + line + "\n", banks, error)) << line;
        EXPECT_EQ(error.rfind("line 3:", 0), 0u) << line << ": " << error;
    }
}

// A bus that sends its sounds to the environments mixes them, and their sends, without effects
// of its own: effects named on it would never run, and the line is refused naming the bus and
// them. On the bus it feeds they run on both.
TEST(BankDescription, AnEnvironmentalBusNamingEffectsIsRefusedNamingThem) {
    std::vector<samplebanks::NamedBank> banks;
    std::string error;
    EXPECT_FALSE(
        Read("bank Init\nbus Master\nbus Effects parent=Master effect=Peaks effect=Meter env\n", banks, error));
    EXPECT_EQ(error,
              "line 3: cannot read \"bus Effects parent=Master effect=Peaks effect=Meter env\": "
              "bus Effects sends its sounds to the environments, and such a bus runs no effects of its own: "
              "Peaks, Meter would never run; give them to the bus it feeds (parent=)");
    banks.clear();
    EXPECT_TRUE(Read("bank Init\nbus Effects_Mix effect=Peaks effect=Meter\nbus Effects parent=Effects_Mix env\n",
                     banks, error))
        << error;
}

// The game finds a bus's parent as it reads the bus, and refuses the bank of a bus whose parent is
// itself, is no bus of its kind or is not there yet (two buses each under the other): such a bus
// is refused at its line, naming the bus and its parent. A parent from a bank given before stands.
TEST(BankDescription, ABusWhoseParentTheGameWouldNotFindIsRefusedAtItsLine) {
    const struct {
        const char* what;
        const char* text;
        std::string error;  // empty: read
    } cases[] = {
        {"its own parent", "bank Init\nbus Master\nbus Loop parent=Loop\n",
         "line 3: cannot read \"bus Loop parent=Loop\": bus Loop names itself as its parent"},
        {"its own parent by ID", "bank Init\nbus 0x00000007 parent=0x00000007\n",
         "line 2: cannot read \"bus 0x00000007 parent=0x00000007\": bus 0x00000007 names itself as its parent"},
        {"a sound for a parent", "bank Init\ntone T 440 1 -6\nsound S T\nbus Music parent=S\n",
         "line 4: cannot read \"bus Music parent=S\": the parent of bus Music, S, is no audio bus"},
        {"a motion bus for an audio bus's parent", "bank Init\nmotion-bus Pad\nbus Music parent=Pad\n",
         "line 3: cannot read \"bus Music parent=Pad\": the parent of bus Music, Pad, is no audio bus"},
        {"an audio bus for a motion bus's parent", "bank Init\nbus Master\nmotion-bus Pad parent=Master\n",
         "line 3: cannot read \"motion-bus Pad parent=Master\": the parent of bus Pad, Master, is no motion bus"},
        {"two buses under each other", "bank Init\nbus Master\nbus A parent=B\nbus B parent=A\n",
         "line 3: cannot read \"bus A parent=B\": the parent of bus A, B, is no bus given before it"},
        {"a parent never given", "bank Init\nbus Master\nbus Music parent=Nothing\n",
         "line 3: cannot read \"bus Music parent=Nothing\": the parent of bus Music, Nothing, is no bus given "
         "before it"},
        {"a parent of the bank before", "bank Init\nbus Master\nbank Game\nbus Music parent=Master\n", ""},
        {"a chain", "bank Init\nbus Master\nbus A parent=Master\nbus B parent=A\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<samplebanks::NamedBank> banks;
        std::string error;
        EXPECT_EQ(Read(c.text, banks, error), c.error.empty());
        EXPECT_EQ(error, c.error);
    }
}

// A node's bus is found as the game reads the node, as a bus's parent is: a sound, a container, a
// music track or switch, or a rumble whose bus is not loaded before it (never given, given later,
// of the other kind) would leave its whole bank unloaded, so it is refused at its line, naming the
// node and the bus.
TEST(BankDescription, ANodeWhoseBusTheGameWouldNotFindIsRefusedAtItsLine) {
    const struct {
        const char* what;
        const char* text;
        std::string error;  // empty: read
    } cases[] = {
        {"a sound's bus never given", "bank Init\nbus Effects\ntone T 440 1 -6\nsound S T bus=Effect\n",
         "line 4: cannot read \"sound S T bus=Effect\": the bus of S, Effect, is no bus given before it"},
        {"a sound's bus given after it", "bank Init\ntone T 440 1 -6\nsound S T bus=Effects\nbus Effects\n",
         "line 3: cannot read \"sound S T bus=Effects\": the bus of S, Effects, is no bus given before it"},
        {"a sound for a bus", "bank Init\ntone T 440 1 -6\nsound S T\nsound U T bus=S\n",
         "line 4: cannot read \"sound U T bus=S\": the bus of U, S, is no audio bus"},
        {"a motion bus for a container's bus",
         "bank Init\nmotion-bus Pad\ntone T 440 1 -6\nsound S T\nrandom R S bus=Pad\n",
         "line 5: cannot read \"random R S bus=Pad\": the bus of R, Pad, is no audio bus"},
        {"an audio bus for a rumble's bus",
         "bank Init\nbus Master\nbank Pad motion\nrumble Shake 1 0.5 0.5 bus=Master\n",
         "line 4: cannot read \"rumble Shake 1 0.5 0.5 bus=Master\": the bus of Shake, Master, is no motion bus"},
        {"a music track's bus never given", "bank Init\ntone M 440 1 -6\nmusic-track A M 0 500 bus=Music\n",
         "line 3: cannot read \"music-track A M 0 500 bus=Music\": the bus of A, Music, is no bus given before it"},
        {"a music switch's bus never given", "bank Init\nmusic-switch A G D bar 300 - S:C bus=Music\n",
         "line 2: cannot read \"music-switch A G D bar 300 - S:C bus=Music\": the bus of A, Music, is no bus given "
         "before it"},
        {"a bus of the bank before", "bank Init\nbus Effects\nbank Game\ntone T 440 1 -6\nsound S T bus=Effects\n", ""},
        {"a motion bus of the bank before",
         "bank Init\nmotion-bus Pad\nbank Motion motion\nrumble Shake 1 0.5 0.5 bus=Pad\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<samplebanks::NamedBank> banks;
        std::string error;
        EXPECT_EQ(Read(c.text, banks, error), c.error.empty());
        EXPECT_EQ(error, c.error);
    }
}

TEST(BankDescription, NumbersStandAsIDsAndEveryObjectLandsInItsBank) {
    std::vector<samplebanks::NamedBank> banks;
    std::string error;
    ASSERT_TRUE(
        Read("bank One\n"
             "state-group 0xA1F25A7F 100\n"
             "bus Master\n"
             "bus Voice parent=Master duck=Master:-6:100:200\n"
             "bank Two\n"
             "chord Low 0.1 -6 220 330\n"
             "phrase Said 200 2 -6\n"
             "noise Hiss 1000 0.1 -12\n"
             "streamed Hiss\n"
             "sound Hiss_Sound Hiss\n"
             "attenuation Near 0:0 100:-24\n"
             "sound Low_Sound Low bus=Master 3d=Near loop state=0xA1F25A7F:0x4CE3F731:-6\n"
             "sound Said_Sound Said Both\n"
             "random Both Said_Sound Low_Sound rtpc=Speed:pitch:0:0:100:1200\n"
             "event 0x50B62F0E Low_Sound,Said_Sound\n"
             "switch Steps state 0xA1F25A7F Walk Walk:Hiss_Sound Run:Hiss_Sound follow\n"
             "stop-event Stop_Low Low_Sound\n"
             "pause-all Pause_All\n",
             banks, error))
        << error;
    ASSERT_EQ(banks.size(), 2u);
    EXPECT_EQ(banks[0].file.settings.stateGroups.at(0).id, 0xA1F25A7Fu);
    EXPECT_EQ(banks[0].file.records.size(), 2u) << "the two buses";
    EXPECT_EQ(banks[1].file.media.size(), 2u);
    ASSERT_EQ(banks[1].streamed.size(), 1u) << "the streamed medium leaves the bank";
    EXPECT_EQ(banks[1].streamed[0].id, SX::SoundEngine::GetIDFromString("Hiss"));
    std::vector<uint32_t> events;
    for (const bankwriter::Bytes& record : banks[1].file.records)
        if (record[0] == SX::SxHirc_Event) events.push_back(RecordID(record));
    const std::vector<uint32_t> expected = {0x50B62F0Eu, SX::SoundEngine::GetIDFromString("Stop_Low"),
                                            SX::SoundEngine::GetIDFromString("Pause_All")};
    EXPECT_EQ(events, expected);
    // The streamed sound names its file; the state object of the next comes before it.
    EXPECT_EQ(banks[1].file.records.at(0)[0], SX::SxHirc_Sound);
    uint32_t streamType;
    std::memcpy(&streamType, banks[1].file.records.at(0).data() + 13, 4);
    EXPECT_EQ(streamType, 1u);
    EXPECT_EQ(banks[1].file.records.at(2)[0], SX::SxHirc_State);
    EXPECT_EQ(banks[1].file.records.at(3)[0], SX::SxHirc_Sound);
    // The switch container: its record is the one the bank writer makes of the same values.
    bankwriter::Switch steps;
    steps.groupType = 1;
    steps.groupID = 0xA1F25A7F;
    steps.defaultSwitch = SX::SoundEngine::GetIDFromString("Walk");
    steps.continuousValidation = true;
    const uint32_t hiss = SX::SoundEngine::GetIDFromString("Hiss_Sound");
    steps.children = {hiss};
    steps.switches = {{steps.defaultSwitch, {hiss}}, {SX::SoundEngine::GetIDFromString("Run"), {hiss}}};
    const bankwriter::Bytes expectedSwitch = bankwriter::Record(
        SX::SxHirc_Switch,
        bankwriter::SwitchBody(SX::SoundEngine::GetIDFromString("Steps"), bankwriter::NodeBase(), steps));
    bool found = false;
    for (const bankwriter::Bytes& record : banks[1].file.records) found |= record == expectedSwitch;
    EXPECT_TRUE(found);
}

// A chain: the container's record is the one the bank writer makes of the same values, the
// trigger rate its transition of mode 5.
TEST(BankDescription, AChainIsWrittenContinuousAtItsTriggerRate) {
    const uint32_t a = SX::SoundEngine::GetIDFromString("A"), b = SX::SoundEngine::GetIDFromString("B");
    for (const auto& [line, mode, ms] : {std::tuple{"sequence Chain A B continuous trigger=250", 5, 250.0f},
                                         std::tuple{"sequence Chain A B continuous", 0, 0.0f}}) {
        std::vector<samplebanks::NamedBank> banks;
        std::string error;
        ASSERT_TRUE(Read(std::string("bank One\n") + line + "\n", banks, error)) << error;
        bankwriter::RanSeq chain;
        chain.playMode = 1;
        chain.continuous = true;
        chain.transitionMode = static_cast<uint8_t>(mode);
        chain.transitionMs = ms;
        chain.children = {a, b};
        chain.playList = {{a, 50000}, {b, 50000}};
        ASSERT_EQ(banks.at(0).file.records.size(), 1u) << line;
        EXPECT_EQ(
            banks[0].file.records[0],
            bankwriter::Record(SX::SxHirc_RanSeq, bankwriter::RanSeqBody(SX::SoundEngine::GetIDFromString("Chain"),
                                                                         bankwriter::NodeBase(), chain)))
            << line;
    }
}

TEST(BankDescription, WhooshStingersAndStreamedMusicAreWrittenAsTheirRecordsName) {
    std::vector<samplebanks::NamedBank> banks;
    std::string error;
    ASSERT_TRUE(
        Read("bank Sounds\n"
             "whoosh Rush -6 Speed:0:4:30:16 2000:5 3000:8\n"
             "sound Rush_Sound Rush loop\n"
             "chord Bell 0.5 -9 1108.73 pcm\n"
             "chord Pad 2.0 -9 261.63\n"
             "streamed-vorbis Bell\n"
             "music-track Bell_Track Bell 0 500\n"
             "music-track Pad_Track Pad 0 2000\n"
             "music-segment Sting 120 4 500 Bell_Track\n"
             "music-segment Bar 120 4 2000 Pad_Track\n"
             "music-switch Music G D bar 0 - D:Bar stinger=Step:Sting:beat:1000\n",
             banks, error))
        << error;
    ASSERT_EQ(banks.size(), 1u);
    const std::vector<bankwriter::Bytes>& records = banks[0].file.records;
    const auto find = [&records](uint8_t type, uint32_t id) -> const bankwriter::Bytes* {
        for (const bankwriter::Bytes& record : records)
            if (record[0] == type && RecordID(record) == id) return &record;
        return nullptr;
    };
    const auto id = [](const char* name) { return SX::SoundEngine::GetIDFromString(name); };
    // The whoosh: a source effect of the whoosh plug-in (its ID carries the source type), its
    // parameters 77 bytes, no centre deflector, then its two deflectors.
    const bankwriter::Bytes* rush = find(SX::SxHirc_FxCustom, (id("Rush") & ~15u) | SX::SxPluginType_Source);
    ASSERT_NE(rush, nullptr);
    uint32_t plugin, size;
    int16_t centre;
    uint16_t deflectors;
    std::memcpy(&plugin, rush->data() + 9, 4);
    std::memcpy(&size, rush->data() + 13, 4);
    std::memcpy(&centre, rush->data() + 17 + 75, 2);
    std::memcpy(&deflectors, rush->data() + 17 + 77, 2);
    EXPECT_EQ(plugin, SX::SxPluginKey(SX::SxPluginType_Source, 0, 120));
    EXPECT_EQ(size, 77u + 2 + 2 * 12 + 2 + 2 + 4 + 12) << "deflectors, no curves, a path of one point";
    EXPECT_EQ(centre, -1);
    EXPECT_EQ(deflectors, 2u);
    // The bell leaves the bank to be packed as Vorbis; the pad stays in it; the chord's "pcm"
    // makes the 16-bit medium the encoder reads.
    ASSERT_EQ(banks[0].streamed.size(), 1u);
    EXPECT_EQ(banks[0].vorbis, std::vector<uint32_t>{id("Bell")});
    EXPECT_EQ(banks[0].file.media.size(), 1u);
    // The streamed track names its file, and the switch its stinger.
    const bankwriter::Bytes* bellTrack = find(bankwriter::Hirc_MusicTrack, id("Bell_Track"));
    const bankwriter::Bytes* music = find(bankwriter::Hirc_MusicSwitch, id("Music"));
    ASSERT_TRUE(bellTrack && music);
    const auto holds = [](const bankwriter::Bytes& record, std::vector<uint32_t> words) {
        for (size_t at = 0; at + 4 * words.size() <= record.size(); ++at)
            if (std::memcmp(record.data() + at, words.data(), 4 * words.size()) == 0) return true;
        return false;
    };
    EXPECT_TRUE(holds(*bellTrack, {1u, id("Bell"), id("Bell")})) << "stream type 1, the medium and its file";
    EXPECT_TRUE(holds(*music, {id("Step"), id("Sting"), 3u, 1000u, 1u}))
        << "the stinger: trigger, segment, next beat, 1000 ms without repeat, one segment ahead";
}

// Chains that wait a drawn time between their children and go round for ever, and values drawn
// for each play: the records are the ones the bank writer makes of the same values.
TEST(BankDescription, GappedLoopingChainsAndDrawnValuesAreWrittenAsTheirRecordsName) {
    const auto id = [](const char* name) { return SX::SoundEngine::GetIDFromString(name); };
    std::vector<samplebanks::NamedBank> banks;
    std::string error;
    ASSERT_TRUE(Read("bank One\nrandom Calls A B continuous loop gap=250:1800 pitch-range=-300:300 db-range=-6:0\n",
                     banks, error))
        << error;
    bankwriter::RanSeq calls;
    calls.loopCount = 0;
    calls.continuous = true;
    calls.transitionMode = 3;
    calls.transitionMin = 250.0f;
    calls.transitionMax = 1800.0f;
    calls.avoidRepeat = 1;
    calls.children = {id("A"), id("B")};
    calls.playList = {{id("A"), 50000}, {id("B"), 50000}};
    bankwriter::NodeBase node;
    node.ranges = {bankwriter::RangeF(SX::SxProp_Pitch, -300.0f, 300.0f),
                   bankwriter::RangeF(SX::SxProp_Volume, -6.0f, 0.0f)};
    ASSERT_EQ(banks.at(0).file.records.size(), 1u);
    EXPECT_EQ(banks[0].file.records[0],
              bankwriter::Record(SX::SxHirc_RanSeq, bankwriter::RanSeqBody(id("Calls"), node, calls)));
}

// A panned sound, and a panned music track, are 2D nodes with their panner on and the pan's two
// values, left-right and front-rear (0 when not given), as properties of their own.
TEST(BankDescription, APannedSoundOrMusicTrackIsWrittenWithItsPannerOnAndItsValues) {
    const auto id = [](const char* name) { return SX::SoundEngine::GetIDFromString(name); };
    const auto panned = [](float leftRight, float frontRear) {
        bankwriter::NodeBase node;
        node.positioning.overrideParent = true;
        node.positioning.flag2D = true;
        node.props = {bankwriter::PropF(SX::SxProp_PositioningValue1, leftRight),
                      bankwriter::PropF(SX::SxProp_PositioningValue2, frontRear)};
        return node;
    };
    bankwriter::Source source;
    source.mediaID = id("M");
    bankwriter::MusicTrack track;
    track.sources = {source};
    track.clips = {{0, id("M"), 0.0, 0.0, 0.0, 4000.0}};
    track.node = panned(-40.0f, 20.0f);
    const struct {
        const char* line;
        bankwriter::Bytes record;
    } kCases[] = {
        {"sound Call M pan=60",
         bankwriter::Record(SX::SxHirc_Sound, bankwriter::SoundBody(id("Call"), source, panned(60.0f, 0.0f)))},
        {"music-track Tune M 0 4000 pan=-40:20",
         bankwriter::Record(bankwriter::Hirc_MusicTrack, bankwriter::MusicTrackBody(id("Tune"), track))},
    };
    for (const auto& c : kCases) {
        std::vector<samplebanks::NamedBank> banks;
        std::string error;
        ASSERT_TRUE(Read(std::string("bank One\n") + c.line + "\n", banks, error)) << c.line << ": " << error;
        ASSERT_EQ(banks.at(0).file.records.size(), 1u) << c.line;
        EXPECT_EQ(banks[0].file.records[0], c.record) << c.line;
    }
}

// Events of several kinds of action, a dialogue event, an attenuation's cone, a sound on a path,
// one following its object and a switch whose children cross-fade: each record the one the bank
// writer makes of the same values.
TEST(BankDescription, ActionsDialoguesConesAndPathsAreWrittenAsTheirRecordsName) {
    namespace bw = bankwriter;
    const auto id = [](const std::string& name) { return SX::SoundEngine::GetIDFromString(name.c_str()); };
    bw::Attenuation cone;
    cone.coneEnabled = true;
    cone.insideDegrees = 90.0f;
    cone.outsideDegrees = 220.0f;
    cone.coneValue1 = -12.0f;
    cone.coneValue2 = 50.0f;
    cone.curveUse[0] = cone.curveUse[1] = 0;
    cone.curves = {{0, {{0.0f, 0.0f, 4}, {100.0f, -24.0f, 4}}}};
    bw::NodeBase onPath;
    onPath.positioning.overrideParent = true;
    onPath.positioning.is3D = true;
    onPath.positioning.type = 2;
    onPath.positioning.attenuationID = id("Far");
    onPath.positioning.pathMode = 2;
    onPath.positioning.looping = true;
    onPath.positioning.vertices = {{-10.0f, 5.0f, 20.0f, 3000}, {10.0f, 5.0f, 20.0f, 0}};
    onPath.positioning.items = {{0, 2}};
    bw::NodeBase following;
    following.positioning.overrideParent = true;
    following.positioning.is3D = true;
    following.positioning.type = 3;
    following.positioning.follow = true;
    following.positioning.attenuationID = id("Front");
    bw::Switch surface;
    surface.groupID = id("Surface");
    surface.defaultSwitch = id("Sea");
    surface.continuousValidation = true;
    surface.children = {id("Wash"), id("Rustle")};
    surface.switches = {{id("Sea"), {id("Wash")}}, {id("Grass"), {id("Rustle")}}};
    surface.childParams = {{id("Wash"), false, false, 1, 500, 500}, {id("Rustle"), false, false, 1, 500, 500}};
    bw::Source source;
    source.mediaID = id("M");
    bw::NodeBase busOnly;
    busOnly.busID = id("Bus");
    bw::Writer tree;
    // The root, then its leaves sorted by their states' IDs.
    const uint32_t first = std::min(id("Line_1"), id("Line_2")), second = std::max(id("Line_1"), id("Line_2"));
    tree.U32(0).U32(2u << 16 | 1).U16(50).U16(100);
    tree.U32(first).U32(first == id("Line_1") ? id("One") : id("Two")).U16(50).U16(100);
    tree.U32(second).U32(second == id("Line_1") ? id("One") : id("Two")).U16(50).U16(100);
    const struct {
        const char* line;
        std::vector<bw::Bytes> records;
    } kCases[] = {
        {"actions Turn play:Swell set-state:G:On set-state:G:Off@4000 set-parameter:P:1:300 "
         "reset-parameter:P:2000@1500",
         {bw::Record(SX::SxHirc_Action,
                     bw::ActionBody(id("Turn.0"), 0x0403, id("Swell"), {}, {}, bw::PlayParams(4, id("One")))),
          bw::Record(SX::SxHirc_Action,
                     bw::ActionBody(id("Turn.1"), 0x1204, 0, {}, {}, bw::GroupValueParams(id("G"), id("On")))),
          bw::Record(SX::SxHirc_Action, bw::ActionBody(id("Turn.2"), 0x1204, 0, {bw::PropI(SX::SxProp_DelayTime, 4000)},
                                                       {}, bw::GroupValueParams(id("G"), id("Off")))),
          bw::Record(SX::SxHirc_Action,
                     bw::ActionBody(id("Turn.3"), 0x1302, id("P"), {bw::PropI(SX::SxProp_TransitionTime, 300)}, {},
                                    bw::SetValueParams(4, 1, 1.0f, 0.0f, 0.0f, {}))),
          bw::Record(SX::SxHirc_Action,
                     bw::ActionBody(id("Turn.4"), 0x1402, id("P"),
                                    {bw::PropI(SX::SxProp_DelayTime, 1500), bw::PropI(SX::SxProp_TransitionTime, 2000)},
                                    {}, bw::SetValueParams(4, 0, 0.0f, 0.0f, 0.0f, {}))),
          bw::Record(SX::SxHirc_Event, bw::EventBody(id("Turn"), {id("Turn.0"), id("Turn.1"), id("Turn.2"),
                                                                  id("Turn.3"), id("Turn.4")}))}},
        {"actions Story trigger:Step break:Glints mute:Ground:300 unmute:Ground@2500",
         {bw::Record(SX::SxHirc_Action, bw::ActionBody(id("Story.0"), 0x1D03, id("Step"), {}, {}, {})),
          bw::Record(SX::SxHirc_Action, bw::ActionBody(id("Story.1"), 0x1C03, id("Glints"), {}, {}, {})),
          bw::Record(SX::SxHirc_Action,
                     bw::ActionBody(id("Story.2"), 0x0602, id("Ground"), {bw::PropI(SX::SxProp_TransitionTime, 300)},
                                    {}, bw::MuteParams(4, {}))),
          bw::Record(SX::SxHirc_Action,
                     bw::ActionBody(id("Story.3"), 0x0702, id("Ground"), {bw::PropI(SX::SxProp_DelayTime, 2500)}, {},
                                    bw::MuteParams(4, {}))),
          bw::Record(SX::SxHirc_Event,
                     bw::EventBody(id("Story"), {id("Story.0"), id("Story.1"), id("Story.2"), id("Story.3")}))}},
        {"actions Room bypass:Voice:1 reset-bypass:Voice:0@500 seek:Line:1500 unuse-state:Pad use-state:Pad@2000",
         {bw::Record(SX::SxHirc_Action,
                     bw::ActionBody(id("Room.0"), 0x1A02, id("Voice"), {}, {}, bw::BypassParams(true, 0x02, {}))),
          bw::Record(SX::SxHirc_Action,
                     bw::ActionBody(id("Room.1"), 0x1B02, id("Voice"), {bw::PropI(SX::SxProp_DelayTime, 500)}, {},
                                    bw::BypassParams(false, 0x01, {}))),
          bw::Record(SX::SxHirc_Action, bw::ActionBody(id("Room.2"), 0x1E03, id("Line"), {}, {},
                                                       bw::SeekParams(false, 1500.0f, 0.0f, 0.0f, false, {}))),
          bw::Record(SX::SxHirc_Action, bw::ActionBody(id("Room.3"), 0x1102, id("Pad"), {}, {}, {})),
          bw::Record(SX::SxHirc_Action,
                     bw::ActionBody(id("Room.4"), 0x1002, id("Pad"), {bw::PropI(SX::SxProp_DelayTime, 2000)}, {}, {})),
          bw::Record(SX::SxHirc_Event, bw::EventBody(id("Room"), {id("Room.0"), id("Room.1"), id("Room.2"),
                                                                  id("Room.3"), id("Room.4")}))}},
        {"actions Pause pause-all-except:Radio+Blip stop:Swell:200 pause:Swell resume:Swell resume-all-except:Radio "
         "stop-all-except:Radio:100 resume-all",
         {bw::Record(SX::SxHirc_Action, bw::ActionBody(id("Pause.0"), 0x0208, 0, {}, {},
                                                       bw::ActiveParams(4, 1, {id("Radio"), id("Blip")}))),
          bw::Record(SX::SxHirc_Action,
                     bw::ActionBody(id("Pause.1"), 0x0102, id("Swell"), {bw::PropI(SX::SxProp_TransitionTime, 200)}, {},
                                    bw::ActiveParams(4, {}))),
          bw::Record(SX::SxHirc_Action,
                     bw::ActionBody(id("Pause.2"), 0x0202, id("Swell"), {}, {}, bw::ActiveParams(4, 1, {}))),
          bw::Record(SX::SxHirc_Action,
                     bw::ActionBody(id("Pause.3"), 0x0302, id("Swell"), {}, {}, bw::ActiveParams(4, 0, {}))),
          bw::Record(SX::SxHirc_Action,
                     bw::ActionBody(id("Pause.4"), 0x0308, 0, {}, {}, bw::ActiveParams(4, 1, {id("Radio")}))),
          bw::Record(SX::SxHirc_Action,
                     bw::ActionBody(id("Pause.5"), 0x0108, 0, {bw::PropI(SX::SxProp_TransitionTime, 100)}, {},
                                    bw::ActiveParams(4, {id("Radio")}))),
          bw::Record(SX::SxHirc_Action, bw::ActionBody(id("Pause.6"), 0x0304, 0, {}, {}, bw::ActiveParams(4, 1, {}))),
          bw::Record(SX::SxHirc_Event,
                     bw::EventBody(id("Pause"), {id("Pause.0"), id("Pause.1"), id("Pause.2"), id("Pause.3"),
                                                 id("Pause.4"), id("Pause.5"), id("Pause.6")}))}},
        {"actions Strain set-pitch:Whine:-200:300 set-volume:Whine:-6 set-lfe:Thunder:6 set-lpf:Whine:40 "
         "reset-pitch:Whine:1000@3000 reset-lpf:Whine set-switch:Gear:Idle unbypass:Voice:2",
         {bw::Record(SX::SxHirc_Action,
                     bw::ActionBody(id("Strain.0"), 0x0802, id("Whine"), {bw::PropI(SX::SxProp_TransitionTime, 300)},
                                    {}, bw::SetValueParams(4, 2, -200.0f, 0.0f, 0.0f, {}))),
          bw::Record(SX::SxHirc_Action, bw::ActionBody(id("Strain.1"), 0x0A02, id("Whine"), {}, {},
                                                       bw::SetValueParams(4, 2, -6.0f, 0.0f, 0.0f, {}))),
          bw::Record(SX::SxHirc_Action, bw::ActionBody(id("Strain.2"), 0x0C02, id("Thunder"), {}, {},
                                                       bw::SetValueParams(4, 2, 6.0f, 0.0f, 0.0f, {}))),
          bw::Record(SX::SxHirc_Action, bw::ActionBody(id("Strain.3"), 0x0E02, id("Whine"), {}, {},
                                                       bw::SetValueParams(4, 2, 40.0f, 0.0f, 0.0f, {}))),
          bw::Record(SX::SxHirc_Action,
                     bw::ActionBody(id("Strain.4"), 0x0902, id("Whine"),
                                    {bw::PropI(SX::SxProp_DelayTime, 3000), bw::PropI(SX::SxProp_TransitionTime, 1000)},
                                    {}, bw::SetValueParams(4, 0, 0.0f, 0.0f, 0.0f, {}))),
          bw::Record(SX::SxHirc_Action, bw::ActionBody(id("Strain.5"), 0x0F02, id("Whine"), {}, {},
                                                       bw::SetValueParams(4, 0, 0.0f, 0.0f, 0.0f, {}))),
          bw::Record(SX::SxHirc_Action,
                     bw::ActionBody(id("Strain.6"), 0x1901, 0, {}, {}, bw::GroupValueParams(id("Gear"), id("Idle")))),
          bw::Record(SX::SxHirc_Action,
                     bw::ActionBody(id("Strain.7"), 0x1A02, id("Voice"), {}, {}, bw::BypassParams(false, 0x04, {}))),
          bw::Record(SX::SxHirc_Event,
                     bw::EventBody(id("Strain"), {id("Strain.0"), id("Strain.1"), id("Strain.2"), id("Strain.3"),
                                                  id("Strain.4"), id("Strain.5"), id("Strain.6"), id("Strain.7")}))}},
        {"layer Engine Throb Whine crossfade=Speed fade=Whine:0:-96.3:150:0 bus=Bus",
         {bw::Record(
             SX::SxHirc_Layer,
             bw::LayerContainerBody(
                 id("Engine"), busOnly, {id("Throb"), id("Whine")},
                 {{id("Engine.layer"), {}, id("Speed"), {{id("Whine"), {{0.0f, -96.3f, 4}, {150.0f, 0.0f, 4}}}}}}))}},
        {"dialogue Say Line Line_2:Two Line_1:One",
         {bw::Record(SX::SxHirc_Dialogue, bw::DialogueBody(id("Say"), {id("Line")}, 100, 0, tree.Data()))}},
        {"attenuation Front 0:0 100:-24 cone=90:220:-12:50",
         {bw::Record(SX::SxHirc_Attenuation, bw::AttenuationBody(id("Front"), cone))}},
        {"sound Flock M 3d=Far path=-10:5:20:3000/10:5:20:0",
         {bw::Record(SX::SxHirc_Sound, bw::SoundBody(id("Flock"), source, onPath))}},
        {"sound Engine M 3d-follow=Front",
         {bw::Record(SX::SxHirc_Sound, bw::SoundBody(id("Engine"), source, following))}},
        {"switch Under switch Surface Sea Sea:Wash Grass:Rustle follow fade=500",
         {bw::Record(SX::SxHirc_Switch, bw::SwitchBody(id("Under"), bw::NodeBase(), surface))}},
    };
    for (const auto& c : kCases) {
        std::vector<samplebanks::NamedBank> banks;
        std::string error;
        // The bus a line names is the first bank's, as the game loads it before.
        ASSERT_TRUE(Read(std::string("bank Init\nbus Bus\nbank One\n") + c.line + "\n", banks, error))
            << c.line << ": " << error;
        EXPECT_EQ(banks.at(1).file.records, c.records) << c.line;
    }
}

// A random container's weights and avoid count, and a node's low-pass, as the bank writer
// writes them; the media after signal-rate made at that rate, those before it at 24 kHz.
TEST(BankDescription, WeightsAvoidCountsLowPassAndSignalRatesAreWrittenAsAsked) {
    const auto id = [](const char* name) { return SX::SoundEngine::GetIDFromString(name); };
    struct Case {
        const char* line;
        uint16_t avoid;
        std::vector<std::pair<uint32_t, uint32_t>> playList;
    };
    const Case cases[] = {
        {"random Calls A B*20 C*0.5 avoid=2", 2, {{id("A"), 50000}, {id("B"), 20000}, {id("C"), 500}}},
        {"random Calls A B avoid=0", 0, {{id("A"), 50000}, {id("B"), 50000}}},
        {"random Calls A B", 1, {{id("A"), 50000}, {id("B"), 50000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<samplebanks::NamedBank> banks;
        std::string error;
        ASSERT_TRUE(Read(std::string("bank One\n") + c.line + " lpf=40\n", banks, error)) << error;
        bankwriter::RanSeq calls;
        calls.avoidRepeat = c.avoid;
        calls.playList = c.playList;
        for (const auto& [child, weight] : c.playList) calls.children.push_back(child);
        bankwriter::NodeBase node;
        node.props = {bankwriter::PropF(SX::SxProp_LPF, 40.0f)};
        ASSERT_EQ(banks.at(0).file.records.size(), 1u);
        EXPECT_EQ(banks[0].file.records[0],
                  bankwriter::Record(SX::SxHirc_RanSeq, bankwriter::RanSeqBody(id("Calls"), node, calls)));
    }
    std::vector<samplebanks::NamedBank> banks;
    std::string error;
    ASSERT_TRUE(
        Read("bank One\nnotes Low pad 120 4 -9 C4:4 pcm\nsignal-rate 48000\nnotes High pad 120 4 -9 C4:4 pcm\n"
             "chord Bell 1 -9 880 pcm\nnoise Swish 3000 1 -9 pcm\n",
             banks, error))
        << error;
    const std::vector<bankwriter::Media>& media = banks.at(0).file.media;
    ASSERT_EQ(media.size(), 4u);
    const auto rate = [](const bankwriter::Media& m) {
        const std::string bytes(m.bytes.begin(), m.bytes.end());
        const size_t fmt = bytes.find("fmt ");
        uint32_t hz = 0;
        if (fmt != std::string::npos && fmt + 16 <= bytes.size()) std::memcpy(&hz, bytes.data() + fmt + 12, 4);
        return hz;
    };
    EXPECT_EQ(rate(media[0]), 24000u);
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(rate(media[i]), 48000u) << i;
    EXPECT_EQ(media[1].bytes.size() - media[0].bytes.size(), 2u * 24000 * 2)
        << "the two seconds of 16-bit samples at twice the rate";
}

// A prefetched medium's sounds start from the head of its finished file, which the bank holds
// (stream type 2 and the head's size); before the file is made, they stream it all (type 1).
TEST(BankDescription, APrefetchedMediumsSoundsStartFromTheHeadOfItsFile) {
    const auto id = [](const char* name) { return SX::SoundEngine::GetIDFromString(name); };
    const std::string description =
        "bank One\nphrase Line 200 4 -6 pcm\nstreamed-vorbis Line\nprefetch Line 100\nsound Line_Sound Line\n";
    qvtest::TempTree finished;
    std::string file = "RIFF";
    for (int i = 0; file.size() < 300; ++i) file += char('a' + i % 26);
    finished.Write(std::to_string(id("Line")) + ".med", file);
    for (const bool made : {false, true}) {
        SCOPED_TRACE(made ? "the file made" : "before the file is made");
        std::vector<samplebanks::NamedBank> banks;
        std::string error;
        std::istringstream in(description);
        ASSERT_TRUE(samplebanks::ReadDescription(in, banks, error, made ? finished.Path("") : "")) << error;
        bankwriter::Source source;
        source.pluginID = 4u << 16 | 1;
        source.mediaID = source.fileID = id("Line");
        source.streamType = made ? 2 : 1;
        source.size = made ? 100 : 0;
        const std::vector<bankwriter::Bytes>& records = banks.at(0).file.records;
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0], bankwriter::Record(SX::SxHirc_Sound, bankwriter::SoundBody(id("Line_Sound"), source,
                                                                                         bankwriter::NodeBase())));
        const std::vector<bankwriter::Media>& media = banks[0].file.media;
        ASSERT_EQ(media.size(), made ? 1u : 0u);
        if (made) {
            EXPECT_EQ(std::string(media[0].bytes.begin(), media[0].bytes.end()), file.substr(0, 100));
        }
    }
    // A finished file that is missing, or is no media file, is refused with the line.
    for (const char* contents : {"", "OggS not a media file"}) {
        SCOPED_TRACE(contents);
        qvtest::TempTree broken;
        if (*contents) broken.Write(std::to_string(id("Line")) + ".med", contents);
        std::vector<samplebanks::NamedBank> banks;
        std::string error;
        std::istringstream in(description);
        EXPECT_FALSE(samplebanks::ReadDescription(in, banks, error, broken.Path("")));
        EXPECT_EQ(error.rfind("line 4:", 0), 0u) << error;
    }
}

// A playlist of nested levels is written depth first, each level counting its own children, its
// order and loops as written; a random level avoids repeating its last child.
TEST(BankDescription, ANestedPlaylistIsWrittenDepthFirstWithEachLevelsOrder) {
    const auto id = [](const char* name) { return SX::SoundEngine::GetIDFromString(name); };
    std::vector<samplebanks::NamedBank> banks;
    std::string error;
    ASSERT_TRUE(Read("bank One\nmusic-playlist Round 0 sequence [random-step A B ] C [sequence*2 D [random E F ] ]\n",
                     banks, error))
        << error;
    const uint32_t round = id("Round");
    const auto level = [round](uint32_t n, uint32_t children, uint32_t mode, uint16_t loops, uint16_t avoid) {
        bankwriter::PlaylistItem item;
        item.itemID = round + n;
        item.childCount = children;
        item.mode = mode;
        item.loopCount = loops;
        item.avoidRepeat = avoid;
        return item;
    };
    const auto segment = [round, id](uint32_t n, const char* name) {
        bankwriter::PlaylistItem item;
        item.segmentID = id(name);
        item.itemID = round + n;
        return item;
    };
    const std::vector<bankwriter::PlaylistItem> items = {
        level(0, 3, 0, 0, 0), level(1, 2, 3, 1, 1), segment(2, "A"),      segment(3, "B"), segment(4, "C"),
        level(5, 2, 0, 2, 0), segment(6, "D"),      level(7, 2, 2, 1, 1), segment(8, "E"), segment(9, "F")};
    bankwriter::MusicNode node;
    node.children = {id("A"), id("B"), id("C"), id("D"), id("E"), id("F")};
    bankwriter::TransitionRule exit;
    exit.syncType = 7;
    ASSERT_EQ(banks.at(0).file.records.size(), 1u);
    EXPECT_EQ(banks[0].file.records[0], bankwriter::Record(bankwriter::Hirc_MusicRanSeq,
                                                           bankwriter::MusicRanSeqBody(round, node, {exit}, items)));
}

// The effects, the tone generator and the silence: share sets (or, for the sources, a source
// effect a sound names) of their plug-ins, each block the size its plug-in reads.
TEST(BankDescription, EffectsAndTheToneGeneratorAreWrittenForTheirPlugins) {
    struct Case {
        const char* line;
        uint8_t record;
        uint32_t plugin;
        uint32_t size;
    };
    const Case kCases[] = {
        {"compressor A -20 2 0.02 0.3 1", SX::SxHirc_FxShareSet, SX::SxPluginKey(SX::SxPluginType_Effect, 0, 108), 22},
        {"expander A -50 2 0.005 0.2 0", SX::SxHirc_FxShareSet, SX::SxPluginKey(SX::SxPluginType_Effect, 0, 109), 22},
        {"peak-limiter A -3 20 0.005 0.2 0", SX::SxHirc_FxShareSet, SX::SxPluginKey(SX::SxPluginType_Effect, 0, 110),
         22},
        {"eq A 0 high-pass:120:0:0.7 high-shelf:8000:-3:0.7", SX::SxHirc_FxShareSet,
         SX::SxPluginKey(SX::SxPluginType_Effect, 0, 105), 56},
        {"delay A 0.375 35 30 0", SX::SxHirc_FxShareSet, SX::SxPluginKey(SX::SxPluginType_Effect, 0, 106), 18},
        {"room-reverb A 0.8 35 0 -16 -20", SX::SxHirc_FxShareSet, SX::SxPluginKey(SX::SxPluginType_Effect, 0, 118),
         186},
        {"meter A Level 0.01 0.5 -48", SX::SxHirc_FxShareSet, SX::SxPluginKey(SX::SxPluginType_Effect, 0, 129), 25},
        {"device-sim A 400 6000 15 100", SX::SxHirc_FxShareSet, SX::SxPluginKey(SX::SxPluginType_Effect, 256, 110),
         139},
        {"tone-gen A -9 triangle 1400 2800 200 0.005 0.06 -12 0.03 0.06", SX::SxHirc_FxCustom,
         SX::SxPluginKey(SX::SxPluginType_Source, 0, 102), 65},
        {"silence A 0.25 0 1.5", SX::SxHirc_FxCustom, SX::SxPluginKey(SX::SxPluginType_Source, 0, 101), 12},
        // Every stage written: the block is as long, its switches on.
        {"device-sim A 300 3400 30 100 model=12:100 eq=peak:1800:6:50 noise=-45:6000:300 gate=-50:-30 lofi=8:2:60",
         SX::SxHirc_FxShareSet, SX::SxPluginKey(SX::SxPluginType_Effect, 256, 110), 139},
        {"sine A 1000 -12 0.15", SX::SxHirc_FxCustom, SX::SxPluginKey(SX::SxPluginType_Source, 0, 100), 16},
        {"audio-input A -6", SX::SxHirc_FxCustom, SX::SxPluginKey(SX::SxPluginType_Source, 0, 200), 4},
    };
    for (const Case& c : kCases) {
        std::vector<samplebanks::NamedBank> banks;
        std::string error;
        ASSERT_TRUE(Read(std::string("bank One\n") + c.line + "\n", banks, error)) << c.line << ": " << error;
        ASSERT_EQ(banks.at(0).file.records.size(), 1u) << c.line;
        const bankwriter::Bytes& record = banks[0].file.records[0];
        uint32_t plugin, size;
        std::memcpy(&plugin, record.data() + 9, 4);
        std::memcpy(&size, record.data() + 13, 4);
        EXPECT_EQ(record[0], c.record) << c.line;
        EXPECT_EQ(plugin, c.plugin) << c.line;
        EXPECT_EQ(size, c.size) << c.line;
    }
}

}  // namespace
