// Large scenery in a small world: the floating island's glow, the crystal's chimes, the
// mountain whose pieces drift apart, and the tall tombstone that shakes and then sets its
// pieces in a row.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "IslandLogicProbe.h"
#include "ProximityGlowProbe.h"
#include "TallTombstoneProbe.h"
#include "WorldLogicTestSupport.h"
#include "core/Random.h"
#include "graphics/Graphics.h"
#include "runtime/Input.h"
#include "tests/graphics/GraphicsInspector.h"

namespace {

using namespace worldtest;

// Each test spawns scenery from these blueprints next to a Player, steps frames of 0.1 s, and
// reads colours, positions, stages, sounds and serialized fields.
class IslandLogicTest : public WorldLogicFixture {
protected:
    IslandLogicTest() {
        // The island is version 2 with both distances and a sound name. The old island is version
        // 0. The tomb is version 1, with distances but no sound name. The crystal is scaled by 2
        // while the small one is not. Hermit names a group that only Stone joins. Tall is
        // stretched to 9 on x.
        Blueprints(Blueprint("Player", TransformXml({})) +
                   Blueprint("Island", TransformXml({}) +
                                           Component("FloatingIslandGlowLogic", 2,
                                                     FloatXml("Min Distance", 100) + FloatXml("Max Distance", 10000) +
                                                         StringXml("Sound To Emit", "Play_Island"))) +
                   Blueprint("OldIsland", TransformXml({}) +
                                              Component("FloatingIslandGlowLogic", 0, FloatXml("Min Distance", 100))) +
                   Blueprint("Tomb", TransformXml({}) +
                                         Component("SimpleTombstoneLogic", 1,
                                                   FloatXml("Min Distance", 100) + FloatXml("Max Distance", 10000))) +
                   Blueprint("Crystal",
                             TransformXml({}, {2, 2, 2}) +
                                 Component("CrystalLogic", 0, FloatXml("Min Dist", 1) + FloatXml("Max Dist", 400))) +
                   Blueprint("SmallCrystal",
                             TransformXml({}) +
                                 Component("CrystalLogic", 0, FloatXml("Min Dist", 1) + FloatXml("Max Dist", 400))) +
                   Mountain("Peak", "Mountain") + Mountain("Lonely", "Alone") +
                   Blueprint("Hermit", TransformXml({}) + Component("MountainSplitLogic", 0,
                                                                    StringXml("Mountain Group Name", "Nowhere"))) +
                   Blueprint("Stone", TransformXml({}) + GroupXml("Nowhere")) +
                   Blueprint("Tall", TransformXml({}, {9, 1, 1}) +
                                         Component("TallTombstoneLogic", 0, StringXml("Object Name", "TallStone"))) +
                   Blueprint("Piece", TransformXml({})));
    }
    // A piece that joins a group and whose split logic names the same group, moving at 10 units a
    // second.
    static std::string Mountain(const char* name, const char* group) {
        return Blueprint(name, TransformXml({}) + GroupXml(group) +
                                   Component("MountainSplitLogic", 0,
                                             StringXml("Mountain Group Name", group) + FloatXml("Movement Speed", 10)));
    }

    // Records the sounds played, labelled by the objects given to Name.
    WorldSound sound;
};

TEST_F(IslandLogicTest, TheIslandGlowsAsThePlayerComesAndSettlesAtTwoWithoutASound) {
    // The island's glow alpha starts at 0.
    SD::GameObject* island = Lit("Island", "Island", {});
    auto* glow = Get<QV::FloatingIslandGlowLogic>(island, SD::kFloatingIslandGlowLogicID);
    EXPECT_EQ(glow->VGetVersion(), 2);
    EXPECT_EQ(GeometryColour(island).w, 0.0f);
    SD::GameObject* player = Spawn("Player", "Player", {200, 0, 0});
    Frames(1, 0.1f);
    EXPECT_EQ(GeometryColour(island).w, 0.0f);  // beyond its reach
    Place(player, {50, 0, 0});
    // At 50 units, three frames are enough for the glow to register the approach and start to
    // rise.
    Frames(3, 0.1f);
    EXPECT_TRUE(qvtest::ProximityGlowProbe::WasApproached(glow->GetGlow()));
    EXPECT_GT(GeometryColour(island).w, 0.0f);
    Place(player, {5, 0, 0});
    // Twenty seconds at 5 units away let the glow finish, and it settles at an alpha of 2.
    Frames(200, 0.1f);
    EXPECT_TRUE(glow->GetGlow().IsDone());
    EXPECT_NEAR(GeometryColour(island).w, 2.0f, 1e-3f);
    EXPECT_TRUE(sound.Sounds().empty());
    // Version 2 adds the sound name to version 1's two distances, and version 0 writes nothing.
    EXPECT_EQ(Written(*glow, 2),
              (std::vector<std::string>{"Min Distance=100", "Max Distance=10000", "Sound To Emit=Play_Island"}));
    EXPECT_EQ(Written(*glow, 1), (std::vector<std::string>{"Min Distance=100", "Max Distance=10000"}));
    EXPECT_TRUE(Written(*glow, 0).empty());
    // Data of version 0 holds nothing: the defaults stay.
    auto* old = Get<QV::FloatingIslandGlowLogic>(Spawn("OldIsland", "Old", {}), SD::kFloatingIslandGlowLogicID);
    // The Min Distance in the version 0 data is ignored, so both distances keep their defaults.
    EXPECT_EQ(qvtest::IslandGlowProbe::MinDistance(*old), 10000000.0f);
    EXPECT_EQ(qvtest::IslandGlowProbe::MaxDistance(*old), 20000000.0f);
}

TEST_F(IslandLogicTest, ATombstoneWithoutASoundNamePlaysItsDefaultSoundOnItsObject) {
    // The tomb is named so that its sound is reported as played on "Tomb".
    sound.Name(Lit("Tomb", "Tomb", {}));
    // At 50 units, three frames are enough to trigger it. Its data has no sound name, so a default
    // sound is played.
    Spawn("Player", "Player", {50, 0, 0});
    Frames(3, 0.1f);
    EXPECT_EQ(sound.Sounds(), std::vector<std::string>{"sound 50B62F0E on Tomb"});
}

TEST_F(IslandLogicTest, ACrystalChimesAndFlashesWhileThePlayerIsNear) {
    // Resetting the random state makes the crystal's first countdown, drawn in [0.75, 4.5), the
    // same on every run.
    SD::SetRandomState(SD::kRandomStartState);
    // Both crystals start with every colour channel at 0.5.
    SD::GameObject* crystal = Lit("Crystal", "Crystal", {}, {0.5f, 0.5f, 0.5f, 0.5f});
    SD::GameObject* small = Lit("SmallCrystal", "Small", {}, {0.5f, 0.5f, 0.5f, 0.5f});
    sound.Name(crystal);
    sound.Name(small);
    auto* logic = Get<QV::CrystalLogic>(crystal, SD::kCrystalLogicID);
    EXPECT_GE(qvtest::CrystalProbe::Countdown(*logic), 0.75f);
    EXPECT_LT(qvtest::CrystalProbe::Countdown(*logic), 4.5f);
    SD::GameObject* player = Spawn("Player", "Player", {30, 0, 0});
    Frames(100, 0.1f);
    EXPECT_TRUE(sound.Sounds().empty());  // 900 is beyond 400
    // 10 units away is 100, within 400, so the crystal starts to chime.
    Place(player, {10, 0, 0});
    float brightest = 0.0f;
    // The brightest red seen over 10 s of 0.1 s frames is kept, because each flash rises and then
    // falls.
    for (int i = 0; i < 100; ++i) {
        Frames(1, 0.1f);
        brightest = std::max(brightest, GeometryColour(crystal).x);
    }
    // Ten seconds hold at least two chimes, each flashing the glow up by 6.4.
    EXPECT_GE(sound.Sounds("sound BE414BAB on Crystal").size(), 2u);
    EXPECT_GT(brightest, 7.0f);
    // The flash moves red and alpha together, so they end equal.
    EXPECT_EQ(GeometryColour(crystal).x, GeometryColour(crystal).w);
    // A crystal not scaled up never chimes and keeps its colour.
    EXPECT_EQ(GeometryColour(small), SD::Vec4(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(sound.Sounds("sound BE414BAB on Small").empty());
    EXPECT_EQ(Written(*logic, 0), (std::vector<std::string>{"Min Dist=1", "Max Dist=400"}));
}

TEST_F(IslandLogicTest, TheMountainsPiecesDriftApartAndTrembleAndALonePieceOnlyTrembles) {
    // East and West share the group at ±10 on x, and Lonely is alone in its own group.
    SD::GameObject* east = Spawn("Peak", "East", {10, 0, 0});
    SD::GameObject* west = Spawn("Peak", "West", {-10, 0, 0});
    SD::GameObject* lonely = Spawn("Lonely", "Lonely", {0, 0, 50});
    auto* eastLogic = Get<QV::MountainSplitLogic>(east, SD::CID_MountainSplitLogic);
    // Each grouped piece gets a unit direction along its side of x. The lone piece gets the zero
    // vector, so it does not drift.
    EXPECT_EQ(qvtest::MountainSplitProbe::SplitDirection(*eastLogic), SD::Vec3(1, 0, 0));
    EXPECT_EQ(
        qvtest::MountainSplitProbe::SplitDirection(*Get<QV::MountainSplitLogic>(west, SD::CID_MountainSplitLogic)),
        SD::Vec3(-1, 0, 0));
    EXPECT_EQ(
        qvtest::MountainSplitProbe::SplitDirection(*Get<QV::MountainSplitLogic>(lonely, SD::CID_MountainSplitLogic)),
        SD::Vec3());
    // Fifty frames of 0.1 s make 5 s of movement.
    Frames(50, 0.1f);
    // Five seconds at 10 units a second, less the wobble's share (at most 2 %).
    EXPECT_GT(east->GetTransform().GetLocalPos().x, 10.0f + 45.0f);
    EXPECT_LT(west->GetTransform().GetLocalPos().x, -10.0f - 45.0f);
    // Lonely keeps its x and z, but its y changes.
    EXPECT_EQ(lonely->GetTransform().GetLocalPos().x, 0.0f);
    EXPECT_EQ(lonely->GetTransform().GetLocalPos().z, 50.0f);
    EXPECT_NE(lonely->GetTransform().GetLocalPos().y, 0.0f);  // the wobble lifts it
    // The tremor: a small turn, never more than a few thousandths.
    const SD::Vec3 right = east->GetTransform().GetRight();
    EXPECT_NE(right, SD::Vec3(1, 0, 0));
    EXPECT_NEAR(right.x, 1.0f, 1e-4f);
    // Turning movement off freezes the local position exactly, with neither drift nor wobble over
    // the next five frames.
    qvtest::MountainSplitProbe::SetMoving(*eastLogic, false);
    const SD::Vec3 stopped = east->GetTransform().GetLocalPos();
    Frames(5, 0.1f);
    EXPECT_EQ(east->GetTransform().GetLocalPos(), stopped);
    // Version 0 writes both the group name and the speed.
    EXPECT_EQ(Written(*eastLogic, 0), (std::vector<std::string>{"Mountain Group Name=Mountain", "Movement Speed=10"}));
}

// A piece that has gone hears no more of its group; a piece whose group never formed leaves
// nothing behind either.
TEST_F(IslandLogicTest, APieceGoneHearsNoMoreOfItsGroup) {
    SD::GameObject* east = Spawn("Peak", "East", {10, 0, 0});
    // The component is removed and the factory updated so that the removal completes before West
    // joins the group.
    east->RemoveComponent(Get<QV::MountainSplitLogic>(east, SD::CID_MountainSplitLogic));
    factory.Update(0.0f);
    ASSERT_EQ(east->GetComponent(SD::CID_MountainSplitLogic), nullptr);
    SD::GameObject* west = Spawn("Peak", "West", {-10, 0, 0});
    // West gets the same direction it had beside East in the test above.
    EXPECT_EQ(
        qvtest::MountainSplitProbe::SplitDirection(*Get<QV::MountainSplitLogic>(west, SD::CID_MountainSplitLogic)),
        SD::Vec3(-1, 0, 0));

    // Hermit is destroyed, so its logic has gone before any member of its group exists. Stone
    // joining afterwards must still spawn.
    factory.DestroyGameObject(Spawn("Hermit", "Hermit", {}));
    factory.Update(0.0f);
    ASSERT_EQ(factory.GetGameObject(std::string("Hermit")), nullptr);
    EXPECT_NE(Spawn("Stone", "Stone", {}), nullptr);
}

TEST_F(IslandLogicTest, TheTallTombstoneShakesNearThePlayerAndSetsItsPiecesInARowNearer) {
    SD::GameObject* tall = Spawn("Tall", "Tall", {100, 0, 0});
    // The "Object Name" field registers the stone under that name with the factory.
    EXPECT_EQ(factory.GetGameObject(std::string("TallStone")), tall);
    auto* logic = Get<QV::TallTombstoneLogic>(tall, SD::CID_TallTombstoneLogic);
    // The player starts 1000 units away.
    SD::GameObject* player = Spawn("Player", "Player", {1100, 0, 0});
    // Fewer than four pieces: nothing at all.
    std::vector<SD::GameObject*> pieces;
    for (int i = 0; i < 3; ++i) {
        // The pieces are children of the stone at local heights 0, 5 and 10, and each is
        // initialised once placed.
        pieces.push_back(factory.CreateObject("Piece", tall));
        pieces.back()->GetTransform().SetPos(SD::Vec3(0, static_cast<float>(i) * 5.0f, 0));
        pieces.back()->Initialize(false);
    }
    Frames(2, 0.1f);
    EXPECT_EQ(qvtest::TallTombstoneProbe::Stage(*logic), 0);
    pieces.push_back(factory.CreateObject("Piece", tall));
    pieces.back()->GetTransform().SetPos(SD::Vec3(0, 15, 0));
    // The fourth piece is tilted, so the final upright check shows the row undoes the tilt.
    pieces.back()->GetTransform().RotateLocalZRad(0.5f);
    pieces.back()->Initialize(false);
    Frames(2, 0.1f);
    // Four pieces move the stone from stage 0 to stage 1.
    EXPECT_EQ(qvtest::TallTombstoneProbe::Stage(*logic), 1);
    Place(player, {500, 0, 0});  // 400 away: 160000 is inside the shaking distance
    Frames(1, 0.1f);
    EXPECT_EQ(qvtest::TallTombstoneProbe::Stage(*logic), 2);
    Frames(20, 0.1f);
    EXPECT_EQ(pieces[0]->GetTransform().GetLocalPos(), SD::Vec3());  // shaken, not moved
    // 200 units away, a squared distance of 40000, moves it to stage 3. Six more seconds reach
    // stage 4.
    Place(player, {300, 0, 0});
    Frames(1, 0.1f);
    EXPECT_EQ(qvtest::TallTombstoneProbe::Stage(*logic), 3);
    Frames(60, 0.1f);
    EXPECT_EQ(qvtest::TallTombstoneProbe::Stage(*logic), 4);
    // In a row along the stone's X axis, a third of its x scale apart, upright.
    const float expected[] = {-6.0f, -3.0f, 3.0f, 6.0f};
    for (int i = 0; i < 4; ++i) {
        const SD::Vec3 at = pieces[i]->GetTransform().GetPos();
        // World x is the stone's 100 plus the offset, y drops to 0, and the right vector lies
        // along x, so each piece stands upright.
        EXPECT_NEAR(at.x, 100.0f + expected[i], 1e-3f) << i;
        EXPECT_NEAR(at.y, 0.0f, 1e-3f) << i;
        EXPECT_NEAR(pieces[i]->GetTransform().GetRight().x, 1.0f, 1e-4f) << i;
    }
    EXPECT_EQ(Written(*logic, 0), std::vector<std::string>{"Object Name=TallStone"});
}

// While the level editor is on (the developer pause, with the developer keys), each frame writes
// the four pieces' world positions as debug text, one line a piece in their order; in flight, with
// the keys off, or with fewer than four pieces, nothing.
TEST_F(IslandLogicTest, TheTallTombstoneWritesItsPiecesPositionsOnlyWhileTheEditorIsOn) {
    Aperture::Graphics_ graphics;
    // The queue read through the inspector is the one the stone's debug text goes into.
    Aperture::DebugTextQueue& text = Aperture::GraphicsInspector(graphics).DebugText();
    SD::Input_ input;
    SD::GameObject* tall = Spawn("Tall", "Tall", {100, 0, 0});
    // The player is far enough away that the stone never leaves its first stages during these
    // frames.
    Spawn("Player", "Player", {5000, 0, 0});
    auto addPiece = [&](float y) {
        SD::GameObject* piece = factory.CreateObject("Piece", tall);
        piece->GetTransform().SetPos(SD::Vec3(0, y, 0.5f));
        piece->Initialize(false);
    };
    auto lines = [&] {
        std::vector<std::string> out;
        for (const Aperture::DebugTextQueue::Line& line : text.Lines()) out.push_back(line.text);
        return out;
    };
    // World positions printed with six decimals: x is the stone's 100, y matches each piece's
    // height, and z keeps the local 0.5.
    const std::vector<std::string> four = {
        "0 pos: 100.000000, 0.000000, 0.500000", "1 pos: 100.000000, 5.000000, 0.500000",
        "2 pos: 100.000000, 10.000000, 0.500000", "3 pos: 100.000000, 15.000000, 0.500000"};
    struct Case {
        const char* label;
        int pieces;
        bool developerKeys;
        uint32_t playState;
        std::vector<std::string> expected;
    } cases[] = {
        {"three pieces, the editor on", 3, true, SD::kPlayStateDevPause, {}},
        {"four pieces, keys off", 4, false, SD::kPlayStateDevPause, {}},
        {"four pieces, keys on, in flight", 4, true, SD::kPlayStatePlay, {}},
        {"four pieces, keys on, paused", 4, true, SD::kPlayStatePause, {}},
        {"four pieces, the editor on", 4, true, SD::kPlayStateDevPause, four},
    };
    // made carries over between cases, so pieces are only ever added. The three-piece case must
    // come first.
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (; made < c.pieces; ++made) addPiece(5.0f * static_cast<float>(made));
        input.SetDevKeysEnabled(c.developerKeys);
        worldtest::PlayState() = c.playState;
        // The queue is cleared before each case's single frame, so each case sees only its own
        // lines.
        text.Clear();
        Frames(1, 0.1f);
        EXPECT_EQ(lines(), c.expected);
    }
    // The last case leaves four lines.
    ASSERT_EQ(text.Lines().size(), 4u);
    // Each line starts at kDebugTextX, and each line sits one kDebugTextRow below the last, so
    // four lines span three rows.
    EXPECT_EQ(text.Lines()[3].x, QV::TallTombstoneLogic::kDebugTextX);
    EXPECT_EQ(text.Lines()[3].y - text.Lines()[0].y, 3 * QV::TallTombstoneLogic::kDebugTextRow);
}

}  // namespace
