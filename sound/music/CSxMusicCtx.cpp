#include "sound/music/CSxMusicCtx.h"

#include <algorithm>
#include <cmath>

#include "core/Logger.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/dsp/SxAudioBuffer.h"
#include "sound/engine/playing/CSxPlayingMgr.h"
#include "sound/engine/registry/CSxRegisteredObj.h"
#include "sound/engine/states/CSxStateMgr.h"
#include "sound/engine/transitions/SxTimingSettings.h"
#include "sound/music/CSxMusicContainers.h"
#include "sound/music/CSxMusicRenderer.h"
#include "sound/music/CSxMusicSegment.h"
#include "sound/music/SxGridNotifier.h"
#include "sound/music/SxMusicEngine.h"
#include "sound/music/SxMusicLookup.h"
#include "sound/music/SxTransitionPlan.h"

namespace SX {
namespace {

// The silence a switch without a node for its value plays: nothing to sync to but now.
const SxSegmentTiming& NoSegment() {
    static const SxSegmentTiming timing;
    return timing;
}

}  // namespace

// --- life ---

CSxMusicCtx::CSxMusicCtx(CSxMusicNode& node, const SxMusicPlayParams& params) : node_(&node), params_(params) {
    node_->AddRef();
    if (params_.gameObj) params_.gameObj->AddRef();
    if (params_.externalSources) params_.externalSources->AddRef();
    // The first frame is heard from its sample offset on.
    now_ = -static_cast<int64_t>(std::min<uint32_t>(params.sampleOffset, SxFrameLength - 1));
}

CSxMusicCtx::~CSxMusicCtx() {
    if (triggersRegistered_) SxStateMgr().UnregisterTrigger(this);
    listeners_.clear();
    stingers_.clear();
    chain_.clear();
    feed_.Reset();
    // Deferred state changes are not lost with their music.
    for (const StateAction& action : stateActions_) CSxMusicRenderer::ExecutePendingStateChange(action.record);
    if (params_.externalSources) params_.externalSources->Release();
    if (params_.gameObj) params_.gameObj->Release();
    node_->Release();
}

std::unique_ptr<CSxMusicCtx> CSxMusicCtx::Create(CSxMusicNode& node, const SxMusicPlayParams& params) {
    std::unique_ptr<CSxMusicCtx> ctx(new (std::nothrow) CSxMusicCtx(node, params));
    if (!ctx || ctx->Init() != SX_Success) return nullptr;
    return ctx;
}

SXRESULT CSxMusicCtx::Init() {
    triggersRegistered_ = SxStateMgr().RegisterTrigger(this, params_.gameObj) == SX_Success;
    switch_ = dynamic_cast<CSxMusicSwitchCntr*>(node_);
    if (switch_) {
        SubscribeGroups();
        const CSxMusicSwitchCntr* owner = nullptr;
        switchTarget_ = Resolve(0, owner);
        CSxMusicNode* target = SxFindMusicNode(switchTarget_);
        const SXRESULT made = MakeFeed(target, params_.gameObj, feed_);
        if (target) target->Release();
        if (made != SX_Success) return made;
    } else if (MakeFeed(node_, params_.gameObj, feed_) != SX_Success) {
        return SX_Fail;
    }
    Next next = NextOf(feed_);
    if (next.segment) {
        ScheduleFirst(next);
        next.segment->Release();
    }
    feed_.Keep(true);
    // A switch on silence waits for its group to change; anything else must have music.
    ended_ = !switch_ && chain_.empty();
    if (chain_.empty() && !switch_) return SX_Fail;
    return SX_Success;
}

// --- scheduling ---

void CSxMusicCtx::ScheduleFirst(const Next& next) {
    auto bucket = std::make_unique<CSxSegmentBucket>(*next.segment, next.itemID);
    // The container's rule from nothing decides where the first segment enters.
    const CSxMusicTransAware* rules = feed_.sequence;
    const SxMusicTransitionRule* rule = rules ? rules->GetTransitionRule(0, bucket->segment->ID()) : nullptr;
    int32_t position = 0;
    if (rule) {
        if (rule->entryType == SxEntryType_EntryMarker && rule->playPreEntry)
            position = -bucket->timing.PreEntry();
        else if (SxGetDestEntryPosition(bucket->timing, rule->entryType, 0, position) != SX_Success)
            position = 0;
        if (rule->destinationFade.timeMs > 0) {
            bucket->fadeInStart = rule->destinationFade.offset;
            bucket->fadeInLength = SxMusicMsToSamples(rule->destinationFade.timeMs);
            bucket->fadeInCurve = rule->destinationFade.curve;
        }
    }
    // The first frame is heard from the event's sample offset, a later start from now; streamed
    // clips heard at once delay it by their look-ahead.
    bucket->playTime = std::max<int64_t>(now_, 0) + CSxSegmentCtx::LookAheadNeeded(*bucket->segment, position);
    bucket->playPosition = position;
    bucket->entryTime = bucket->playTime - position;
    if (bucket->fadeInLength > 0) bucket->fadeInStart += bucket->playTime;
    chain_.push_back(std::move(bucket));
}

void CSxMusicCtx::ScheduleFollower(CSxSegmentBucket& last) {
    last.hasFollower = true;
    Next next = NextOf(feed_);
    feed_.Keep(true);
    if (!next.segment) {
        // The last segment plays to its end.
        if (last.stopTime == CSxSegmentBucket::kNever)
            last.stopTime = last.entryTime + last.timing.Active() + last.timing.PostExit();
        ended_ = true;
        return;
    }
    const CSxMusicTransAware* rules = feed_.sequence;
    const SxMusicTransitionRule* rule =
        rules ? rules->GetTransitionRule(last.segment->ID(), next.segment->ID()) : nullptr;
    const SxMusicTransitionRule& used = rule ? *rule : CSxMusicTransAware::FallbackRule();
    // The playlist moves on from where the segment begins: its exit cue in the usual rule.
    const int32_t from = std::max(last.playPosition, 0);
    int64_t sync;
    if (!Schedule(last, last.entryTime + from, from, next, used, false, sync)) {
        SD_WARNING(Debug::kLogSevere, "music: no sync point in segment %u for the next one; the music ends",
                   last.segment->ID());
        last.stopTime = last.entryTime + last.timing.Active() + last.timing.PostExit();
        ended_ = true;
    }
    next.segment->Release();
}

bool CSxMusicCtx::Schedule(CSxSegmentBucket& source, int64_t base, int32_t basePosition, const Next& next,
                           const SxMusicTransitionRule& rule, bool notifySync, int64_t& sync) {
    if (!rule.hasTransSegment) return ScheduleLeg(source, base, basePosition, next, rule, notifySync, sync);
    // Two legs: the source to the transition segment by the rule's sync and source fade, with
    // the segment's fade-in; then the segment at its exit cue to the destination, with the
    // segment's fade-out and the rule's destination settings.
    const SxMusicTransSegment& between = rule.transSegment;
    auto* segment = dynamic_cast<CSxMusicSegment*>(SxFindMusicNode(between.segmentID));
    if (!segment) {
        SD_WARNING(Debug::kLogSevere, "music: transition segment %u is not loaded", between.segmentID);
        return false;
    }
    SxMusicTransitionRule toSegment = rule;
    toSegment.hasTransSegment = false;
    toSegment.destinationFade = between.fadeIn;
    toSegment.entryType = SxEntryType_EntryMarker;
    toSegment.playPreEntry = between.playPreEntry;
    SxMusicTransitionRule toDestination = rule;
    toDestination.hasTransSegment = false;
    toDestination.sourceFade = between.fadeOut;
    toDestination.syncType = SxSyncType_ExitMarker;
    toDestination.playPostExit = between.playPostExit;

    const size_t before = chain_.size();
    const SxBucketEnd saved = source.End();
    const bool first = ScheduleLeg(source, base, basePosition, Next{segment, 0}, toSegment, false, sync);
    segment->Release();
    if (!first) return false;
    CSxSegmentBucket& trans = *chain_.back();
    const int32_t from = std::max(trans.playPosition, 0);
    int64_t second;
    if (ScheduleLeg(trans, trans.entryTime + from, from, next, toDestination, notifySync, second)) return true;
    chain_.resize(before);
    source.SetEnd(saved);
    return false;
}

bool CSxMusicCtx::ScheduleLeg(CSxSegmentBucket& source, int64_t base, int32_t basePosition, const Next& next,
                              const SxMusicTransitionRule& rule, bool notifySync, int64_t& sync) {
    const SxSegmentTiming& destination = next.segment ? next.segment->Timing() : NoSegment();
    // The sync point must leave the destination's streamed clips their look-ahead (reckoned from
    // where the destination enters at its entry cue).
    const bool preEntry = rule.entryType == SxEntryType_EntryMarker && rule.playPreEntry;
    const int32_t lookAhead =
        next.segment ? CSxSegmentCtx::LookAheadNeeded(*next.segment, preEntry ? -destination.PreEntry() : 0) : 0;
    SxTransitionPlan plan;
    if (SxPlanTransition(source.timing, basePosition, rule, destination, lookAhead, plan) != SX_Success) return false;
    sync = base + plan.syncDelay;
    source.stopTime = base + plan.sourceStop;
    if (plan.sourceFadeMs > 0) {
        source.fadeOutStart = base + plan.sourceFadeStart;
        source.fadeOutLength = SxMusicMsToSamples(plan.sourceFadeMs);
        source.fadeOutCurve = plan.sourceFadeCurve;
    } else {
        source.fadeOutStart = CSxSegmentBucket::kNever;
        source.fadeOutLength = 0;
    }
    source.hasFollower = true;
    if (!next.segment) {
        // Silence follows: the source's sync point is where the change becomes current.
        source.syncTime = notifySync ? sync : CSxSegmentBucket::kNever;
        return true;
    }
    auto bucket = std::make_unique<CSxSegmentBucket>(*next.segment, next.itemID);
    // The plan starts the destination its look-ahead early; the bucket keeps when it is heard,
    // and its context begins that much before.
    bucket->playTime = base + plan.destinationPlay + lookAhead;
    bucket->playPosition = plan.destinationPosition;
    bucket->entryTime = bucket->playTime - plan.destinationPosition;
    if (rule.destinationFade.timeMs > 0) {
        bucket->fadeInStart = base + plan.syncDelay + rule.destinationFade.offset;
        bucket->fadeInLength = SxMusicMsToSamples(rule.destinationFade.timeMs);
        bucket->fadeInCurve = rule.destinationFade.curve;
    }
    if (notifySync) bucket->syncTime = sync;
    chain_.push_back(std::move(bucket));
    return true;
}

CSxSegmentBucket* CSxMusicCtx::CurrentBucket() const {
    CSxSegmentBucket* current = nullptr;
    for (const auto& bucket : chain_) {
        if (!bucket->Started(now_)) break;
        current = bucket.get();
    }
    return current;
}

int64_t CSxMusicCtx::HandOverOf(size_t i) const {
    if (i + 1 >= chain_.size()) return chain_[i]->stopTime;
    // A destination may be heard early (its pre-entry), or join the source's position at once.
    const CSxSegmentBucket& next = *chain_[i + 1];
    return next.entryTime + std::max(next.playPosition, 0);
}

// --- frames ---

void CSxMusicCtx::Execute() {
    if (pauseCount_ > 0 && !pausing_) return;
    if (!stopping_ && !chain_.empty()) {
        CSxSegmentBucket& last = *chain_.back();
        if (!last.hasFollower && last.Started(now_ + SxFrameLength)) ScheduleFollower(last);
    }
    notes_.clear();
    for (size_t i = 0; i < chain_.size(); ++i) RunBucket(*chain_[i], true);
    for (const auto& stinger : stingers_) RunBucket(*stinger, false);
    const int64_t end = now_ + SxFrameLength;
    for (size_t i = 0; i < stateActions_.size();) {
        if (stateActions_[i].time >= end) {
            ++i;
            continue;
        }
        const uint32_t record = stateActions_[i].record;
        stateActions_.erase(stateActions_.begin() + static_cast<std::ptrdiff_t>(i));
        CSxMusicRenderer::ExecutePendingStateChange(record);
    }
    chain_.erase(std::remove_if(chain_.begin(), chain_.end(),
                                [&](const std::unique_ptr<CSxSegmentBucket>& b) { return b->stopTime <= now_; }),
                 chain_.end());
    stingers_.erase(std::remove_if(stingers_.begin(), stingers_.end(),
                                   [&](const std::unique_ptr<CSxSegmentBucket>& b) { return b->stopTime <= now_; }),
                    stingers_.end());
    stingerRecords_.erase(std::remove_if(stingerRecords_.begin(), stingerRecords_.end(),
                                         [&](const StingerRecord& r) { return r.dontRepeatEnd <= now_; }),
                          stingerRecords_.end());
    if (undo_.active && !UndoValid()) undo_ = Undo{};
    if (chain_.empty() && stopping_) ended_ = true;
    std::stable_sort(notes_.begin(), notes_.end(), [](const Pending& a, const Pending& b) { return a.time < b.time; });
    if (params_.playingID) {
        for (const Pending& note : notes_)
            SxPlayingMgr().NotifyMusicSync(params_.playingID, note.bit, note.grid,
                                           static_cast<uint32_t>(note.time - now_));
    }
    now_ = end;
    // A change under way is heard: the changes of the switches below it that waited follow.
    if (!deferredGroups_.empty() && !(pendingSync_ >= now_ && pendingSync_ != CSxSegmentBucket::kNever))
        ApplyDeferredChanges();
    // The pause takes hold once its fade-out has ended.
    if (pausing_ && now_ >= pauseFade_.start + pauseFade_.length) {
        pausing_ = false;
        PauseInstances();
    }
}

void CSxMusicCtx::RunBucket(CSxSegmentBucket& bucket, bool ofChain) {
    const int64_t end = now_ + SxFrameLength;
    if (bucket.syncTime >= now_ && bucket.syncTime < end && (params_.callbackFlags & SxMusicCallback_SwitchChange))
        notes_.push_back({bucket.syncTime, SxMusicCallback_SwitchChange, bucket.timing.grid});
    // A segment that stops at its exit cue still reaches it, also on the frame's first sample.
    const int64_t exit = bucket.entryTime + bucket.timing.Active();
    if (ofChain && (params_.callbackFlags & SxMusicCallback_Exit) && bucket.ctx && exit == bucket.stopTime &&
        exit >= now_ && exit < end)
        notes_.push_back({exit, SxMusicCallback_Exit, bucket.timing.grid});
    if (bucket.stopTime <= now_) {
        bucket.ctx.reset();
        return;
    }
    uint32_t offset = 0;
    if (!bucket.ctx) {
        // The context begins early enough for the look-ahead of the streamed clips it starts.
        const int64_t heard = std::max(bucket.playTime, now_);
        const int64_t start = std::max(
            heard - CSxSegmentCtx::LookAheadNeeded(*bucket.segment, static_cast<int32_t>(heard - bucket.entryTime)),
            now_);
        if (start >= end) return;
        bucket.ctx = std::make_unique<CSxSegmentCtx>(*bucket.segment, params_.gameObj, params_.playingID,
                                                     params_.externalSources);
        bucket.ctx->SetPosition(static_cast<int32_t>(heard - bucket.entryTime), static_cast<int32_t>(heard - start));
        offset = static_cast<uint32_t>(start - now_);
    }
    // The volume reached at the end of the frame; the mix ramps to it across the frame.
    bucket.ctx->SetVolume(bucket.VolumeAt(end) * PauseFactorAt(end));
    bucket.ctx->Execute(offset);
    if (bucket.stopTime < end)
        bucket.ctx->StopAt(static_cast<uint32_t>(std::max(bucket.stopTime - now_, int64_t(offset))));

    if (!ofChain || !(params_.callbackFlags & SxMusicCallback_AllGrid)) return;
    const int64_t from = std::max(now_ + offset, bucket.playTime) - bucket.entryTime;
    const int64_t to = std::min(end, bucket.stopTime) - bucket.entryTime;
    std::vector<SxMusicNotification> out;
    if (to > from)
        SxNotifyGrid(bucket.timing, static_cast<int32_t>(from), static_cast<int32_t>(to), params_.callbackFlags, out);
    for (const SxMusicNotification& n : out)
        notes_.push_back({bucket.entryTime + from + n.offset, n.bit, bucket.timing.grid});
}

// --- state sync and segment information ---

namespace {

// The sync types of the state group on the bucket's segment and its tracks, the segment's first.
std::vector<uint32_t> StateSyncTypes(const CSxSegmentBucket& bucket, uint32_t groupID) {
    std::vector<uint32_t> types;
    uint32_t type;
    if (bucket.segment->GetStateSyncType(groupID, type)) types.push_back(type);
    for (uint32_t i = 0; i < bucket.segment->ChildCount(); ++i)
        if (bucket.segment->Child(i)->GetStateSyncType(groupID, type)) types.push_back(type);
    return types;
}

// The earliest sync point of the types in the bucket from time `from`, before `limit`.
int64_t NextStateSync(const CSxSegmentBucket& bucket, const std::vector<uint32_t>& types, int64_t from, int64_t limit) {
    const int64_t position = from - bucket.entryTime;
    if (position > INT32_MAX || position < INT32_MIN) return CSxSegmentBucket::kNever;
    int64_t best = CSxSegmentBucket::kNever;
    for (uint32_t t : types) {
        int32_t sync;
        if (SxGetNextSyncPosition(bucket.timing, static_cast<int32_t>(position), t, false, sync) == SX_Success &&
            bucket.entryTime + sync < limit)
            best = std::min<int64_t>(best, bucket.entryTime + sync);
    }
    return best;
}

}  // namespace

bool CSxMusicCtx::DelayToStateSync(uint32_t groupID, int64_t& delay) const {
    const CSxSegmentBucket* current = CurrentBucket();
    if (!current || pauseCount_ > 0) return false;
    size_t at = 0;
    while (chain_[at].get() != current) ++at;
    std::vector<uint32_t> types;
    if (current->ctx) types = StateSyncTypes(*current, groupID);
    const bool waits = !types.empty();
    if (waits && types.front() == SxSyncType_Immediate) return false;
    int64_t time = waits ? NextStateSync(*current, types, now_, HandOverOf(at)) : CSxSegmentBucket::kNever;
    if (time == CSxSegmentBucket::kNever && at + 1 < chain_.size()) {
        // No point left before the next segment takes over: that segment decides, from where it
        // is heard; when it does not wait for the group, the change comes with it.
        const CSxSegmentBucket& next = *chain_[at + 1];
        if (!waits && !next.ctx) return false;
        const std::vector<uint32_t> own = StateSyncTypes(next, groupID);
        if (own.empty() || own.front() == SxSyncType_Immediate) {
            if (!waits) return false;
            time = HandOverOf(at);
        } else {
            time = NextStateSync(next, own, std::max(now_, HandOverOf(at)), HandOverOf(at + 1));
        }
    } else if (time == CSxSegmentBucket::kNever && waits) {
        // The last segment without a point left: the change waits until it stops.
        time = current->stopTime;
    }
    if (time == CSxSegmentBucket::kNever) return false;
    delay = time - now_;
    return true;
}

void CSxMusicCtx::ScheduleStateChange(int64_t delay, uint32_t record) {
    stateActions_.push_back({now_ + delay, record});
}

bool CSxMusicCtx::GetPlayingSegmentInfo(SxSegmentInfo& info) const {
    const CSxSegmentBucket* bucket = CurrentBucket();
    // Before the first segment is heard its context may already run for its look-ahead: the
    // position is then negative and the look-ahead still to run is told.
    int64_t lookAhead = 0;
    for (size_t i = 0; !bucket && i < chain_.size(); ++i) {
        if (!chain_[i]->ctx) continue;
        bucket = chain_[i].get();
        lookAhead = bucket->playTime - now_;
    }
    if (!bucket) return false;
    const auto ms = [](int64_t samples) {
        return static_cast<int32_t>(std::llround(double(samples) * 1000.0 / SxTimingSettings::sampleRate));
    };
    info.iPositionMs = ms(now_ - bucket->entryTime);
    info.iPreEntryMs = ms(bucket->timing.PreEntry());
    info.iActiveMs = ms(bucket->timing.Active());
    info.iPostExitMs = ms(bucket->timing.PostExit());
    info.iLookAheadMs = lookAhead >= 1 ? ms(lookAhead) : 0;
    return true;
}

}  // namespace SX
