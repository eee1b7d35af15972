// The wind field spreads its seeded rows one column a second, only on the update where a whole
// second has gathered, never diagonally and never past the grid's edge.
#include <gtest/gtest.h>

#include <filesystem>

#include "WindSystemProbe.h"
#include "core/Logger.h"
#include "core/MessageSystem.h"
#include "game/systems/WindSystem.h"
#include "graphics/Graphics.h"
#include "graphics/resources/ResourceManager.h"
#include "platform/window/Window.h"
#include "support/TempTree.h"

namespace {

using Field = QV::WindField;

// "x" for a cell blowing along the columns, "." for still air, one string per row.
std::vector<std::string> Picture(const Field& field) {
    // Rows are built top to bottom and columns left to right. Any direction other than still or
    // along the columns shows as '?', so a stray diagonal spoils the row comparison.
    std::vector<std::string> rows;
    for (int r = 0; r < Field::kSide; ++r) {
        std::string row;
        for (int c = 0; c < Field::kSide; ++c) {
            const QV::WindCell& cell = field.At(r, c);
            row += cell.dRow == 0 && cell.dCol == 0 ? '.' : (cell.dRow == 0 && cell.dCol == 1 ? 'x' : '?');
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(WindField, NeighboursAreTheSurroundingCellsInIndexOrder) {
    // With no seeds, the neighbour lists alone are under test.
    const Field field({});
    // A corner cell has 3 neighbours, an edge cell 5 and an inner cell 8.
    EXPECT_EQ(qvtest::WindFieldProbe::NeighboursOf(field, 0, 0).size(), 3u);
    EXPECT_EQ(qvtest::WindFieldProbe::NeighboursOf(field, 0, 5).size(), 5u);
    const Field::Neighbours& inner = qvtest::WindFieldProbe::NeighboursOf(field, 4, 4);
    ASSERT_EQ(inner.size(), 8u);
    int previous = -1;
    for (const QV::WindCell* n : inner) {
        // Requiring the row * kSide + col index to rise strictly shows index order and rules out
        // duplicates.
        const int index = n->row * Field::kSide + n->col;
        EXPECT_GT(index, previous);
        EXPECT_LE(std::abs(n->row - 4), 1);
        EXPECT_LE(std::abs(n->col - 4), 1);
        previous = index;
    }
}

TEST(WindSystem, TheSeededRowsFillOneColumnASecond) {
    QV::WindSystem_ wind;
    wind.Initialize();
    const Field& field = *qvtest::WindSystemProbe::Field(wind);
    // After Initialize, row 0 holds a single seed in column 0, while row 4 is still.
    EXPECT_EQ(Picture(field)[0], "x.........");
    EXPECT_EQ(Picture(field)[4], "..........");
    // Within the first second nothing spreads.
    for (int i = 0; i < 9; ++i) wind.Advance(0.1);
    EXPECT_EQ(Picture(field)[1], "x.........");
    // 0.9 + 0.2 = 1.1 s passes one whole second. One column spreads, and the leftover tenth of a
    // second keeps the accumulator below 1.0.
    wind.Advance(0.2);
    EXPECT_EQ(Picture(field)[1], "xx........");
    EXPECT_LT(qvtest::WindSystemProbe::Accumulator(wind), 1.0);
    // Twelve seconds are more than the nine columns left, so rows 0 to 3 fill to the edge and stop
    // there. Nothing spreads into row 4 or beyond.
    for (int second = 0; second < 12; ++second) wind.Advance(1.0);
    const std::vector<std::string> rows = Picture(field);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(rows[r], "xxxxxxxxxx") << r;
    for (int r = 4; r < Field::kSide; ++r) EXPECT_EQ(rows[r], "..........") << r;
    wind.Shutdown();
    // Shutdown releases the field, which the probe then reads as null.
    EXPECT_EQ(qvtest::WindSystemProbe::Field(wind), nullptr);
}

TEST(WindField, SeedsOutsideTheGridAreIgnoredAndDiagonalStepsSpreadOnlyWhereTheyLead) {
    Field field({{0, 1, -1, 0}, {0, 1, 10, 3}, {1, 1, 2, 2}});
    // A single forced step is enough to check where the diagonal seed spreads.
    field.Step(true);
    EXPECT_EQ(field.At(3, 3).dRow, 1);
    EXPECT_EQ(field.At(3, 3).dCol, 1);
    EXPECT_EQ(field.At(3, 2).dRow, 0);
    EXPECT_EQ(field.At(2, 3).dCol, 0);
    // Counting every moving cell gives exactly two. The seeds outside the grid leave no trace, and
    // the diagonal step does not spread to (3, 2) or (2, 3).
    int moving = 0;
    for (int r = 0; r < Field::kSide; ++r)
        for (int c = 0; c < Field::kSide; ++c) moving += field.At(r, c).dRow != 0 || field.At(r, c).dCol != 0;
    EXPECT_EQ(moving, 2);
}

// Once started, the wind system is told the area its field covers by the renderer's first
// grass pass; shut down, it no longer is.
TEST(WindSystem, TheRenderersFirstGrassPassGivesTheArea) {
    // The temporary tree holds a copy of the sample Graphics folder for the renderer.
    qvtest::TempTree tree;
    Debug::GlobalLogger logger;
    qvtest::CopySampleFolder(tree, "Graphics");
    platform::Window window("game", 0, 0, 320, 180);
    // One grass blade is enough for DrawGrass to run a pass.
    const std::vector<Aperture::GrassInstance> blades(1);
    {
        Aperture::Graphics_ graphics;
        graphics.SetWindow(&window, 320, 180, false);
        graphics.Initialize();
        graphics.AddTexture("grass", graphics.GetDeviceLayer().GetResourceManager()->CreateRenderBuffer());
        QV::WindSystem_ wind;
        wind.Initialize();
        // Before any grass pass, the area is still zero.
        EXPECT_EQ(qvtest::WindSystemProbe::AreaMax(wind).x, 0.0f);
        // The first pass sets the area to -20 through 20 on both axes.
        graphics.DrawGrass("InstancedGrass", blades);
        EXPECT_EQ(qvtest::WindSystemProbe::AreaMin(wind).x, -20.0f);
        EXPECT_EQ(qvtest::WindSystemProbe::AreaMin(wind).y, -20.0f);
        EXPECT_EQ(qvtest::WindSystemProbe::AreaMax(wind).x, 20.0f);
        EXPECT_EQ(qvtest::WindSystemProbe::AreaMax(wind).y, 20.0f);
        wind.Shutdown();
        EXPECT_EQ(qvtest::WindSystemProbe::Field(wind), nullptr);
        graphics.Shutdown();
    }
    {
        // A renderer whose first pass comes after the shutdown writes nothing.
        Aperture::Graphics_ graphics;
        graphics.SetWindow(&window, 320, 180, false);
        graphics.Initialize();
        graphics.AddTexture("grass", graphics.GetDeviceLayer().GetResourceManager()->CreateRenderBuffer());
        QV::WindSystem_ wind;
        wind.Initialize();
        wind.Shutdown();
        // The wind system shut down before this pass, so its area stays at zero.
        graphics.DrawGrass("InstancedGrass", blades);
        EXPECT_EQ(qvtest::WindSystemProbe::AreaMax(wind).x, 0.0f);
        graphics.Shutdown();
    }
    // The message system is a single shared instance; destroying it here leaves none of this
    // test's state for later tests.
    SD::Message_System::DestroyInstance();
}

}  // namespace
