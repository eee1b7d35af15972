/*
 * Runs a small grid automaton for the wind and the system that owns it, is reachable through a
 * file-level pointer, and drives it each frame. WindField keeps two cell buffers with matching
 * neighbour lists; each Step reads the current buffer and writes the other, so a step never sees
 * its own results. The renderer reports the covered area back through WriteArea once Initialize
 * has registered it.
 */
#include "game/systems/WindSystem.h"

#include <cmath>

#include "core/EngineCore.h"
#include "graphics/Graphics.h"

namespace QV {
namespace {

constexpr int kCells = WindField::kSide * WindField::kSide;

WindSystem_* g_windSystem = nullptr;

// Installed by the instance's Initialize and removed by its Shutdown, so an instance exists.
void WriteArea(const SD::Vec2& minimum, const SD::Vec2& maximum) { g_windSystem->SetArea(minimum, maximum); }

}  // namespace

// Both buffers get a full grid with each cell's own row and column, so SpreadRule can compare
// positions without knowing indices.
WindField::WindField(const std::vector<WindCell>& seeds) {
    for (int a = 0; a < 2; ++a) {
        cells_[a].resize(kCells);
        lists_[a].resize(kCells);
        for (int i = 0; i < kCells; ++i) {
            cells_[a][i].row = i / kSide;
            cells_[a][i].col = i % kSide;
        }
    }
    for (const WindCell& seed : seeds) {
        if (seed.row < 0 || seed.row >= kSide || seed.col < 0 || seed.col >= kSide) continue;
        WindCell& cell = cells_[0][seed.row * kSide + seed.col];
        cell.dRow = seed.dRow;
        cell.dCol = seed.dCol;
    }
    // The eight surrounding cells, each list in ascending index order.
    for (int i = 0; i < kCells; ++i) {
        // The distance is below 2 only for the eight cells around a cell; a cell at a row's end
        // never pairs with the next row's start, since its column difference is 9.
        for (int j = i + 1; j < kCells; ++j) {
            const int dr = i / kSide - j / kSide;
            const int dc = i % kSide - j % kSide;
            if (std::sqrt(static_cast<double>(dr * dr + dc * dc)) >= 2.0) continue;
            for (int a = 0; a < 2; ++a) {
                lists_[a][i].push_back(&cells_[a][j]);
                lists_[a][j].push_back(&cells_[a][i]);
            }
        }
    }
}

// Example: still cell (0,1) whose neighbour (0,0) holds step (0,1) has 0+0 == 0 and 0+1 == 1, so
// it takes step (0,1).
WindCell WindField::SpreadRule(const WindCell& cell, const Neighbours& neighbours, bool spread) {
    WindCell next = cell;
    // A moving cell keeps its step, which is why fronts only grow.
    if (cell.dRow != 0 || cell.dCol != 0 || !spread) return next;
    for (const WindCell* n : neighbours) {
        if (n->row + n->dRow == cell.row && n->col + n->dCol == cell.col) {
            next.dRow = n->dRow;
            next.dCol = n->dCol;
            break;
        }
    }
    return next;
}

void WindField::Step(bool spread) {
    const int next = 1 - current_;
    // Each cell reads the current buffer only, so a step spreads at most one cell per pass.
    for (int c = 0; c < kCells; ++c) {
        const WindCell stepped = SpreadRule(cells_[current_][c], lists_[current_][c], spread);
        cells_[next][c].dRow = stepped.dRow;
        cells_[next][c].dCol = stepped.dCol;
    }
    current_ = next;
}

WindSystem_* WindSystem_::GetInstance() { return g_windSystem; }

WindSystem_::WindSystem_() { g_windSystem = this; }

WindSystem_::~WindSystem_() {
    Shutdown();
    // Only the instance that is registered clears the pointer, so an older instance cannot unset a
    // newer one.
    if (g_windSystem == this) g_windSystem = nullptr;
}

void WindSystem_::Initialize() {
    std::vector<WindCell> seeds;
    // Four seeds at column 0, rows 0 to 3, each stepping one column to the right.
    for (int k = 0; k < 4; ++k) seeds.push_back(WindCell{0, 1, k, 0});
    field_ = std::make_unique<WindField>(seeds);
    // The renderer's scene set-up gives the area the field covers.
    if (Aperture::Graphics_* graphics = Aperture::Graphics_::Peek())
        graphics->GetGrassField().SetWindAreaWriter(&WriteArea);
}

void WindSystem_::Shutdown() {
    if (Aperture::Graphics_* graphics = Aperture::Graphics_::Peek())
        graphics->GetGrassField().RemoveWindAreaWriter(&WriteArea);
    field_.reset();
}

void WindSystem_::Update(float) {
    SD::Core* core = SD::Core::GetInstance();
    // Without a core no time passes, but the step still runs and only copies cells.
    Advance(core ? core->GetSmoothedFrameTime() : 0.0);
}

void WindSystem_::Advance(double seconds) {
    accumulator_ += seconds;
    const bool spread = accumulator_ >= 1.0;
    if (field_) field_->Step(spread);
    // The accumulator restarts at zero, so time beyond a second is not carried to the next spread.
    if (spread) accumulator_ = 0.0;
}

}  // namespace QV
