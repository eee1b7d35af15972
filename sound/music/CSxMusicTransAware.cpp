/*
 * Reads a node's transition rules from a bank record and picks the rule that governs a change from
 * one piece of music to another. SetTransitionRules parses a count and then fixed-size rules into
 * a local vector, and replaces rules_ only when every rule has been read. The GetTransitionRule
 * overloads scan from the last rule to the first, so later rules win, and return rule 0 when none
 * match. The counting overloads share one lookup counter per change and return the static fallback
 * rule once that count exceeds SxMaxRuleLookups. MusicalDependencies adds each rule's transition
 * segment to the base list.
 */
#include "sound/music/CSxMusicTransAware.h"

#include "core/Logger.h"
#include "sound/engine/transitions/SxTimingSettings.h"
#include "sound/music/SxMusicSync.h"
#include "sound/music/SxMusicRead.h"

namespace SX {
namespace {

// Offsets are stored in ms and kept in samples of whole samples-per-ms.
bool ReadFade(SxReadCursor& cursor, SxMusicFade& fade) {
    int32_t offsetMs;
    if (!cursor.U32(fade.timeMs) || !cursor.U32(fade.curve) || !SxReadI32(cursor, offsetMs)) return false;
    // Samples-per-ms is an integer division, so at 44100 Hz it is 44, and a 10 ms offset becomes
    // 440 samples, not 441.
    const int64_t samples = static_cast<int64_t>(SxTimingSettings::sampleRate / 1000) * offsetMs;
    // The product is formed in 64 bits so a large offset fails the read instead of wrapping on the
    // narrowing cast.
    if (samples < INT32_MIN || samples > INT32_MAX) return false;
    fade.offset = static_cast<int32_t>(samples);
    return true;
}

bool ReadRule(SxReadCursor& cursor, SxMusicTransitionRule& rule) {
    uint8_t postExit, preEntry, hasSegment, segPreEntry, segPostExit;
    uint16_t entry;
    // The fields are read in record order, and && stops at the first failed read, leaving the rule
    // partly filled; the caller then discards all the rules.
    const bool ok = cursor.U32(rule.sourceID) && cursor.U32(rule.destinationID) && ReadFade(cursor, rule.sourceFade) &&
                    cursor.U32(rule.syncType) && cursor.U8(postExit) && ReadFade(cursor, rule.destinationFade) &&
                    cursor.U32(rule.destinationWord1) && cursor.U32(rule.jumpToItem) && cursor.U16(entry) &&
                    cursor.U8(preEntry) && cursor.U8(hasSegment) && cursor.U32(rule.transSegment.segmentID) &&
                    ReadFade(cursor, rule.transSegment.fadeIn) && ReadFade(cursor, rule.transSegment.fadeOut) &&
                    cursor.U8(segPreEntry) && cursor.U8(segPostExit);
    if (!ok) return false;
    // Only the low 5 bits of the sync word and the low 3 bits of the entry word are kept.
    rule.syncType &= 0x1F;
    rule.playPostExit = postExit != 0;
    rule.entryType = entry & 7u;
    rule.playPreEntry = preEntry != 0;
    rule.hasTransSegment = hasSegment != 0;
    rule.transSegment.playPreEntry = segPreEntry != 0;
    rule.transSegment.playPostExit = segPostExit != 0;
    return true;
}

}  // namespace

SXRESULT CSxMusicTransAware::SetTransitionRules(SxReadCursor& cursor) {
    uint32_t count;
    // A count that the remaining bytes cannot hold at SxTransitionRuleSize each is refused before
    // a vector of that many rules is allocated.
    if (!cursor.U32(count) || !cursor.HasRoomFor(count, SxTransitionRuleSize)) {
        SD_WARNING(Debug::kLogSevere, "music node %u: transition rules cut short", ID());
        return SX_InvalidFile;
    }
    std::vector<SxMusicTransitionRule> rules(count);
    for (SxMusicTransitionRule& rule : rules)
        if (!ReadRule(cursor, rule)) return SX_InvalidFile;
    // Any failed rule returns earlier, so the previous rules stay in place.
    rules_ = std::move(rules);
    return SX_Success;
}

std::vector<SxUniqueID> CSxMusicTransAware::MusicalDependencies() const {
    std::vector<SxUniqueID> segments = CSxMusicNode::MusicalDependencies();
    for (const SxMusicTransitionRule& rule : rules_)
        if (rule.hasTransSegment && rule.transSegment.segmentID != 0) segments.push_back(rule.transSegment.segmentID);
    return segments;
}

const SxMusicTransitionRule* CSxMusicTransAware::GetTransitionRule(uint32_t sourceID, uint32_t destinationID) const {
    if (rules_.empty()) return nullptr;
    // The scan runs backwards so the last match wins. For example, with rules [any→any, 5→any], a
    // change from 5 to 7 gets rule 1. The i-- > 0 form stops at index 0 without underflowing
    // size_t.
    for (size_t i = rules_.size(); i-- > 0;) {
        const SxMusicTransitionRule& rule = rules_[i];
        if ((rule.sourceID == SxMusicAnyID || rule.sourceID == sourceID) &&
            (rule.destinationID == SxMusicAnyID || rule.destinationID == destinationID))
            return &rule;
    }
    // No match still yields rule 0, never null, once any rules exist.
    return &rules_[0];
}

const SxMusicTransitionRule* CSxMusicTransAware::GetTransitionRule(uint32_t sourceID, uint32_t destinationID,
                                                                   uint32_t& lookups) const {
    // From the 65th call with the same counter on, no scan is made.
    if (++lookups > SxMaxRuleLookups) return &FallbackRule();
    return GetTransitionRule(sourceID, destinationID);
}

const SxMusicTransitionRule* CSxMusicTransAware::GetTransitionRule(const CSxParameterNodeBase* source,
                                                                   const CSxParameterNodeBase* destination,
                                                                   uint32_t& lookups, bool& toSequence) const {
    toSequence = false;
    // The lookup is counted before the empty check, so a node without rules still uses one up.
    if (++lookups > SxMaxRuleLookups) return &FallbackRule();
    if (rules_.empty()) return nullptr;
    // The node of the ID among node and its ancestors below this container, or null.
    const auto matching = [this](uint32_t id, const CSxParameterNodeBase* node) -> const CSxParameterNodeBase* {
        for (; node && node != this; node = node->Parent())
            if (node->ID() == id) return node;
        return nullptr;
    };
    for (size_t i = rules_.size(); i-- > 0;) {
        const SxMusicTransitionRule& rule = rules_[i];
        if (rule.sourceID != SxMusicAnyID && !matching(rule.sourceID, source)) continue;
        // A rule to any destination matches without walking the destination's ancestors, so
        // toSequence stays false.
        if (rule.destinationID == SxMusicAnyID) return &rule;
        const CSxParameterNodeBase* matched = matching(rule.destinationID, destination);
        if (!matched) continue;
        // This is true only when the rule named an ancestor of the destination, not the
        // destination itself, and that ancestor is a random/sequence container.
        toSequence = matched != destination && matched->NodeCategory() == SxNodeCategory_MusicRanSeq;
        return &rule;
    }
    return &rules_[0];
}

const SxMusicTransitionRule& CSxMusicTransAware::FallbackRule() {
    // The rule is built once, on first use. Its source and destination stay any, and its fades
    // stay zeroed.
    static const SxMusicTransitionRule rule = [] {
        SxMusicTransitionRule r;
        r.syncType = SxSyncType_ExitMarker;
        r.playPostExit = true;
        return r;
    }();
    return rule;
}

}  // namespace SX
