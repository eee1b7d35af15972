#pragma once
// The node of the sound hierarchy: a reference-counted, indexed object with a parent, packed
// properties and their random ranges, subscriptions to state groups and game parameters, and
// an activity record that counts what plays below it. Property values combine along the
// parents when a playback instance asks for its parameters. The node holds one part for each
// of its other jobs: the state groups it follows (CSxNodeStateGroups), the values set on it at
// run time (CSxNodeObjectValues), its effect slots (CSxNodeEffects), the count its instance
// limit weighs (CSxNodeLimiter) and its positioning (SxPositioning); the reading of its bank
// record is in CSxParameterNodeBlock.cpp.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Assert.h"
#include "platform/TestProbe.h"
#include "sound/engine/base/SxReadCursor.h"
#include "sound/engine/hierarchy/CSxNodeEffects.h"
#include "sound/engine/hierarchy/CSxNodeLimiter.h"
#include "sound/engine/hierarchy/CSxNodeObjectValues.h"
#include "sound/engine/hierarchy/CSxNodeStateGroups.h"
#include "sound/engine/hierarchy/SxPBIParams.h"
#include "sound/engine/hierarchy/SxPositioning.h"
#include "sound/engine/hierarchy/SxPropBundle.h"
#include "sound/engine/index/CSxIndexable.h"
#include "sound/engine/registry/ISxObjectValueHolder.h"
#include "sound/engine/rtpc/ISxRTPCSubscriber.h"

namespace SX {

class CSxNodeInstance;
class CSxPBI;
class CSxSource;
struct SxPriorityParams;

enum SxNodeCategory : uint32_t {
    SxNodeCategory_Bus = 0,
    SxNodeCategory_ActorMixer = 1,
    SxNodeCategory_RanSeq = 2,
    SxNodeCategory_Sound = 3,
    SxNodeCategory_Switch = 4,
    SxNodeCategory_Layer = 5,
    SxNodeCategory_FeedbackBus = 10,
    SxNodeCategory_FeedbackNode = 11,
};

// Game-parameter numbers that drive node values.
enum SxRTPCParam : uint32_t {
    SxRTPC_Volume = 0,
    SxRTPC_LFE = 1,
    SxRTPC_Pitch = 2,
    SxRTPC_LPF = 3,
    SxRTPC_Priority = 8,
    SxRTPC_MaxInstances = 9,
    SxRTPC_PositioningValue3 = 11,
    SxRTPC_ConeOutsideVolume = 13,   // the cone's values of a playing instance, otherwise its
    SxRTPC_ConeOutsideLowPass = 14,  // attenuation's
    SxRTPC_PositioningValue1 = 20,
    SxRTPC_PositioningValue2 = 21,
    SxRTPC_BypassFX0 = 24,           // to 27 the four effect slots, 28 all effects
    SxRTPC_PositioningType = 32,     // truncated: the 3D positioning type
    SxRTPC_FollowObject = 34,        // not 0: the follow flag (Sx3DFlag_FollowObject) set
    SxRTPC_PathLooping = 35,         // not 0: the path looping flag (Sx3DFlag_PathLooping) set
    SxRTPC_PathTransitionTime = 36,  // ms, the last vertex of every path item takes it
    SxRTPC_PathMode = 37,
};

// The buses an activity count reaches besides the node and the nodes above it.
enum SxActivityBuses : uint32_t {
    SxActivity_Bus = 1,          // the output bus
    SxActivity_FeedbackBus = 2,  // the motion bus the node's data names
    SxActivity_AllBuses = 3,
};

// The four sums a playback instance takes from the tree.
struct SxAudioSums {
    float volume = 0.0f;
    float lfe = 0.0f;
    float pitch = 0.0f;
    float lpf = 0.0f;
};

enum SxAudioParamMask : uint32_t {
    SxParamMask_Volume = 1,
    SxParamMask_Pitch = 2,
    SxParamMask_LPF = 4,
    SxParamMask_LFE = 8,
    SxParamMask_All = 15,
};

// What a play hands up the tree while it is counted: the limiting node applies the instance
// limit once.
struct SxPlayCountRecord {
    float priority = 0.0f;
    CSxRegisteredObj* gameObj = nullptr;
    uint16_t kickCount = 0;
    bool limitApplied = false;
    // The same for the buses it plays through.
    uint16_t busKickCount = 0;
    bool busLimitApplied = false;
};

class CSxPBIAware : public CSxIndexable {
public:
    using CSxIndexable::CSxIndexable;
    // One new instance of the play request; null when memory runs out.
    virtual CSxPBI* CreatePBI(class CSxSoundBase* node, CSxSource* source, const SxPBIParams& params,
                              const SxPriorityParams& priority);
};

class CSxParameterNodeBase : public CSxPBIAware,
                             public ISxRTPCChangeSubscriber,
                             public ISxStateNode,
                             public ISxObjectValueHolder {
public:
    // Flags A.
    static constexpr uint8_t kKillNewest = 1 << 0;
    static constexpr uint8_t kUseVirtualBehavior = 1 << 1;
    static constexpr uint8_t kOverrideVirtual = 1 << 2;
    static constexpr uint8_t kOverrideLimit = 1 << 3;
    static constexpr uint8_t kGlobalLimit = 1 << 4;
    static constexpr uint8_t kDistanceOffset = 1 << 5;
    static constexpr uint8_t kOverridePriority = 1 << 6;
    static constexpr uint8_t kUseStates = 1 << 7;
    // Flags B.
    static constexpr uint8_t kOverridePositioning = 1 << 1;
    static constexpr uint8_t kPositioning2D = 1 << 2;
    static constexpr uint8_t kOverrideEffects = 1 << 3;

    explicit CSxParameterNodeBase(SxUniqueID id);
    ~CSxParameterNodeBase() override;

    virtual SxNodeCategory NodeCategory() const = 0;
    virtual SXRESULT Play(SxPBIParams& params) = 0;
    virtual SXRESULT ExecuteAction(const SxActionParams& params) = 0;
    // Parents accept children; a plain node answers 0.
    virtual SXRESULT AddChild(SxUniqueID childID);
    virtual void RemoveChild(CSxParameterNodeBase* child);
    // The action runs on every playback instance of this node and of the nodes below it.
    virtual void ForEachInstanceBelow(void (CSxNodeInstance::*)()) {}
    // What the node adds to an instance played under its child with that ID, beyond the values
    // every node adds (a layer container's layers); nothing here.
    virtual void AddChildParameters(SxUniqueID, SxAudioSums&, uint32_t, CSxRegisteredObj*, float&) const {}
    // The node's values changed: the instances below recompute their parameters.
    virtual void RecalcNotification();
    // The node's priority changed: the instances below take it at once, since the limits weigh
    // the instances playing when the next play arrives, maybe before they refresh.
    void PriorityNotification();
    // Loads the media the node plays ahead of play, counted: every success is undone by one
    // UnPrepareData. A node without media of its own has nothing to load.
    virtual SXRESULT PrepareData() { return SX_Success; }
    virtual void UnPrepareData() {}
    // The node of an ID prepared, keeping it loaded until it is unprepared (2 when it is not
    // loaded); unpreparing an ID that is not loaded does nothing. Under the global audio lock.
    static SXRESULT PrepareNodeData(SxUniqueID id);
    static void UnPrepareNodeData(SxUniqueID id);

    // Pauses (true) or resumes the node's running state transitions.
    void PauseTransitions(bool pause);
    // Whether the values of the node's state groups count; its instances recompute theirs.
    void SetUseState(bool use);

    // Reads the common node block; a partial read stops after the effects block.
    SXRESULT SetNodeBaseParams(SxReadCursor& cursor, bool partial);

    CSxParameterNodeBase* Parent() const { return m_parent; }
    // A node joins one parent at a time: joining a second, the first would keep it as a child
    // whose parameters, limits and routing it no longer follows.
    void SetParent(CSxParameterNodeBase* parent) {
        QV_ASSERT(!parent || !m_parent, "a node joins a second parent without leaving its first");
        QV_ASSERT(!parent || !parent->IsSelfOrAncestor(this), "a node joins a parent below itself");
        m_parent = parent;
    }
    // True when this node is the given one or one of its ancestors is.
    bool IsSelfOrAncestor(const CSxParameterNodeBase* node) const;

    // The sums of the node and its ancestors for a game object; with drawRandom the random
    // ranges add one draw each into offsets. Mute ratios multiply volumeFactor.
    void GetAudioParameters(SxAudioSums& sums, uint32_t mask, CSxRegisteredObj* gameObj, bool drawRandom,
                            SxAudioSums& offsets, float& volumeFactor);
    // The same for this node alone.
    void GetOwnAudioParameters(SxAudioSums& sums, uint32_t mask, CSxRegisteredObj* gameObj, bool drawRandom,
                               SxAudioSums& offsets, float& volumeFactor) const;

    // The values held for a game object (null: for all), made on first use; null when the game
    // object cannot record that the node holds values for it.
    CSxSIS* GetSIS(CSxRegisteredObj* gameObj);
    // Moves a property's offset on a game object's values (null: all objects): an offset
    // meaning adds to the current offset, an independent one sets the property to the value,
    // the default meaning takes the offset back to 0. With a time the offset ramps.
    void SetSxPropOnObject(uint32_t prop, CSxRegisteredObj* gameObj, SxValueMeaning meaning, float value,
                           SxCurveInterpolation curve, uint32_t timeMs);
    // Every game object's offset back to 0 at once, then the all-objects offset with the ramp.
    void ResetSxProp(uint32_t prop, SxCurveInterpolation curve, uint32_t timeMs);
    void Mute(CSxRegisteredObj* gameObj, SxCurveInterpolation curve, uint32_t timeMs);
    // The effect bypass bits under the mask for a game object, or for all (null: every set of
    // values takes them); the instances recompute. Reset takes the bits of the bank data.
    void SetBypass(uint8_t bits, uint8_t mask, CSxRegisteredObj* gameObj);
    void ResetBypass(uint8_t mask, CSxRegisteredObj* gameObj) { SetBypass(m_effects.BankBypassBits(), mask, gameObj); }
    // Slot 0-3 (4: all effects) bypassed for the game object: by its game parameter when one drives
    // it, else by the object's values, else by those for all objects, else by the bank data. A node
    // that does not override effects answers with its parent's.
    bool IsFXBypassed(uint32_t slot, CSxRegisteredObj* gameObj) const;
    // Slot 0-3 takes another effect (0: none); the voices playing below make it again.
    void SetEffect(uint32_t slot, SxUniqueID effectID, bool shareSet);
    // The all-objects set, then every game object's.
    void UnmuteAll(SxCurveInterpolation curve, uint32_t timeMs);
    // Only a set of values that exists is unmuted.
    void Unmute(CSxRegisteredObj* gameObj, SxCurveInterpolation curve, uint32_t timeMs);
    void UnregisterGameObject(CSxRegisteredObj* gameObj) override;
    // The nearest node with the priority override (or the top) decides.
    void GetPriority(CSxRegisteredObj* gameObj, float& priority, float& distanceOffset);
    // The node where the positioning walk stops: the nearest one that overrides it, or the top.
    CSxParameterNodeBase* PositioningNode();
    const SxPositioning* Positioning() const { return m_positioning.get(); }

    // Counts of what plays below the node, up to the top. The limiting node (the nearest that
    // overrides the playback limit, or the top) applies its instance limit, globally or per
    // game object: 1 passes, 2 refuses, 80 asks for the new instance to be virtual.
    SXRESULT IncrementPlayCount(SxPlayCountRecord& record);
    void DecrementPlayCount(SxPlayCountRecord& record);
    // The node that limits instances of this one.
    CSxParameterNodeBase* LimitingNode();
    // Its most instances (0: no limit), from game parameter 9 when a curve drives it.
    uint16_t InstanceLimit(CSxRegisteredObj* gameObj) const;
    // The instances counted against its limit: for the game object, or all of them for a
    // global limit.
    uint32_t InstancesPlaying(CSxRegisteredObj* gameObj) const;
    bool IsPlaying() const { return m_playCount != 0; }
    // What keeps the node and those above it active while nothing plays below it (a switch
    // container following its group between plays), and with them, as the flags ask, the
    // node's output bus and the motion bus its data names, each with the buses above it. A
    // bus counts the buses above it only.
    void IncrementActivityCount(uint32_t buses = SxActivity_AllBuses);
    void DecrementActivityCount(uint32_t buses = SxActivity_AllBuses);
    uint32_t ActivityCount() const { return m_activityCount; }

    const SxPropBundle& Props() const { return m_props; }
    const SxRangeBundle& Ranges() const { return m_ranges; }
    uint8_t FlagsA() const { return m_flagsA; }
    uint8_t FlagsB() const { return m_flagsB; }
    uint16_t MaxInstances() const { return m_maxInstances; }
    uint8_t VirtualQueueBehavior() const { return m_virtualQueueBehavior; }
    uint8_t BelowThresholdBehavior() const { return m_belowThresholdBehavior; }
    bool IsRTPCSubscribed(uint32_t param) const { return param < 64 && (m_rtpcBits >> param) & 1; }
    uint8_t EffectBypassBits() const { return m_effects.BankBypassBits(); }
    SxUniqueID EffectID(uint32_t slot) const { return m_effects.ID(slot); }
    bool EffectIsShareSet(uint32_t slot) const { return m_effects.IsShareSet(slot); }
    SxUniqueID OverrideBusID() const { return m_busID; }
    // The motion bus the node's bank data names (0: none).
    SxUniqueID FeedbackBusID() const { return m_feedbackBusID; }

    // Value of a game-parameter-driven node value for the object (0 when not subscribed).
    float RTPCValue(uint32_t param, CSxRegisteredObj* gameObj) const;

    // ISxRTPCChangeSubscriber: the instances below, or those the property reaches at once,
    // read the new value where they compute.
    bool IsActiveForRTPC() const override { return m_playCount != 0 || m_activityCount != 0; }
    void RTPCChanged(uint32_t propertyID, CSxRegisteredObj* gameObj) override;
    // ISxStateNode
    bool GetStateValues(uint32_t groupID, uint32_t stateID, float values[4]) override;
    // The sync type of the node's use of a state group; false when the node does not use it.
    bool GetStateSyncType(uint32_t groupID, uint32_t& syncType) const;
    void OnStateTransitionStarted() override {}
    void RefreshStateParameters() override { RecalcNotification(); }

protected:
    void Destroy() override;
    // Tells the voices below that a slot's effect (or only its bypass) changed; 4: all slots.
    virtual void NotifyEffectChanged(uint32_t slot, bool effect) const;
    // The values set for every game object at once; null when none were set.
    const CSxSIS* AllObjectsSIS() const { return m_objectValues.AllObjects(); }
    // A slot's effect as the bank data gives it: nothing plays the node yet.
    void SetEffectSlot(uint32_t slot, SxUniqueID effectID, bool shareSet) { m_effects.Set(slot, effectID, shareSet); }
    // The bypass bits of the bank data, which a reset returns to.
    void SetBankBypassBits(uint8_t bits) { m_effects.SetBankBypassBits(bits); }
    SXRESULT ReadEffects(SxReadCursor& cursor, bool partial);
    SXRESULT ReadPositioning(SxReadCursor& cursor);
    SXRESULT ReadAdvancedSettings(SxReadCursor& cursor);
    SXRESULT ReadStateGroups(SxReadCursor& cursor);
    SXRESULT ReadRTPCCurves(SxReadCursor& cursor);
    // The last field of a node record in a bank whose header says it carries feedback data.
    SXRESULT ReadFeedbackBus(SxReadCursor& cursor);

private:
    friend struct platform::TestProbe<CSxParameterNodeBase>;

    void CountActivityOnBuses(uint32_t buses, bool increment);
    SXRESULT ApplyInstanceLimit(SxPlayCountRecord& record);
    CSxSIS* FindSIS(CSxRegisteredObj* gameObj) const { return m_objectValues.Find(gameObj); }

    CSxParameterNodeBase* m_parent = nullptr;
    SxUniqueID m_busID = 0;
    SxUniqueID m_feedbackBusID = 0;
    SxPropBundle m_props;
    SxRangeBundle m_ranges;
    std::unique_ptr<SxPositioning> m_positioning;
    CSxNodeObjectValues m_objectValues;
    CSxNodeEffects m_effects;
    // Bit N: a curve binds node parameter N. The positioning parameters lie above 31, so that a
    // curve on the pitch (2) must not stand for one on the follow flag (34).
    uint64_t m_rtpcBits = 0;
    uint32_t m_playCount = 0;
    uint32_t m_activityCount = 0;
    CSxNodeLimiter m_limiter;
    uint16_t m_maxInstances = 0;
    uint8_t m_flagsA = kUseStates | kGlobalLimit;
    uint8_t m_flagsB = 0;
    uint8_t m_virtualQueueBehavior = 0;
    uint8_t m_belowThresholdBehavior = 0;
    // Last: its chunks leave the state manager first as the node goes.
    CSxNodeStateGroups m_states;
};

}  // namespace SX
