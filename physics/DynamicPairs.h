#pragma once
// The broad phase of the dynamic colliders: the pairs whose world boxes overlap, whose shapes may
// touch. Up to kLineAtMost boxes lie on one line sorted by their lowest x and are swept along
// it. More are sorted into columns of a grid across y and z, and swept along x inside each
// column: columns keep the work per collider flat however many there are, where a sweep along
// one axis alone would meet ever more boxes in the same x range. The pairs are handed out in
// the order a loop over every pair (first index outer, both in list order) meets them, so that
// the pair tests fill the contact table, and push bodies, exactly as that loop would. Bodies
// move little from one substep to the next: the line and the grid's sorted boxes are kept, their
// keys brought up to date and sorted again by insertion, and only the boxes that changed columns
// are sorted anew.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "physics/WorldBox.h"

namespace Gedankenexperiment {

class Collider;

class DynamicPairs {
public:
    // Up to this many boxes are swept along one line, without the grid: sorting the grid's
    // columns costs more than the box tests they save.
    static constexpr uint32_t kLineAtMost = 384;

    // The pairs (i, j), i < j, of indices into `boxes` that overlap, ordered by i, then j. An
    // unbounded box pairs with every box that is not empty.
    const std::vector<std::pair<uint32_t, uint32_t>>& Find(const std::vector<WorldBox>& boxes);
    // The same for the boxes of the colliders at their positions.
    const std::vector<std::pair<uint32_t, uint32_t>>& Find(const std::vector<Collider*>& colliders);

private:
    // A box in one column of the grid: the column's hash above the box's lowest x, so that the
    // sorted keys line up each column along x. Columns whose hashes meet are swept as one, which
    // costs a few more box tests and changes no result.
    struct Entry {
        uint64_t key;
        uint32_t index;
        bool operator<(const Entry& o) const { return key < o.key || (key == o.key && index < o.index); }
    };
    // The columns a box spans; none (y0 > y1) for a box outside the grid.
    struct Columns {
        int32_t y0 = 1, y1 = 0, z0 = 0, z1 = 0;
        bool operator==(const Columns& o) const { return y0 == o.y0 && y1 == o.y1 && z0 == o.z0 && z1 == o.z1; }
    };
    // A box on the line, copied beside the others so that the sweep reads them in order: its
    // lowest x, or kOffTheLine for a box that is empty or unbounded, then its highest x and its
    // range across y and z.
    struct Mark {
        float x, hx, ly, hy, lz, hz;
        uint32_t index;
    };

    // Each finds the pairs among the boxes of one substep into keys_, the unbounded boxes into
    // unbounded_.
    void SweepLine(uint32_t count);
    void SweepGrid(uint32_t count);
    // The columns of each bounded box, or a place among the wide boxes.
    void PlaceInColumns(uint32_t count);
    void AddEntries(uint32_t index, uint32_t x);
    void SortEntries();
    // Brings the kept entries' keys up to date and merges in the entries of the moved boxes.
    void UpdateEntries();
    void Pair(uint32_t a, uint32_t b) { keys_.push_back(uint64_t{std::min(a, b)} << 32 | std::max(a, b)); }

    const WorldBox* boxes_ = nullptr;  // the boxes of the call under way
    std::vector<WorldBox> own_;        // the boxes of colliders handed in
    std::vector<Mark> line_;           // in the order of the last substep
    std::vector<float> sizes_;
    std::vector<Entry> entries_;
    std::vector<Entry> sorted_;
    std::vector<Entry> merged_;
    std::vector<Columns> columns_;  // per collider, this substep and the last
    std::vector<Columns> lastColumns_;
    std::vector<uint32_t> moved_;  // colliders whose columns changed since the last substep
    std::vector<uint8_t> gone_;    // per collider: its kept entries are dropped
    double cell_ = 0.0;            // the columns' size the kept entries were made with
    std::vector<uint32_t> buckets_;
    std::vector<uint32_t> wide_;  // bounded boxes across too many columns
    std::vector<uint32_t> unbounded_;
    std::vector<uint64_t> keys_;
    std::vector<std::pair<uint32_t, uint32_t>> pairs_;
};

}  // namespace Gedankenexperiment
