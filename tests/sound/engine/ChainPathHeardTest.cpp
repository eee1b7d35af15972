// Position paths heard through the engine's captured device, by the balance between left and
// right: a looping path of one path per sound moves on to the next path of its play list when
// its path ends, and the items of a continuous sequence on its path go on along the running path
// instead of each starting it again.
#include "SxPositionedSound.h"
#include "SxVoiceFixture.h"
#include "sound/engine/containers/CSxPlayList.h"

using namespace sxtest;

namespace {

constexpr SxUniqueID kContainer = 50, kSound2 = 200;

class ChainPathHeard : public VoiceFixture {};

// Two paths of half a second each: one held at 10 to the listener's left, one at 10 to its right.
// (A path ends on reaching its last vertex: the transition time does not hold it there.)
bw::NodeBase LeftThenRight(bool looping) {
    bw::NodeBase node = Positioned3D(SxPositioning_Path);
    node.positioning.vertices = {{-10, 0, 1, 500}, {-10, 0, 1, 0}, {10, 0, 1, 500}, {10, 0, 1, 0}};
    node.positioning.items = {{0, 2}, {2, 2}};
    node.positioning.pathMode = 0;  // in sequence, one path per sound
    node.positioning.looping = looping;
    node.positioning.transitionMs = 500;
    return node;
}

TEST_F(ChainPathHeard, ALoopingPathOfOnePathPerSoundGoesOnToTheNextPathWhenItsPathEnds) {
    // Two seconds of tone starting on the left path (23 frames long). Without looping it stays
    // where that path ended; looping, it takes the right path next, then the left one again.
    for (const bool looping : {false, true}) {
        SCOPED_TRACE(looping);
        LoadTone(96000);
        LoadSoundNode(LeftThenRight(looping), 1);
        PlaceInFront(kGameObject, 0, 1);
        const std::vector<double> balance = PlayBalance(80);
        ASSERT_GE(balance.size(), 75u);
        for (size_t w = 2; w < 21; ++w) EXPECT_LT(balance[w], -0.6) << "the first path, window " << w;
        for (size_t w = 27; w < 44; ++w) EXPECT_EQ(balance[w] > 0.6, looping) << "the second path, window " << w;
        for (size_t w = 50; w < 67; ++w) EXPECT_LT(balance[w], -0.6) << "the first path again, window " << w;
        Restart();
    }
}

TEST_F(ChainPathHeard, TheItemsOfASequenceOnItsPathGoOnAlongTheRunningPath) {
    // Sequence 50 on a path across the listener in one second (continuous path mode), its items
    // two tones of half a second 11 frames apart: the second item is heard where the path has
    // got to, right of the middle, not back at the left. With a new path for every sound (path mode
    // bit 2) it starts again from the left.
    struct Case {
        uint32_t pathMode;
        bool goesOn;
    };
    for (const Case c : {Case{2, true}, Case{2 | 4, false}}) {
        SCOPED_TRACE(c.pathMode);
        LoadTone(24000);
        bw::NodeBase container = Positioned3D(SxPositioning_Path);
        container.positioning.vertices = {{-10, 0, 1, 1000}, {10, 0, 1, 0}};
        container.positioning.items = {{0, 2}};
        container.positioning.pathMode = c.pathMode;
        bw::RanSeq sequence;
        sequence.playMode = 1;
        sequence.continuous = true;
        sequence.resetAtEachPlay = true;
        sequence.loopCount = 1;
        sequence.children = {kSound, kSound2};
        sequence.playList = {{kSound, CSxPlayList::kDefaultWeight}, {kSound2, CSxPlayList::kDefaultWeight}};
        bw::NodeBase child;
        child.parentID = kContainer;
        bw::Source source;
        source.pluginID = 1 << 16 | 1;
        source.mediaID = kMedia;
        source.size = static_cast<uint32_t>(g_media.size());
        LoadRecords({
            bw::Record(SxHirc_Sound, bw::SoundBody(kSound, source, child)),
            bw::Record(SxHirc_Sound, bw::SoundBody(kSound2, source, child)),
            bw::Record(SxHirc_RanSeq, bw::RanSeqBody(kContainer, container, sequence)),
            bw::Record(SxHirc_Action, bw::ActionBody(kEvent + 1, 0x0403, kContainer, {}, {}, bw::PlayParams(4, 0))),
            bw::Record(SxHirc_Event, bw::EventBody(kEvent, {kEvent + 1})),
        });
        SoundEngine::RegisterGameObj(kGameObject);
        PlaceInFront(kGameObject, 0, 1);
        const std::vector<double> balance = PlayBalance(90);
        // Silent windows are left out: the first item's 23 windows, then the second's.
        ASSERT_GE(balance.size(), 40u);
        EXPECT_LT(balance[1], -0.6) << "the first item starts at the left";
        const double secondStart = balance[26];
        if (c.goesOn)
            EXPECT_GT(secondStart, 0.1) << "past the middle, where the path has got to";
        else
            EXPECT_LT(secondStart, -0.6) << "a path of its own, from the left";
        Restart();
    }
}

}  // namespace
