#include "physics/DynamicPairs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "physics/Collider.h"
#include "physics/PairSupport.h"
#include "physics/PairTests.h"
#include "physics/Shapes.h"

namespace Gedankenexperiment {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Not negative; false for a value that is not a number. An infinite size makes corners that are
// not finite, which Finish finds: finiteness is checked there alone, on the corners.
bool Size(float v) { return v >= 0.0f; }
bool Size(const SD::Vec3& v) { return Size(v.x) && Size(v.y) && Size(v.z); }

// Zero for a finite value; not a number for an infinite one or one that is not a number.
float Nought(float v) { return v - v; }

// The lesser and the greater, keeping a value that is not a number from either side (std::min
// and std::max drop one in their second argument), so that Finish finds it in the corners.
float Least(float a, float b) { return std::min(a, b) + Nought(b); }
float Most(float a, float b) { return std::max(a, b) + Nought(b); }
SD::Vec3 Min(const SD::Vec3& a, const SD::Vec3& b) { return {Least(a.x, b.x), Least(a.y, b.y), Least(a.z, b.z)}; }
SD::Vec3 Max(const SD::Vec3& a, const SD::Vec3& b) { return {Most(a.x, b.x), Most(a.y, b.y), Most(a.z, b.z)}; }

void Unbounded(WorldBox& box) {
    box.bounded = false;
    box.lo = SD::Vec3(-kInfinity, -kInfinity, -kInfinity);
    box.hi = SD::Vec3(kInfinity, kInfinity, kInfinity);
}

// Stores the corners, padded so that rounding in the tests never reaches past them; it stays far
// inside a millionth of the sizes and distances involved. This runs for every body every
// substep: the largest reach and the check that every corner is finite are taken in pairs, not
// one value after another that each waits for, and the check has no branch for each corner.
inline void Finish(WorldBox& box, const SD::Vec3& lo, const SD::Vec3& hi) {
    const float rx = std::max(std::max(hi.x, -lo.x), hi.x - lo.x);
    const float ry = std::max(std::max(hi.y, -lo.y), hi.y - lo.y);
    const float rz = std::max(std::max(hi.z, -lo.z), hi.z - lo.z);
    const float pad = 1e-5f * std::max(rx, std::max(ry, rz)) + 1e-6f;
    const float lx = lo.x - pad, ly = lo.y - pad, lz = lo.z - pad;
    const float hx = hi.x + pad, hy = hi.y + pad, hz = hi.z + pad;
    const float nought = (Nought(lx) + Nought(hx)) + (Nought(ly) + Nought(hy)) + (Nought(lz) + Nought(hz));
    if (!(nought == 0.0f)) return Unbounded(box);
    box.lo.x = lx;
    box.lo.y = ly;
    box.lo.z = lz;
    box.hi.x = hx;
    box.hi.y = hy;
    box.hi.z = hz;
}

// The box around two boxes, each a centre and half sizes.
void FinishJoined(WorldBox& box, const SD::Vec3& c1, const SD::Vec3& h1, const SD::Vec3& c2, const SD::Vec3& h2) {
    Finish(box, Min(c1 - h1, c2 - h2), Max(c1 + h1, c2 + h2));
}

// A place or radius that is not finite makes corners that are not, which Finish finds.
inline void SphereBox(const SD::Vec3& p, float r, WorldBox& box) {
    box.bounded = true;
    box.empty = false;
    if (!Size(r)) return Unbounded(box);
    Finish(box, p - SD::Vec3(r, r, r), p + SD::Vec3(r, r, r));
}

// The shapes other than the sphere, which few bodies have: DynamicWorldBox takes the sphere's
// short path first.
void OtherShapeBox(const Shape& shape, const SD::Vec3& p, WorldBox& box) {
    box.bounded = true;
    box.empty = false;
    switch (shape.GetType()) {
        case kShapeSphereFF: {
            // Its shell is centred above it; against a cylinder it stands at its position.
            const auto& field = static_cast<const SphereFF&>(shape);
            const float shell = field.radius + field.fieldThickness;
            if (!Size(field.radius) || !Size(field.fieldThickness)) return Unbounded(box);
            return FinishJoined(box, p, SD::Vec3(field.radius, field.radius, field.radius),
                                p + SD::Vec3(0.0f, kFieldLift, 0.0f), SD::Vec3(shell, shell, shell));
        }
        case kShapeAAB: {
            // Against a sphere the box stands at its offset, against another box at its position.
            const SD::Vec3& e = static_cast<const AxisABox&>(shape).extents;
            if (!Size(e)) return Unbounded(box);
            return FinishJoined(box, p, e, p + ScaledOffset(shape), e);
        }
        case kShapeOBB: {
            const SD::Vec3& e = static_cast<const OrientedBox&>(shape).extents;
            const SD::Vec3 offset = ScaledOffset(shape);
            const SD::Mtx33 m = Orientation(shape);
            if (!Size(e)) return Unbounded(box);
            SD::Vec3 half;
            for (int i = 0; i < 3; ++i) {
                const SD::Vec3 axis = m.GetColumn(i);
                const float extent = i == 0 ? e.x : i == 1 ? e.y : e.z;
                half += SD::Vec3(std::fabs(axis.x), std::fabs(axis.y), std::fabs(axis.z)) * extent;
            }
            return Finish(box, p + offset - half, p + offset + half);
        }
        case kShapeCylinder: {
            const auto& cylinder = static_cast<const Cylinder&>(shape);
            const float r = cylinder.radius;
            if (!Size(r)) return Unbounded(box);
            return FinishJoined(box, p + cylinder.point1, SD::Vec3(r, r, r), p + cylinder.point2, SD::Vec3(r, r, r));
        }
        default:
            return Unbounded(box);
    }
}

}  // namespace

// The sphere, the shape of nearly every body, first: this runs for every body every substep.
void DynamicWorldBox(const Collider& collider, WorldBox& box) {
    const Shape* shape = collider.GetShape();
    if (!shape) {
        box.bounded = true;
        box.empty = true;
        return;
    }
    if (shape->GetType() == kShapeSphere)
        return SphereBox(collider.position, static_cast<const Sphere*>(shape)->radius, box);
    OtherShapeBox(*shape, collider.position, box);
}

namespace {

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

void DynamicPairs::PlaceInColumns() {
    // A multiply by the inverse instead of a divide, and a floor by truncation once the range is
    // known: the columns stay a monotonic function of the coordinates, which is all the sweep
    // needs for a pair that overlaps to share a column.
    const double perCell = 1.0 / cell_;
    const double limit = 1e9;  // column numbers stay well inside 32 bits
    for (uint32_t i : present_) {
        const WorldBox& box = boxes_[i];
        if (!box.bounded) continue;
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

const std::vector<std::pair<uint32_t, uint32_t>>& DynamicPairs::Find(const std::vector<Collider*>& colliders) {
    const auto count = static_cast<uint32_t>(colliders.size());
    // So few boxes are swept along x as one column: the grid would cost more than the tests it
    // saves, and a sweep of this many meets at worst a few thousand pairs.
    const bool oneColumn = count <= kOneColumnAtMost;
    boxes_.resize(count);
    // In one column the loop over the boxes writes every box's columns; in the grid only the
    // boxes placed in it get any.
    if (oneColumn)
        columns_.resize(count);
    else
        columns_.assign(count, Columns());
    sizes_.clear();
    present_.clear();
    unbounded_.clear();
    moved_.clear();
    // The last substep's entries can be kept only for as many boxes as it had: in one column
    // always, in the grid while the columns' size stays near the one they were made with.
    const bool sameCount = count == lastColumns_.size() && cell_ > 0.0;
    // The arrays' places held aside: a push onto a list may reallocate, so the loop would read
    // them from the members again after each one.
    WorldBox* boxes = boxes_.data();
    Columns* columns = columns_.data();
    const Columns* lastColumns = lastColumns_.data();
    for (uint32_t i = 0; i < count; ++i) {
        // Written in place: a box returned whole and copied in stalls on its own stores.
        WorldBox& box = boxes[i];
        DynamicWorldBox(*colliders[i], box);
        // In one column a box's columns are known as soon as its box.
        if (oneColumn) columns[i] = box.bounded && !box.empty ? Columns{0, 0, 0, 0} : Columns();
        if (box.empty) continue;
        present_.push_back(i);
        if (!box.bounded)
            unbounded_.push_back(i);
        else if (!oneColumn)
            sizes_.push_back(std::max(box.hi.y - box.lo.y, box.hi.z - box.lo.z));
    }
    // Otherwise columns about twice the median size across: most boxes fall in one to four of
    // them. The size in use is kept while it stays near that, so that the entries can be kept
    // too; the size changes which boxes are compared, never the pairs found.
    double cell = 1.0;
    if (!oneColumn && !sizes_.empty()) {
        std::nth_element(sizes_.begin(), sizes_.begin() + sizes_.size() / 2, sizes_.end());
        cell = std::max(2.0 * sizes_[sizes_.size() / 2], 1e-3);
    }
    const bool keep = sameCount && (oneColumn || (cell >= cell_ * 0.75 && cell <= cell_ * 1.5));
    if (!keep) cell_ = cell;
    wide_.clear();
    if (!oneColumn) PlaceInColumns();
    if (keep) {
        for (uint32_t i = 0; i < count; ++i)
            if (!(columns[i] == lastColumns[i])) moved_.push_back(i);
        UpdateEntries();
    } else {
        entries_.clear();
        for (uint32_t i = 0; i < count; ++i) AddEntries(i, Ordered(boxes_[i].lo.x));
        SortEntries();
    }
    lastColumns_.swap(columns_);
    // Within a column the keys order the boxes by their lowest x, so the sweep reads x from
    // them and reaches a box itself only for the y and z test of a pair whose x ranges meet.
    keys_.clear();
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
        for (uint32_t i : present_)
            if (i != w && boxes_[i].bounded && Overlap(boxes_[w], boxes_[i])) Pair(w, i);
    for (uint32_t u : unbounded_)
        for (uint32_t i : present_)
            if (i != u) Pair(u, i);
    // A pair that shares several columns, or meets a wide or unbounded box from both sides, is
    // found more than once.
    std::sort(keys_.begin(), keys_.end());
    keys_.erase(std::unique(keys_.begin(), keys_.end()), keys_.end());
    pairs_.clear();
    for (uint64_t key : keys_) pairs_.emplace_back(static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key));
    return pairs_;
}

}  // namespace Gedankenexperiment
