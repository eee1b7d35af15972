// A tombstone in a small world: unmoved beyond its reach, glowing and sounding once as the
// player comes in, settling once the player has been close; its data of every version, and
// data of the version it reports written back.
#include <gtest/gtest.h>

#include "SimpleTombstoneProbe.h"
#include "WorldTestSupport.h"
#include "game/components/SimpleTombstoneLogic.h"

namespace {

using namespace worldtest;

// The sound named must be one of the game's banks for the sound system to take its post.
std::string TombXml(int version, const char* sound = "Play_Tomb") {
    // The data always holds a min distance of 100 and a max distance of 10000, and it holds a
    // sound line only when a name is given, so passing nullptr leaves the field out altogether
    // rather than writing it empty.
    std::string xml =
        Header("SimpleTombstoneLogic", version) + FloatXml("Min Distance", 100.0f) + FloatXml("Max Distance", 10000.0f);
    if (sound) xml += StringXml("Sound To Emit", sound);
    return xml + "</SimpleTombstoneLogic>";
}

class SimpleTombstoneTest : public WorldFixture {
protected:
    SimpleTombstoneTest() {
        // The creator is registered before Blueprints reads the data, so that CreateObject can
        // build the tombstone component from its blueprint.
        factory.RegisterComponentCreator("SimpleTombstoneLogic", SD::kSimpleTombstoneLogicID,
                                         new SD::ComponentCreator<QV::SimpleTombstoneLogic>);
        Blueprints(Blueprint("Tomb", TransformXml({}) + TombXml(2)) +
                   Blueprint("HatchTomb", TransformXml({}) + TombXml(2, "Play_Hatch")) +
                   Blueprint("OldTomb", TransformXml({}) + TombXml(1)) +
                   Blueprint("NoSoundTomb", TransformXml({}) + TombXml(2, nullptr)) +
                   Blueprint("FutureTomb", TransformXml({}) + TombXml(5)) + Blueprint("Player", TransformXml({})));
    }
    // The geometry is given between creation and Initialize, so initialisation finds it; the first
    // test relies on this when it sees the alpha of 0.7 set to 0 while the x of 0.3 is kept.
    SD::GameObject* Tomb(const char* blueprint) {
        SD::GameObject* object = factory.CreateObject(blueprint, nullptr);
        GiveGeometry(object, SD::Vec4(0.3f, 0.3f, 0.3f, 0.7f));
        object->Initialize(false);
        return object;
    }
    static QV::SimpleTombstoneLogic* Logic(SD::GameObject* o) {
        return Get<QV::SimpleTombstoneLogic>(o, SD::kSimpleTombstoneLogicID);
    }

    WorldSound sound;
};

TEST_F(SimpleTombstoneTest, ItGlowsAndSoundsOnceAsThePlayerComesInAndSettlesOnceClose) {
    SD::GameObject* tomb = Tomb("HatchTomb");
    tomb->NameObject("HatchTomb");
    sound.Name(tomb);
    EXPECT_EQ(GeometryColour(tomb).w, 0.0f);  // initialised dark, colour kept
    EXPECT_EQ(GeometryColour(tomb).x, 0.3f);
    SD::GameObject* player = Spawn("Player", "Player", {200, 0, 0});
    Frame(0.1f);
    EXPECT_EQ(GeometryColour(tomb).w, 0.0f);
    EXPECT_TRUE(sound.Sounds().empty());

    // The comment's t works out as (10000 - 2500) / (10000 - 100) = 7500 / 9900, so the player's
    // distance is measured squared against the two bounds; at x = 200, 40000 lies past the max and
    // nothing happens.
    player->GetTransform().SetPos({50, 0, 0});  // d2 = 2500: t = 0.7576
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(sound.Posts(), std::vector<std::string>{"Play_Hatch on HatchTomb"}) << "sounded where the stone stands";
    EXPECT_GT(GeometryColour(tomb).w, 0.0f);
    EXPECT_LT(GeometryColour(tomb).w, 5.5f);

    // At x = 5 the squared distance is 25, below the min of 100, so a single frame is enough to
    // mark the tombstone done.
    player->GetTransform().SetPos({5, 0, 0});
    Frame(0.1f);
    EXPECT_TRUE(Logic(tomb)->IsDone());
    // Twenty seconds of frames let the glow settle at 5.5, and the count of sounds stays at one,
    // so settling never posts a second sound.
    for (int i = 0; i < 200; ++i) Frame(0.1f);
    EXPECT_NEAR(GeometryColour(tomb).w, 5.5f, 1e-3f);
    EXPECT_EQ(sound.Sounds().size(), 1u);
}

TEST_F(SimpleTombstoneTest, ReachingTheInnerDistanceInOneJumpSkipsTheSound) {
    SD::GameObject* tomb = Tomb("NoSoundTomb");
    // At distance 1 the squared distance is 1, already inside the min on the first frame, so the
    // tombstone is done without ever having been approached.
    Spawn("Player", "Player", {1, 0, 0});
    Frame(0.1f);
    EXPECT_TRUE(Logic(tomb)->IsDone());
    EXPECT_FALSE(qvtest::SimpleTombstoneProbe::SoundEmitted(*Logic(tomb)));
    EXPECT_TRUE(sound.Sounds().empty());
}

TEST_F(SimpleTombstoneTest, DataOfVersionsOneAndTwoIsReadAndTheReportedVersionWritesEveryField) {
    QV::SimpleTombstoneLogic* current = Logic(Tomb("Tomb"));
    QV::SimpleTombstoneLogic* old = Logic(Tomb("OldTomb"));
    QV::SimpleTombstoneLogic* future = Logic(Tomb("FutureTomb"));
    EXPECT_EQ(qvtest::SimpleTombstoneProbe::SoundToEmit(*current), "Play_Tomb");
    EXPECT_EQ(qvtest::SimpleTombstoneProbe::MinDistance(*old), 100.0f);
    // TombXml writes the sound line for version 1 too, so the empty result shows that version 1
    // data never reads that field.
    EXPECT_EQ(qvtest::SimpleTombstoneProbe::SoundToEmit(*old), "");
    // Version 5 is not read at all, so the defaults of 1000000 and 1500000 stay in place instead
    // of the data's 100 and 10000.
    EXPECT_EQ(qvtest::SimpleTombstoneProbe::MinDistance(*future), 1000000.0f);
    EXPECT_EQ(qvtest::SimpleTombstoneProbe::MaxDistance(*future), 1500000.0f);
    // Saving at the reported version keeps what was loaded.
    ValueWriter writer;
    // The values come out in the order min distance, max distance, sound.
    current->VSerialize(writer, current->VGetVersion());
    EXPECT_EQ(writer.values,
              (std::vector<std::string>{"Min Distance=100", "Max Distance=10000", "Sound To Emit=Play_Tomb"}));
}

}  // namespace
