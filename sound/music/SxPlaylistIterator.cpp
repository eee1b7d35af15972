/*
 * Walks a playlist tree. First and FirstAt build the stack of levels and call Descend, which
 * pushes sub-playlists and asks the top level's sequence or random chooser for a child until it
 * reaches a segment leaf. Next spends the current segment's loops first, then pops finished step
 * levels before choosing again. Step levels keep their choices on the node, and while tentative,
 * SaveStepState copies each node's state once so that Restore can put it back and Commit can drop
 * the copies.
 */
#include "sound/music/SxPlaylistIterator.h"

#include <algorithm>

#include "platform/os/Random.h"

namespace SX {
namespace {

// A walk that visits this many levels without reaching a segment gives up: random levels
// over empty sub-playlists could otherwise keep choosing them.
constexpr uint32_t kMaxWalkSteps = 4096;

uint64_t ChildWeight(const CSxRSSub& sub, size_t i) {
    // Without weights every child counts the default weight, so the weighted sums in ChooseRandom
    // serve both modes.
    return sub.usesWeights ? sub.children[i]->weight : SxDefaultPlaylistWeight;
}

// A 30-bit draw from two 15-bit ones of the engine's per-thread generator.
uint32_t RandomValue30() {
    const uint32_t high = static_cast<uint32_t>(platform::crt_rand());
    return (high << 15) | static_cast<uint32_t>(platform::crt_rand());
}

// The item of the ID below sub, with the levels down to it and the child taken at each.
CSxRSNode* FindItem(CSxRSSub& sub, uint32_t itemID, std::vector<std::pair<CSxRSSub*, size_t>>& path, uint32_t depth) {
    if (depth > SxMaxPlaylistDepth) return nullptr;
    for (size_t i = 0; i < sub.children.size(); ++i) {
        CSxRSNode* child = sub.children[i].get();
        // The pair is pushed before the test, so a found item leaves the full path including its
        // own level; a miss pops it again.
        path.emplace_back(&sub, i);
        if (child->itemID == itemID) return child;
        if (!child->IsSegment())
            if (CSxRSNode* found = FindItem(static_cast<CSxRSSub&>(*child), itemID, path, depth + 1)) return found;
        path.pop_back();
    }
    return nullptr;
}

}  // namespace

SXRESULT SxPlaylistIterator::FirstAt(CSxRSSub& root, uint32_t itemID) {
    if (root.itemID == itemID) return First(root);
    std::vector<std::pair<CSxRSSub*, size_t>> path;
    CSxRSNode* item = FindItem(root, itemID, path, 0);
    if (!item) return SX_Fail;
    stack_.clear();
    tentative_ = true;
    for (const auto& [sub, index] : path) {
        Push(*sub);
        // Each sequence level resumes at the index of the child leading to the item, so its next
        // choice is the one after it; Push has already saved a step level's state, so this write
        // can be restored.
        if (music::CSxSequenceInfo* sequence = stack_.back().sequence) sequence->index = static_cast<int16_t>(index);
    }
    const SXRESULT result = Descend(item);
    if (result != SX_Success) End();
    return result;
}

SXRESULT SxPlaylistIterator::First(CSxRSSub& root) {
    stack_.clear();
    tentative_ = true;
    const SXRESULT result = Descend(&root);
    if (result != SX_Success) End();
    return result;
}

void SxPlaylistIterator::Next() {
    if (segmentID_ == 0) return;
    if (segmentLoopsLeft_ > 1) {
        --segmentLoopsLeft_;
        return;
    }
    // A segment loop count of 0 repeats the segment forever: Next never moves past it.
    if (segmentLoopsLeft_ == 0) return;
    // Here a step level's loopsLeft counts passes. With loops left, one is spent and the level
    // chooses again; at 0 it repeats forever; at 1 it is popped so the level above chooses.
    while (!stack_.empty() && stack_.back().sub->IsStep()) {
        StackItem& top = stack_.back();
        if (top.loopsLeft > 1) {
            --top.loopsLeft;
            break;
        }
        if (top.loopsLeft == 0) break;
        stack_.pop_back();
    }
    if (stack_.empty() || Descend(nullptr) != SX_Success) End();
}

void SxPlaylistIterator::End() {
    stack_.clear();
    segmentID_ = 0;
    itemID_ = 0;
}

SXRESULT SxPlaylistIterator::Descend(CSxRSNode* node) {
    for (uint32_t step = 0; step < kMaxWalkSteps; ++step) {
        if (node && node->IsSegment()) {
            const auto& segment = static_cast<const CSxRSSegment&>(*node);
            segmentID_ = segment.segmentID;
            itemID_ = segment.itemID;
            segmentLoopsLeft_ = segment.loopCount;
            // A leaf whose segment ID is 0 fails the walk rather than being skipped.
            return segmentID_ != 0 ? SX_Success : SX_Fail;
        }
        if (node) {
            auto& sub = static_cast<CSxRSSub&>(*node);
            // Empty sub-playlists, or ones without a segment, are not pushed, so the loop below
            // chooses again at the level above.
            if (!sub.children.empty() && sub.hasSegment) Push(sub);
        }
        node = nullptr;
        while (!stack_.empty()) {
            // -1 means the top level is finished: it is popped and its parent chooses, until one
            // gives a child or the stack is empty.
            const int index = ChooseChild(stack_.back());
            if (index >= 0) {
                node = stack_.back().sub->children[static_cast<size_t>(index)].get();
                break;
            }
            stack_.pop_back();
        }
        if (!node) return SX_Fail;
    }
    return SX_Fail;
}

void SxPlaylistIterator::SaveStepState(CSxRSSub& sub) {
    if (!tentative_) return;
    // Only the first change per node is saved, so Restore returns the state from before this
    // tentative walk.
    for (const SavedState& saved : saved_)
        if (saved.sub == &sub) return;
    SavedState saved{&sub, nullptr, nullptr};
    if (sub.stepSequence) saved.sequence = std::make_unique<music::CSxSequenceInfo>(*sub.stepSequence);
    if (sub.stepRandom) saved.random = std::make_unique<music::CSxRandomInfo>(*sub.stepRandom);
    saved_.push_back(std::move(saved));
}

void SxPlaylistIterator::Commit() {
    saved_.clear();
    tentative_ = false;
}

void SxPlaylistIterator::Restore() {
    for (SavedState& saved : saved_) {
        saved.sub->stepSequence = std::move(saved.sequence);
        saved.sub->stepRandom = std::move(saved.random);
    }
    saved_.clear();
    tentative_ = false;
}

void SxPlaylistIterator::Push(CSxRSSub& sub) {
    // loopCount 0 marks an endless level. Step levels are always made endless here, because Next
    // counts their passes instead.
    StackItem item{&sub, sub.loopCount, true, sub.loopCount == 0, nullptr, nullptr, nullptr, nullptr};
    if (sub.IsStep()) {
        item.infinite = true;
        SaveStepState(sub);
        if (sub.mode == SxRSType_StepSequence) {
            if (!sub.stepSequence) sub.stepSequence = std::make_unique<music::CSxSequenceInfo>();
            item.sequence = sub.stepSequence.get();
        } else {
            if (!sub.stepRandom) {
                // State created here was saved above as null, so Restore removes it again.
                sub.stepRandom = std::make_unique<music::CSxRandomInfo>();
                sub.stepRandom->Init(sub);
            }
            item.random = sub.stepRandom.get();
        }
    } else if (sub.mode == SxRSType_ContinuousSequence) {
        item.ownSequence = std::make_unique<music::CSxSequenceInfo>();
        item.sequence = item.ownSequence.get();
    } else {
        item.ownRandom = std::make_unique<music::CSxRandomInfo>();
        item.ownRandom->Init(sub);
        item.random = item.ownRandom.get();
    }
    stack_.push_back(std::move(item));
}

int SxPlaylistIterator::ChooseChild(StackItem& item) {
    return item.sequence ? ChooseSequence(item) : ChooseRandom(item);
}

bool SxPlaylistIterator::LoopDone(StackItem& item) {
    if (!item.looping) return true;
    if (item.infinite) return false;
    // With loopCount 3 the level runs three passes: the ends of the first and second passes leave
    // 2 and 1, and the third reaches 0.
    --item.loopsLeft;
    return item.loopsLeft == 0;
}

int SxPlaylistIterator::ChooseSequence(StackItem& item) {
    music::CSxSequenceInfo& state = *item.sequence;
    const int count = static_cast<int>(item.sub->children.size());
    // The index is advanced before use, so it holds the child last played. At the end it wraps to
    // 0, and child 0 is returned if the loop goes on.
    if (state.index + 1 < count) return ++state.index;
    state.index = 0;
    return LoopDone(item) ? -1 : 0;
}

int SxPlaylistIterator::ChooseRandom(StackItem& item) {
    const CSxRSSub& sub = *item.sub;
    music::CSxRandomInfo& r = *item.random;
    const size_t count = sub.children.size();
    // Once the cycle is spent, a new one opens only if loops remain. Its count and weight leave
    // out the children still in history.
    if (r.remainingInCycle == 0) {
        if (LoopDone(item)) return -1;
        r.remainingInCycle = static_cast<uint32_t>(count);
        std::fill(r.played.begin(), r.played.end(), false);
        // The children still held back by avoid-repeat stay out of the new cycle.
        r.remainingCount = static_cast<uint32_t>(count - r.history.size());
        r.remainingWeight = r.totalWeight;
        for (uint16_t h : r.history) r.remainingWeight -= ChildWeight(sub, h);
    }
    auto eligible = [&](size_t i) {
        if (sub.shuffle) return !r.played[i] && !r.blocked[i];
        return !(sub.avoidRepeat > 0 && r.blocked[i]);
    };
    size_t chosen = count;
    if (sub.usesWeights) {
        if (r.remainingWeight == 0) {
            r.remainingInCycle = 0;
            return 0;
        }
        const uint64_t v = RandomValue30() % r.remainingWeight;
        // Starting at -1, each child covers the draws up to its running sum: weights 2 and 3 cover
        // 0..1 and 2..4, so v = 2 picks the second child.
        int64_t sum = -1;
        for (size_t i = 0; i < count && chosen == count; ++i)
            if (eligible(i) && (sum += static_cast<int64_t>(ChildWeight(sub, i))) >= static_cast<int64_t>(v))
                chosen = i;
    } else {
        if (r.remainingCount == 0) {
            r.remainingInCycle = 0;
            return 0;
        }
        const uint32_t v = static_cast<uint32_t>(platform::crt_rand()) % r.remainingCount;
        int64_t seen = -1;
        for (size_t i = 0; i < count && chosen == count; ++i)
            if (eligible(i) && ++seen == v) chosen = i;
    }
    if (chosen == count) chosen = 0;  // bookkeeping out of step: fall back to the first child

    const uint16_t c = static_cast<uint16_t>(chosen);
    auto dropOldest = [&](size_t limit) {
        // History holds at most limit children. The oldest beyond that becomes eligible again and
        // returns its count and weight, unless shuffle has already played it this cycle.
        if (r.history.size() <= limit) return;
        const uint16_t e = r.history.front();
        r.history.erase(r.history.begin());
        r.blocked[e] = false;
        if (!r.played[e] || !sub.shuffle) {
            r.remainingWeight += ChildWeight(sub, e);
            ++r.remainingCount;
        }
    };
    if (sub.shuffle) {
        r.remainingWeight -= ChildWeight(sub, c);
        --r.remainingCount;
        --r.remainingInCycle;
        r.played[c] = true;
        r.history.push_back(c);
        r.blocked[c] = true;
        // Shuffle blocks at least the last child but never all of them: with 4 children and
        // avoidRepeat 5 the limit is 3.
        dropOldest(std::min<size_t>(std::max<size_t>(sub.avoidRepeat, 1), count - 1));
    } else {
        // Without shuffle, a repeated draw does not shorten the cycle; only a child's first play
        // in the cycle does.
        if (!r.played[c]) {
            r.played[c] = true;
            --r.remainingInCycle;
        }
        if (sub.avoidRepeat > 0) {
            --r.remainingCount;
            r.history.push_back(c);
            r.blocked[c] = true;
            r.remainingWeight -= ChildWeight(sub, c);
            dropOldest(std::min<size_t>(sub.avoidRepeat, count - 1));
        }
    }
    return c;
}

}  // namespace SX
