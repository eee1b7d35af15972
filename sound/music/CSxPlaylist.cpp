/*
 * Parses a music random/sequence container's playlist record into a tree of sub-playlists and
 * segment leaves, and resets the play state of a random level. SxReadPlaylist reads the item count
 * and the root item, then hands the rest to SxPlaylistLoader. The loader recurses depth-first and
 * shares one count of items left across every level. An item with segment ID 0 becomes a
 * sub-playlist whose children follow it at once; any other item becomes a segment leaf.
 * CSxRandomInfo::Init derives a random level's weights and cycle counters from its sub-playlist.
 */
#include "sound/music/CSxPlaylist.h"

#include "core/Logger.h"

namespace SX {
namespace {

// The fields follow record order: 4×4 + 2 + 4 + 2 + 1 + 1 = 26 bytes, which is SxPlaylistItemSize.
struct SxPlaylistItem {
    uint32_t segmentID, itemID, childCount, mode;
    uint16_t loopCount;
    uint32_t weight;
    uint16_t avoidRepeat;
    uint8_t unused, shuffle;
};

bool ReadItem(SxReadCursor& cursor, SxPlaylistItem& item) {
    return cursor.U32(item.segmentID) && cursor.U32(item.itemID) && cursor.U32(item.childCount) &&
           cursor.U32(item.mode) && cursor.U16(item.loopCount) && cursor.U32(item.weight) &&
           cursor.U16(item.avoidRepeat) && cursor.U8(item.unused) && cursor.U8(item.shuffle);
}

void InitSub(CSxRSSub& sub, const SxPlaylistItem& item) {
    sub.itemID = item.itemID;
    sub.mode = item.mode;
    sub.loopCount = item.loopCount;
    sub.weight = item.weight;
    sub.avoidRepeat = item.avoidRepeat;
    sub.shuffle = item.shuffle != 0;
}

class SxPlaylistLoader {
public:
    explicit SxPlaylistLoader(SxReadCursor& cursor, uint32_t items) : cursor_(cursor), left_(items) {}

    // Depth is 1 for the root's children. A sub-playlist with no children passes at any depth,
    // because the depth check applies only when count > 0.
    bool ReadChildren(CSxRSSub& sub, uint32_t count, uint32_t depth) {
        if (count > left_) {
            SD_WARNING(Debug::kLogSevere, "music playlist item %u claims %u children, only %u items follow", sub.itemID,
                       count, left_);
            return false;
        }
        if (count > 0 && depth > SxMaxPlaylistDepth) {
            SD_WARNING(Debug::kLogSevere, "music playlist nests deeper than %u levels", SxMaxPlaylistDepth);
            return false;
        }
        sub.children.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            // A sub-container before this item may have used up what its parent counted on.
            if (left_ == 0) {
                SD_WARNING(Debug::kLogSevere, "music playlist item %u claims %u children, the items run out at %u",
                           sub.itemID, count, i);
                return false;
            }
            SxPlaylistItem item;
            if (!ReadItem(cursor_, item)) {
                SD_WARNING(Debug::kLogSevere, "music playlist is cut short");
                return false;
            }
            --left_;
            if (item.segmentID == 0) {
                if (item.mode > SxRSType_StepRandom) {
                    SD_WARNING(Debug::kLogSevere, "music playlist item %u has unknown mode %u", item.itemID, item.mode);
                    return false;
                }
                auto child = std::make_unique<CSxRSSub>();
                InitSub(*child, item);
                child->parent = &sub;
                // The reference is taken before the move, and it stays valid because moving a
                // unique_ptr does not move the object it owns.
                CSxRSSub& added = *child;
                sub.children.push_back(std::move(child));
                if (!ReadChildren(added, item.childCount, depth + 1)) return false;
            } else {
                auto child = std::make_unique<CSxRSSegment>();
                child->segmentID = item.segmentID;
                child->itemID = item.itemID;
                child->loopCount = item.loopCount;
                child->weight = item.weight;
                child->parent = &sub;
                // The flag is set on every ancestor up to the root, not only on the direct parent.
                for (CSxRSSub* up = &sub; up; up = up->parent) up->hasSegment = true;
                sub.children.push_back(std::move(child));
            }
            // A single child whose weight differs from 50000 makes the parent use the stored
            // weights for all of its children.
            if (item.weight != SxDefaultPlaylistWeight) sub.usesWeights = true;
        }
        return true;
    }

private:
    SxReadCursor& cursor_;
    uint32_t left_;
};

}  // namespace

SXRESULT SxReadPlaylist(SxReadCursor& cursor, CSxRSSub& root) {
    uint32_t count;
    SxPlaylistItem item;
    // The count includes the root, so a count of 0 is refused, and the loader receives count - 1.
    if (!cursor.U32(count) || count == 0 || !cursor.HasRoomFor(count, SxPlaylistItemSize) || !ReadItem(cursor, item)) {
        SD_WARNING(Debug::kLogSevere, "music playlist has no root item or is cut short");
        return SX_InvalidFile;
    }
    if (item.mode > SxRSType_StepRandom) {
        SD_WARNING(Debug::kLogSevere, "music playlist root has unknown mode %u", item.mode);
        return SX_InvalidFile;
    }
    // The root is reset first so children and step state from an earlier load are dropped. On
    // failure it is reset again, leaving it empty.
    root = CSxRSSub();
    InitSub(root, item);
    SxPlaylistLoader loader(cursor, count - 1);
    if (!loader.ReadChildren(root, item.childCount, 1)) {
        root = CSxRSSub();
        return SX_InvalidFile;
    }
    return SX_Success;
}

void music::CSxRandomInfo::Init(const CSxRSSub& sub) {
    const uint32_t count = static_cast<uint32_t>(sub.children.size());
    totalWeight = 0;
    // Without stored weights, each child counts 50000, so three children give a total of 150000.
    // The 64-bit sum cannot overflow for any child count a 32-bit size allows.
    for (const auto& child : sub.children) totalWeight += sub.usesWeights ? child->weight : SxDefaultPlaylistWeight;
    remainingWeight = totalWeight;
    remainingCount = count;
    remainingInCycle = count;
    played.assign(count, false);
    blocked.assign(count, false);
    history.clear();
    // At most 4 history slots are reserved, however large avoidRepeat is.
    history.reserve(sub.avoidRepeat < 4 ? sub.avoidRepeat : 4);
}

}  // namespace SX
