#include "sound/engine/base/SxManagers.h"
#include "sound/music/CSxMusicCtx.h"

#include <algorithm>

#include "core/Logger.h"
#include "sound/engine/rtpc/CSxRTPCMgr.h"
#include "sound/engine/states/CSxStateMgr.h"
#include "sound/music/CSxMusicContainers.h"
#include "sound/music/CSxMusicSegment.h"
#include "sound/music/SxMusicLookup.h"

namespace SX {
namespace {

// Buckets a switch change tries for a sync point before it gives up.
constexpr size_t kMaxSyncBuckets = 64;
// Switches of one tree whose groups a context follows, and the levels it resolves down.
constexpr size_t kMaxSwitches = 64;
constexpr int kMaxSwitchDepth = 8;

}  // namespace

CSxMusicCtx::GroupListener::~GroupListener() {
    if (!subscribed_) return;
    if (type_ == SxGroupType_State) {
        SxStateMgr().UnregisterStateListener(this);
    } else {
        SxRTPCMgr().UnregisterSwitchSubscriber(this);
    }
}

bool CSxMusicCtx::GroupListener::Subscribe() {
    const SXRESULT result = type_ == SxGroupType_State ? (SxStateMgr().RegisterStateListener(this, group_))
                                                       : (SxRTPCMgr().RegisterSwitchSubscriber(this, group_));
    subscribed_ = result == SX_Success;
    return subscribed_;
}

void CSxMusicCtx::SubscribeGroups() {
    std::vector<const CSxMusicSwitchCntr*> switches{switch_};
    for (size_t i = 0; i < switches.size() && i < kMaxSwitches; ++i) {
        const CSxMusicSwitchCntr& node = *switches[i];
        const bool known = std::any_of(groups_.begin(), groups_.end(), [&](const GroupValue& g) {
            return g.type == node.GroupType() && g.group == node.GroupID();
        });
        if (!known) {
            groups_.push_back({node.GroupType(), node.GroupID(), SxCurrentSwitchValue(node, params_.gameObj)});
            auto listener = std::make_unique<GroupListener>(*this, node.GroupType(), node.GroupID());
            if (listener->Subscribe()) listeners_.push_back(std::move(listener));
        }
        for (uint32_t c = 0; c < node.ChildCount(); ++c)
            if (const auto* inner = dynamic_cast<const CSxMusicSwitchCntr*>(node.Child(c))) switches.push_back(inner);
    }
}

uint32_t CSxMusicCtx::ValueOf(uint32_t groupType, uint32_t groupID) const {
    for (const GroupValue& g : groups_)
        if (g.type == groupType && g.group == groupID) return g.value;
    return 0;
}

uint32_t CSxMusicCtx::Resolve(uint32_t groupID, const CSxMusicSwitchCntr*& owner) const {
    owner = nullptr;
    const CSxMusicNode* node = switch_;
    CSxMusicNode* held = nullptr;
    uint32_t leaf = 0;
    for (int depth = 0; node && depth < kMaxSwitchDepth; ++depth) {
        const auto* inner = dynamic_cast<const CSxMusicSwitchCntr*>(node);
        if (!inner) {
            leaf = node->ID();
            break;
        }
        if (inner->GroupID() == groupID) owner = inner;
        const uint32_t id = inner->NodeForSwitch(ValueOf(inner->GroupType(), inner->GroupID()));
        CSxMusicNode* next = SxFindMusicNode(id);
        if (held) held->Release();
        held = next;
        node = next;
    }
    if (held) held->Release();
    return leaf;
}

void CSxMusicCtx::OnGroupChange(uint32_t groupType, uint32_t groupID, uint32_t value, CSxRegisteredObj* gameObj) {
    if (!switch_ || stopping_) return;
    if (groupType == SxGroupType_Switch && gameObj && gameObj != params_.gameObj) return;
    auto known = std::find_if(groups_.begin(), groups_.end(),
                              [&](const GroupValue& g) { return g.type == groupType && g.group == groupID; });
    if (known == groups_.end() || known->value == value) return;
    known->value = value;
    const CSxMusicSwitchCntr* owner = nullptr;
    const uint32_t target = Resolve(groupID, owner);
    // A switch not played now keeps its value for when it is.
    if (!owner) return;
    if (OuterChangePending(*owner)) {
        if (std::find(deferredGroups_.begin(), deferredGroups_.end(), groupID) == deferredGroups_.end())
            deferredGroups_.push_back(groupID);
        return;
    }
    ChangeTarget(target, *owner);
}

bool CSxMusicCtx::OuterChangePending(const CSxMusicSwitchCntr& owner) const {
    if (!pendingOwner_ || pendingSync_ < now_ || pendingSync_ == CSxSegmentBucket::kNever) return false;
    for (const CSxParameterNodeBase* above = owner.Parent(); above; above = above->Parent())
        if (above == pendingOwner_) return true;
    return false;
}

void CSxMusicCtx::ApplyDeferredChanges() {
    std::vector<uint32_t> groups;
    groups.swap(deferredGroups_);
    for (uint32_t groupID : groups) {
        const CSxMusicSwitchCntr* owner = nullptr;
        const uint32_t target = Resolve(groupID, owner);
        // The value may have come back, or a later change already took it in.
        if (owner && target != switchTarget_) ChangeTarget(target, *owner);
    }
}

bool CSxMusicCtx::UndoValid() const {
    if (!undo_.active) return false;
    const auto held = std::find_if(chain_.begin(), chain_.end(),
                                   [&](const std::unique_ptr<CSxSegmentBucket>& b) { return b.get() == undo_.source; });
    return held != chain_.end() && undo_.source->stopTime > now_;
}

void CSxMusicCtx::ChangeTarget(uint32_t targetID, const CSxMusicSwitchCntr& owner) {
    if (owner.ContinuePlayback() && targetID == switchTarget_) return;
    if (!UndoValid()) undo_ = Undo{};
    // Back to the music still heard before a pending change took over: the change is cancelled.
    if (undo_.active && targetID == undo_.target) {
        CSxSegmentBucket& source = *undo_.source;
        const int64_t cut = undo_.sync;
        chain_.erase(std::find_if(chain_.begin(), chain_.end(),
                                  [&](const std::unique_ptr<CSxSegmentBucket>& b) { return b.get() == &source; }) +
                         1,
                     chain_.end());
        source.SetEnd(undo_.end);
        source.hasFollower = false;
        feed_ = std::move(undo_.feed);
        switchTarget_ = undo_.target;
        undo_ = Undo{};
        pendingOwner_ = nullptr;
        pendingSync_ = CSxSegmentBucket::kNever;
        MoveActionsFrom(cut, false);
        return;
    }
    CSxMusicNode* target = SxFindMusicNode(targetID);
    Feed feed;
    const SXRESULT made = MakeFeed(target, params_.gameObj, feed);
    if (target) target->Release();
    if (made != SX_Success) return;
    Next next = NextOf(feed);
    const CSxParameterNodeBase* destination =
        next.segment ? static_cast<const CSxParameterNodeBase*>(next.segment) : feed.node;
    bool jumped = false;

    // The change leaves the segment heard now at the first sync point that fits; a bucket not
    // yet heard (a pending change, the playlist's next segment) is replaced.
    CSxSegmentBucket* chosen = nullptr;
    Undo undo;
    uint32_t lookups = 0;
    size_t first = 0;
    if (CSxSegmentBucket* current = CurrentBucket()) {
        while (chain_[first].get() != current) ++first;
    }
    for (size_t i = first; i < chain_.size() && i < first + kMaxSyncBuckets && !chosen; ++i) {
        CSxSegmentBucket& source = *chain_[i];
        const bool started = source.Started(now_);
        const int64_t base = started ? now_ : source.playTime;
        const int64_t position = base - source.entryTime;
        if (position > INT32_MAX || position < INT32_MIN) continue;
        bool toSequence = false;
        const SxMusicTransitionRule* rule = owner.GetTransitionRule(source.segment, destination, lookups, toSequence);
        const SxMusicTransitionRule& used = rule ? *rule : CSxMusicTransAware::FallbackRule();
        // A rule that names the destination's playlist starts it at the rule's item.
        if (toSequence && !jumped) {
            jumped = true;
            Next at = NextAt(feed, used.jumpToItem);
            if (at.segment) {
                if (next.segment) next.segment->Release();
                next = at;
                destination = next.segment;
            }
        }
        undo.source = &source;
        undo.end = source.End();
        const size_t before = chain_.size();
        if (!Schedule(source, base, static_cast<int32_t>(position), next, used, true, undo.sync)) continue;
        // Drop the buckets that were to follow the source: the new music takes their place.
        std::vector<std::unique_ptr<CSxSegmentBucket>> added;
        for (size_t k = before; k < chain_.size(); ++k) added.push_back(std::move(chain_[k]));
        chain_.erase(chain_.begin() + static_cast<std::ptrdiff_t>(i) + 1, chain_.end());
        for (auto& bucket : added) chain_.push_back(std::move(bucket));
        chosen = &source;
    }
    const bool fromSilence = chain_.empty();
    if (!chosen && !fromSilence) {
        if (next.segment) next.segment->Release();
        feed.Keep(false);
        SD_WARNING(Debug::kLogSevere, "music switch %u: no sync point for the change to %u; the music goes on",
                   owner.ID(), targetID);
        return;
    }
    // The music heard now and its way on are kept until the change completes, so that a change
    // back to it cancels this one.
    int64_t cut = undo.sync;
    if (chosen && !(undo_.active && undo_.source == chosen)) {
        undo.active = true;
        undo.target = switchTarget_;
        undo.feed = std::move(feed_);
        undo_ = std::move(undo);
    } else if (chosen) {
        // The pending change replaced was heard from its own sync point: what was moved onto its
        // music from there moves again.
        cut = std::min(cut, undo_.sync);
        undo_.sync = undo.sync;
    }
    if (chosen) {
        pendingOwner_ = &owner;
        pendingSync_ = next.segment ? chain_.back()->syncTime : chosen->syncTime;
    }
    feed.Keep(true);
    feed_ = std::move(feed);
    switchTarget_ = targetID;
    ended_ = false;
    // From silence the new music starts now.
    if (fromSilence && next.segment) ScheduleFirst(next);
    if (next.segment) next.segment->Release();
    if (chosen) MoveActionsFrom(cut, true);
}

}  // namespace SX
