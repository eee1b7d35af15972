/*
 * Builds a dialogue event from bank data and resolves a list of argument values to one audio node.
 * SetInitialValues reads the argument list and a flat array of tree nodes; each node names a range
 * of children in that same array. Resolve starts at node 0 and walks down one level per argument.
 * In best-match mode BestMatch takes the first path that works, trying the exact key before the
 * wildcard key 0; in weighted mode Candidates gathers every matching leaf for a random draw.
 * Either result then has to pass a probability draw. The public lookups take a reference on the
 * event from the object index and release it when done.
 */
#include "sound/engine/dialogue/CSxDialogueEvent.h"

#include <vector>

#include "platform/os/Random.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/base/SxIDFromString.h"
#include "sound/engine/base/SxReadCursor.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/memory/SxMemoryMgr.h"

namespace SX {

CSxDialogueEvent* CSxDialogueEvent::Create(SxUniqueID id) {
    auto* event = SxNew<CSxDialogueEvent>(g_DefaultPoolId, id);
    // The event is entered in the index only when allocation succeeded.
    if (event) SxObjectIndex().AddToIndex(event);
    return event;
}

SXRESULT CSxDialogueEvent::SetInitialValues(const uint8_t* body, uint32_t size) {
    SxReadCursor cursor(body, size);
    uint32_t id, argumentCount, treeSize;
    uint8_t probability, mode;
    // The room check comes before assign, so an argument count larger than the body never causes
    // an allocation.
    if (!cursor.U32(id) || !cursor.U32(argumentCount) || !cursor.HasRoomFor(argumentCount, 4)) return SX_Fail;
    m_arguments.assign(argumentCount, 0);
    // These reads are not checked because the room for them was confirmed above.
    for (uint32_t& argument : m_arguments) cursor.U32(argument);
    // The tree must be a whole number of 12-byte nodes and fit in what is left of the body, which
    // makes the unchecked node reads below stay in bounds.
    if (!cursor.U32(treeSize) || !cursor.U8(probability) || !cursor.U8(mode) || treeSize % 12 != 0 ||
        treeSize > cursor.Left())
        return SX_Fail;
    m_probability = probability;
    // Any mode other than weighted is treated as best match.
    m_mode = mode == Mode_Weighted ? Mode_Weighted : Mode_BestMatch;
    m_tree.resize(treeSize / 12);
    for (TreeNode& node : m_tree) {
        uint32_t second = 0;
        cursor.U32(node.key);
        cursor.U32(second);
        cursor.U16(node.weight);
        cursor.U16(node.probability);
        // One word serves two uses: a leaf reads it as the audio node, and an inner node splits it
        // into its low half (first child) and high half (child count). Example: 0x00030005 gives
        // first child 5 and 3 children.
        node.audioNodeID = second;
        node.firstChild = static_cast<uint16_t>(second & 0xFFFF);
        node.childCount = static_cast<uint16_t>(second >> 16);
    }
    return SX_Success;
}

bool CSxDialogueEvent::HasChildren(const TreeNode& node) const {
    // The sum is taken in 32 bits so that it cannot wrap. Example: first child 65535 with 2
    // children gives 65537, which is past a smaller tree, so the node counts as having no
    // children.
    return node.childCount != 0 && uint32_t(node.firstChild) + node.childCount <= m_tree.size();
}

int32_t CSxDialogueEvent::FindChild(const TreeNode& parent, uint32_t key) const {
    if (!HasChildren(parent)) return -1;
    // A binary search over the child range, so the children must be sorted by key; a wildcard key
    // 0 can then only be the first child.
    uint32_t lo = parent.firstChild, hi = uint32_t(parent.firstChild) + parent.childCount;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (m_tree[mid].key == key) return static_cast<int32_t>(mid);
        if (m_tree[mid].key < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

// nodeIndex's children hold the keys of argument level; the leaf is the node found at the
// last argument.
int32_t CSxDialogueEvent::BestMatch(uint32_t nodeIndex, const uint32_t* values, uint32_t level,
                                    uint32_t& budget) const {
    // Each visit costs one unit of the budget, so a tree whose child ranges repeat or form a loop
    // ends with -1 instead of recursing without end.
    if (budget == 0) return -1;
    --budget;
    const TreeNode& node = m_tree[nodeIndex];
    const bool last = level + 1 == m_arguments.size();
    const int32_t exact = FindChild(node, values[level]);
    if (exact >= 0) {
        const int32_t found = last ? exact : BestMatch(static_cast<uint32_t>(exact), values, level + 1, budget);
        // When the exact branch fails deeper down, the wildcard branch is still tried below.
        if (found >= 0) return found;
    }
    // A value of 0 is already found by the exact search, so only a non-zero value also tries the
    // wildcard.
    if (values[level] != 0 && HasChildren(node) && m_tree[node.firstChild].key == 0)
        return last ? node.firstChild : BestMatch(node.firstChild, values, level + 1, budget);
    return -1;
}

void CSxDialogueEvent::Candidates(uint32_t nodeIndex, const uint32_t* values, uint32_t level,
                                  std::vector<uint32_t>& out, uint32_t& budget) const {
    if (budget == 0) return;
    --budget;
    const TreeNode& node = m_tree[nodeIndex];
    const bool last = level + 1 == m_arguments.size();
    // At the last argument a matching child is itself a leaf to collect; above that level, its
    // subtree is searched.
    auto follow = [&](int32_t child) {
        if (child < 0) return;
        if (last)
            out.push_back(static_cast<uint32_t>(child));
        else
            Candidates(static_cast<uint32_t>(child), values, level + 1, out, budget);
    };
    const int32_t exact = FindChild(node, values[level]);
    follow(exact);
    // Both the exact child and the wildcard child are followed, so a leaf under each becomes a
    // candidate; the index test keeps the same child from being followed twice.
    if (values[level] != 0 && HasChildren(node) && m_tree[node.firstChild].key == 0 &&
        exact != static_cast<int32_t>(node.firstChild))
        follow(node.firstChild);
}

SxUniqueID CSxDialogueEvent::Resolve(const uint32_t* values, uint32_t count) const {
    // Node 0 is the root, so an empty tree or an argument count that does not match gives 0.
    if (count != m_arguments.size() || count == 0 || m_tree.empty()) return 0;
    int32_t chosen = -1;
    uint32_t budget = static_cast<uint32_t>(m_tree.size());
    if (m_mode == Mode_BestMatch) {
        chosen = BestMatch(0, values, 0, budget);
    } else {
        std::vector<uint32_t> candidates;
        Candidates(0, values, 0, candidates, budget);
        std::vector<uint32_t> full, weightless;
        uint32_t sum = 0;
        for (uint32_t c : candidates) {
            const uint16_t weight = m_tree[c].weight;
            // Any leaf with a weight of 100 or more wins outright, and one of those is picked
            // uniformly; a weight of 0 is never drawn unless every candidate has weight 0.
            if (weight >= 100) full.push_back(c);
            if (weight == 0) weightless.push_back(c);
            sum += weight;
        }
        if (!full.empty()) {
            chosen = static_cast<int32_t>(full[static_cast<uint32_t>(platform::crt_rand()) % full.size()]);
        } else if (!candidates.empty() && weightless.size() == candidates.size()) {
            chosen = static_cast<int32_t>(weightless[static_cast<uint32_t>(platform::crt_rand()) % weightless.size()]);
        } else if (sum) {
            // Example: weights 30, 0 and 50 give a sum of 80. If r is 40, the first leaf fails (30
            // > 40 is false) and r becomes 10; the second fails (0 > 10); the third wins (50 >
            // 10).
            uint32_t r = static_cast<uint32_t>(platform::crt_rand()) % sum;
            for (uint32_t c : candidates) {
                if (m_tree[c].weight > r) {
                    chosen = static_cast<int32_t>(c);
                    break;
                }
                r -= m_tree[c].weight;
            }
        }
    }
    if (chosen < 0) return 0;
    const TreeNode& leaf = m_tree[static_cast<uint32_t>(chosen)];
    // When both probabilities are at least 100, the draw is skipped.
    if (m_probability >= 100 && leaf.probability >= 100) return leaf.audioNodeID;
    // The product is in units of 1/10000 and the draw scales crt_rand by 10000/32767. Example: 50
    // × 80 = 4000, so the node is returned when the draw is below 4000.
    const auto threshold = static_cast<uint16_t>(leaf.probability * m_probability);
    const auto draw = static_cast<uint16_t>(static_cast<uint32_t>(platform::crt_rand() * (1.0 / 32767.0) * 10000.0));
    return threshold > draw ? leaf.audioNodeID : 0;
}

namespace {

template <typename Char>
bool IsEmpty(const Char* name) {
    return !name || !name[0];
}

template <typename Char>
SxUniqueID ResolveByName(const Char* eventName, const Char* const* argumentNames, uint32_t count) {
    if (IsEmpty(eventName)) return 0;
    CSxIndexable* found =
        SxObjectIndex().GetPtrAndAddRef(SxIndex_DialogueEvent, SoundEngine::GetIDFromString(eventName));
    if (!found) return 0;
    const auto* event = static_cast<CSxDialogueEvent*>(found);
    SxUniqueID node = 0;
    // The count is checked before any name is read: a caller's count past its array is not walked.
    if (count == event->Depth() && (count == 0 || argumentNames)) {
        std::vector<uint32_t> values(count);
        bool named = true;
        for (uint32_t i = 0; i < count && named; ++i) {
            // The first null or empty name stops the loop, and then nothing is resolved.
            named = !IsEmpty(argumentNames[i]);
            if (named) values[i] = SoundEngine::GetIDFromString(argumentNames[i]);
        }
        if (named) node = event->Resolve(values.data(), count);
    }
    // The reference from the lookup is released on every path after a successful lookup.
    found->Release();
    return node;
}

}  // namespace

SxUniqueID SoundEngine::DynamicDialogue::ResolveDialogueEvent(const char* eventName, const char* const* argumentNames,
                                                              uint32_t count) {
    return ResolveByName(eventName, argumentNames, count);
}

SxUniqueID SoundEngine::DynamicDialogue::ResolveDialogueEvent(const wchar_t* eventName,
                                                              const wchar_t* const* argumentNames, uint32_t count) {
    return ResolveByName(eventName, argumentNames, count);
}

SxUniqueID SoundEngine::DynamicDialogue::ResolveDialogueEvent(SxUniqueID eventID, const uint32_t* values,
                                                              uint32_t count) {
    CSxIndexable* found = SxObjectIndex().GetPtrAndAddRef(SxIndex_DialogueEvent, eventID);
    if (!found) return 0;
    // The count is checked inside Resolve, so values must hold at least count entries.
    const SxUniqueID node = static_cast<CSxDialogueEvent*>(found)->Resolve(values, count);
    found->Release();
    return node;
}

}  // namespace SX
