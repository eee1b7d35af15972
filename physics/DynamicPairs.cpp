#include "physics/DynamicPairs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "physics/Collider.h"

namespace Gedankenexperiment {

namespace {

// Past every lowest x of a box on the line.
constexpr float kOffTheLine = std::numeric_limits<float>::infinity();

// A box spread over more columns than this is paired by a scan of every box instead.
constexpr double kMostColumns = 16;

// Float bits that sort as unsigned integers in the order of the values; -0 and +0 are equal.
uint32_t Ordered(float v) {
    v += 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits & 0x80000000u ? ~bits : bits | 0x80000000u;
}

// Mixed so that columns placed alike around zero (y, z and z, y or -y, -z) differ.
uint32_t ColumnHash(int64_t y, int64_t z) {
    uint64_t h = static_cast<uint64_t>(y) * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(z);
    h ^= h >> 29;
    h *= 0xC2B2AE3D27D4EB4Full;
    return static_cast<uint32_t>(h >> 32);
}

// The floor of a value within 32 bits, without the library call and its rounding-mode care.
int32_t Floor(double v) {
    const auto t = static_cast<int32_t>(v);
    return t - static_cast<int32_t>(v < t);
}

bool Overlap(const WorldBox& a, const WorldBox& b) {
    return !(b.lo.x > a.hi.x || a.lo.x > b.hi.x || b.lo.y > a.hi.y || a.lo.y > b.hi.y || b.lo.z > a.hi.z ||
             a.lo.z > b.hi.z);
}

}  // namespace

void DynamicPairs::AddEntries(uint32_t index, uint32_t x) {
    const Columns& c = columns_[index];
    for (int64_t y = c.y0; y <= c.y1; ++y)
        for (int64_t z = c.z0; z <= c.z1; ++z) {
            // Field by field: a whole entry built aside and copied in stalls on its own stores.
            Entry& entry = entries_.emplace_back();
            entry.key = uint64_t{ColumnHash(y, z)} << 32 | x;
            entry.index = index;
        }
}

void DynamicPairs::UpdateEntries() {
    // The entries of boxes that kept their columns get their new lowest x; they were sorted and
    // moved a little, so an insertion sort puts them in order again in about one pass.
    if (moved_.empty()) {
        for (Entry& e : sorted_) e.key = (e.key & 0xFFFFFFFF00000000ull) | Ordered(boxes_[e.index].lo.x);
    } else {
        gone_.assign(columns_.size(), 0);
        for (uint32_t i : moved_) gone_[i] = 1;
        size_t kept = 0;
        for (size_t s = 0; s < sorted_.size(); ++s) {
            const Entry e = sorted_[s];
            if (gone_[e.index]) continue;
            Entry& k = sorted_[kept++];
            k.key = (e.key & 0xFFFFFFFF00000000ull) | Ordered(boxes_[e.index].lo.x);
            k.index = e.index;
        }
        sorted_.resize(kept);
    }
    for (size_t s = 1; s < sorted_.size(); ++s) {
        if (!(sorted_[s] < sorted_[s - 1])) continue;
        const Entry e = sorted_[s];
        size_t t = s;
        for (; t > 0 && e < sorted_[t - 1]; --t) sorted_[t] = sorted_[t - 1];
        sorted_[t] = e;
    }
    if (moved_.empty()) return;
    entries_.clear();
    for (uint32_t i : moved_) AddEntries(i, Ordered(boxes_[i].lo.x));
    std::sort(entries_.begin(), entries_.end());
    merged_.resize(sorted_.size() + entries_.size());
    std::merge(sorted_.begin(), sorted_.end(), entries_.begin(), entries_.end(), merged_.begin());
    sorted_.swap(merged_);
}

// A counting sort on the top bits of the column hashes spreads the entries over about as many
// buckets as there are entries; each bucket, a column or a few, is then sorted on its own. The
// work per entry stays flat where one sort of all would grow with the logarithm of the count.
void DynamicPairs::SortEntries() {
    int bits = 4;
    while (bits < 20 && (size_t{1} << bits) < entries_.size()) ++bits;
    const int shift = 64 - bits;
    buckets_.assign((size_t{1} << bits) + 1, 0);
    for (const Entry& e : entries_) ++buckets_[(e.key >> shift) + 1];
    for (size_t b = 1; b < buckets_.size(); ++b) buckets_[b] += buckets_[b - 1];
    sorted_.resize(entries_.size());
    for (const Entry& e : entries_) sorted_[buckets_[e.key >> shift]++] = e;
    // Each bucket's start moved to its end, which is the next bucket's start.
    uint32_t begin = 0;
    for (size_t b = 0; b + 1 < buckets_.size(); ++b) {
        const uint32_t end = buckets_[b];
        if (end - begin > 1) std::sort(sorted_.begin() + begin, sorted_.begin() + end);
        begin = end;
    }
}

void DynamicPairs::PlaceInColumns(uint32_t count) {
    // A multiply by the inverse instead of a divide, and a floor by truncation once the range is
    // known: the columns stay a monotonic function of the coordinates, which is all the sweep
    // needs for a pair that overlaps to share a column.
    const double perCell = 1.0 / cell_;
    const double limit = 1e9;  // column numbers stay well inside 32 bits
    for (uint32_t i = 0; i < count; ++i) {
        const WorldBox& box = boxes_[i];
        if (!box.bounded || box.empty) continue;
        const double y0 = box.lo.y * perCell, y1 = box.hi.y * perCell;
        const double z0 = box.lo.z * perCell, z1 = box.hi.z * perCell;
        if (!(std::fabs(y0) <= limit && std::fabs(y1) <= limit && std::fabs(z0) <= limit && std::fabs(z1) <= limit)) {
            wide_.push_back(i);
            continue;
        }
        const Columns c{Floor(y0), Floor(y1), Floor(z0), Floor(z1)};
        if ((int64_t{c.y1} - c.y0 + 1) * (int64_t{c.z1} - c.z0 + 1) > kMostColumns) {
            wide_.push_back(i);
            continue;
        }
        columns_[i] = c;
    }
}

void DynamicPairs::SweepLine(uint32_t count) {
    // A count that changed leaves no order worth keeping.
    if (line_.size() != count) {
        line_.resize(count);
        for (uint32_t i = 0; i < count; ++i) line_[i].index = i;
    }
    // The marks take their boxes' new places; boxes off the line go to its end.
    const WorldBox* boxes = boxes_;
    Mark* line = line_.data();
    for (uint32_t s = 0; s < count; ++s) {
        Mark& m = line[s];
        const WorldBox& box = boxes[m.index];
        if (box.bounded && !box.empty) {
            m.x = box.lo.x;
            m.hx = box.hi.x;
            m.ly = box.lo.y;
            m.hy = box.hi.y;
            m.lz = box.lo.z;
            m.hz = box.hi.z;
        } else {
            m.x = kOffTheLine;
            if (!box.empty) unbounded_.push_back(m.index);
        }
    }
    // The boxes moved a little since the last substep, so the order kept from it needs only a
    // few swaps.
    for (uint32_t s = 1; s < count; ++s) {
        if (!(line[s].x < line[s - 1].x)) continue;
        const Mark m = line[s];
        uint32_t t = s;
        for (; t > 0 && m.x < line[t - 1].x; --t) line[t] = line[t - 1];
        line[t] = m;
    }
    for (uint32_t s = 0; s < count && line[s].x != kOffTheLine; ++s) {
        const Mark& a = line[s];
        for (uint32_t t = s + 1; t < count && line[t].x <= a.hx; ++t) {
            const Mark& b = line[t];
            if (b.ly > a.hy || a.ly > b.hy || b.lz > a.hz || a.lz > b.hz) continue;
            Pair(a.index, b.index);
        }
    }
}

void DynamicPairs::SweepGrid(uint32_t count) {
    columns_.assign(count, Columns());
    moved_.clear();
    sizes_.clear();
    const WorldBox* boxes = boxes_;
    for (uint32_t i = 0; i < count; ++i) {
        const WorldBox& box = boxes[i];
        if (box.empty) continue;
        if (!box.bounded)
            unbounded_.push_back(i);
        else
            sizes_.push_back(std::max(box.hi.y - box.lo.y, box.hi.z - box.lo.z));
    }
    // Columns about twice the median size across: most boxes fall in one to four of them. The
    // size in use is kept while it stays near that, so that the entries can be kept too; the size
    // changes which boxes are compared, never the pairs found. The last substep's entries can be
    // kept only for as many boxes as it had.
    double cell = 1.0;
    if (!sizes_.empty()) {
        std::nth_element(sizes_.begin(), sizes_.begin() + sizes_.size() / 2, sizes_.end());
        cell = std::max(2.0 * sizes_[sizes_.size() / 2], 1e-3);
    }
    const bool keep = count == lastColumns_.size() && cell_ > 0.0 && cell >= cell_ * 0.75 && cell <= cell_ * 1.5;
    if (!keep) cell_ = cell;
    wide_.clear();
    PlaceInColumns(count);
    if (keep) {
        for (uint32_t i = 0; i < count; ++i)
            if (!(columns_[i] == lastColumns_[i])) moved_.push_back(i);
        UpdateEntries();
    } else {
        entries_.clear();
        for (uint32_t i = 0; i < count; ++i) AddEntries(i, Ordered(boxes[i].lo.x));
        SortEntries();
    }
    lastColumns_.swap(columns_);
    // Within a column the keys order the boxes by their lowest x, so the sweep reads x from
    // them and reaches a box itself only for the y and z test of a pair whose x ranges meet.
    const Entry* sorted = sorted_.data();
    const size_t entries = sorted_.size();
    for (size_t s = 0; s < entries; ++s) {
        const uint32_t column = static_cast<uint32_t>(sorted[s].key >> 32);
        const WorldBox& a = boxes[sorted[s].index];
        const uint32_t highest = Ordered(a.hi.x);
        for (size_t t = s + 1; t < entries && static_cast<uint32_t>(sorted[t].key >> 32) == column &&
                               static_cast<uint32_t>(sorted[t].key) <= highest;
             ++t) {
            // Columns whose hashes meet may hold one box twice.
            if (sorted[t].index == sorted[s].index) continue;
            const WorldBox& b = boxes[sorted[t].index];
            if (b.lo.y > a.hi.y || a.lo.y > b.hi.y || b.lo.z > a.hi.z || a.lo.z > b.hi.z) continue;
            Pair(sorted[s].index, sorted[t].index);
        }
    }
    for (uint32_t w : wide_)
        for (uint32_t i = 0; i < count; ++i)
            if (i != w && boxes[i].bounded && !boxes[i].empty && Overlap(boxes[w], boxes[i])) Pair(w, i);
}

const std::vector<std::pair<uint32_t, uint32_t>>& DynamicPairs::Find(const std::vector<WorldBox>& boxes) {
    const auto count = static_cast<uint32_t>(boxes.size());
    boxes_ = boxes.data();
    keys_.clear();
    unbounded_.clear();
    // The two keep their orders only while they are in use.
    if (count <= kLineAtMost) {
        lastColumns_.clear();
        SweepLine(count);
    } else {
        line_.clear();
        SweepGrid(count);
    }
    for (uint32_t u : unbounded_)
        for (uint32_t i = 0; i < count; ++i)
            if (i != u && !boxes[i].empty) Pair(u, i);
    // A pair that shares several columns, or meets a wide or unbounded box from both sides, is
    // found more than once.
    std::sort(keys_.begin(), keys_.end());
    keys_.erase(std::unique(keys_.begin(), keys_.end()), keys_.end());
    pairs_.clear();
    for (uint64_t key : keys_) pairs_.emplace_back(static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key));
    return pairs_;
}

const std::vector<std::pair<uint32_t, uint32_t>>& DynamicPairs::Find(const std::vector<Collider*>& colliders) {
    own_.resize(colliders.size());
    for (size_t i = 0; i < colliders.size(); ++i) DynamicWorldBox(*colliders[i], own_[i]);
    return Find(own_);
}

}  // namespace Gedankenexperiment
