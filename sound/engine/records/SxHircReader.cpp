/*
 * Turns a bank's hierarchy chunk into indexed objects. SxReadHircChunk walks the records in order,
 * offers types this engine does not read to the one reader installed through the hook, notes the
 * ones nobody takes, and sends the rest to SxReadHircObject. That function reads the ID and
 * returns an object already in the index with a new reference, or else makes one of the record's
 * kind under g_csMain and has ReadNew fill it from the body. The first failure ends the chunk and
 * is put in words: the record's index, offset, kind and ID, then the missing object it named or
 * why it was refused.
 */
#include "sound/engine/records/SxHircReader.h"

#include <new>
#include <string>

#include "core/Logger.h"
#include "platform/Seam.h"
#include "sound/engine/actions/SxActionFactory.h"
#include "sound/engine/attenuations/CSxAttenuation.h"
#include "sound/engine/attenuations/CSxFxBase.h"
#include "sound/engine/base/SxAudioThread.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/base/SxReadCursor.h"
#include "sound/engine/buses/CSxBus.h"
#include "sound/engine/buses/CSxFeedbackBus.h"
#include "sound/engine/containers/CSxLayerCntr.h"
#include "sound/engine/containers/CSxRanSeqCntr.h"
#include "sound/engine/containers/CSxSwitchCntr.h"
#include "sound/engine/dialogue/CSxDialogueEvent.h"
#include "sound/engine/events/CSxEvent.h"
#include "sound/engine/hierarchy/CSxFeedbackNode.h"
#include "sound/engine/hierarchy/CSxParentNode.h"
#include "sound/engine/hierarchy/CSxSound.h"
#include "sound/engine/hierarchy/CSxState.h"
#include "sound/engine/index/CSxObjectIndex.h"

namespace SX {

namespace {

// Holds at most the one reader installed by SxSetHircObjectHook, which is asked about types this
// engine does not read.
platform::Seam<ISxHircObjectReader> g_hircObjectHook{"SX::ISxHircObjectReader"};

// True for the fifteen types this file makes objects for. Any other type, including 10 to 13,
// belongs to the hook or is skipped.
bool ReadHere(uint8_t type) {
    return type == SxHirc_State || type == SxHirc_Sound || type == SxHirc_Action || type == SxHirc_Event ||
           type == SxHirc_ActorMixer || type == SxHirc_RanSeq || type == SxHirc_Bus || type == SxHirc_Switch ||
           type == SxHirc_Attenuation || type == SxHirc_Layer || type == SxHirc_Dialogue || type == SxHirc_FxShareSet ||
           type == SxHirc_FxCustom || type == SxHirc_FeedbackNode || type == SxHirc_FeedbackBus;
}

template <typename Object>
SXRESULT ReadNew(Object* object, const uint8_t* body, uint32_t size, CSxIndexable** out) {
    if (!object) return SX_Fail;
    SXRESULT result;
    // A record whose reading runs out of memory is refused like any other that fails.
    try {
        // SetInitialValues is given the whole body, ID included.
        result = object->SetInitialValues(body, size);
    } catch (const std::bad_alloc&) {
        result = SX_InsufficientMemory;
    }
    if (result != SX_Success) {
        object->Release();
        return result;
    }
    *out = object;
    return SX_Success;
}

// Which index table to search for an existing object with the ID. Sounds, containers, buses,
// actor-mixers and feedback objects all share the node table.
SxIndexTable TableOf(uint8_t type) {
    switch (type) {
        case SxHirc_State:
            return SxIndex_State;
        case SxHirc_Action:
            return SxIndex_Action;
        case SxHirc_Event:
            return SxIndex_Event;
        case SxHirc_Attenuation:
            return SxIndex_Attenuation;
        case SxHirc_Dialogue:
            return SxIndex_DialogueEvent;
        case SxHirc_FxShareSet:
            return SxIndex_FxShareSet;
        case SxHirc_FxCustom:
            return SxIndex_FxCustom;
        default:
            return SxIndex_Node;
    }
}

// What a record of a type makes, in words.
const char* KindWords(uint8_t type) {
    switch (type) {
        case SxHirc_State:
            return "a state";
        case SxHirc_Sound:
            return "a sound";
        case SxHirc_Action:
            return "an action";
        case SxHirc_Event:
            return "an event";
        case SxHirc_RanSeq:
            return "a random or sequence container";
        case SxHirc_Switch:
            return "a switch container";
        case SxHirc_ActorMixer:
            return "an actor-mixer";
        case SxHirc_Bus:
            return "a bus";
        case SxHirc_Layer:
            return "a layer container";
        case 10:
            return "a music segment";
        case 11:
            return "a music track";
        case 12:
            return "a music switch container";
        case 13:
            return "a music random or sequence container";
        case SxHirc_Attenuation:
            return "an attenuation";
        case SxHirc_Dialogue:
            return "a dialogue event";
        case SxHirc_FeedbackBus:
            return "a feedback bus";
        case SxHirc_FeedbackNode:
            return "a feedback node";
        case SxHirc_FxShareSet:
            return "a shared effect";
        case SxHirc_FxCustom:
            return "a custom effect";
        default:
            return "an object of an unknown kind";
    }
}

// Why a record's body was refused, in words.
std::string RefusalWords(SXRESULT result, uint32_t bodySize) {
    // Codes with no words of their own are given by number.
    switch (result) {
        case SX_InsufficientMemory:
            return "there is not enough memory to make it";
        case SX_Fail:
        case SX_InvalidFile:
            return "its " + std::to_string(bodySize) +
                   " bytes do not read as one: a field runs past them or holds a value it cannot take";
        case SX_CannotBeOwnParent:
            return "it names itself as its parent";
        case SX_WrongChildKind:
            return "its parent cannot hold an object of its kind";
        case SX_ChildAlreadyHasParent:
            return "it has a parent already";
        case SX_ChildAlreadyPresent:
            return "its parent holds it already";
        case SX_MaxChildrenReached:
            return "its parent holds as many objects as it can";
        default:
            return "failure " + std::to_string(static_cast<int>(result));
    }
}

}  // namespace

void SxSetHircObjectHook(ISxHircObjectReader* reader) { g_hircObjectHook.Install(reader); }
void SxRemoveHircObjectHook(ISxHircObjectReader* reader) { g_hircObjectHook.Remove(reader); }

SXRESULT SxReadHircObject(uint8_t type, const uint8_t* body, uint32_t size, CSxIndexable** out) {
    *out = nullptr;
    SxReadCursor cursor(body, size);
    uint32_t id;
    // A body too short to hold its 4-byte ID fails.
    if (!cursor.U32(id)) return SX_Fail;
    if (!ReadHere(type)) {
        // A type with no maker here is logged and reported as success, with out left null.
        SD_WARNING(Debug::kLogSevere, "hierarchy record %u of type %u is not read by this engine; skipped", id, type);
        return SX_Success;
    }
    // An object already indexed is handed back with a new reference, and this body is not read
    // again.
    if (CSxIndexable* existing = SxObjectIndex().GetPtrAndAddRef(TableOf(type), id)) {
        *out = existing;
        return SX_Success;
    }
    // Only making and reading a new object takes the global audio lock. The index lookup above
    // runs without it.
    platform::Lock lock(g_csMain);
    switch (type) {
        case SxHirc_State:
            return ReadNew(CSxState::Create(id), body, size, out);
        case SxHirc_Sound:
            return ReadNew(CSxSound::Create(id), body, size, out);
        case SxHirc_FeedbackNode:
            return ReadNew(CSxFeedbackNode::Create(id), body, size, out);
        case SxHirc_ActorMixer:
            return ReadNew(CSxActorMixer::Create(id), body, size, out);
        case SxHirc_Attenuation:
            return ReadNew(CSxAttenuation::Create(id), body, size, out);
        case SxHirc_Dialogue:
            return ReadNew(CSxDialogueEvent::Create(id), body, size, out);
        case SxHirc_FxShareSet:
            return ReadNew(CSxFxShareSet::Create(id), body, size, out);
        case SxHirc_FxCustom:
            return ReadNew(CSxFxCustom::Create(id), body, size, out);
        case SxHirc_Layer:
            return ReadNew(CSxLayerCntr::Create(id), body, size, out);
        case SxHirc_Switch:
            return ReadNew(CSxSwitchCntr::Create(id), body, size, out);
        case SxHirc_Bus:
            return ReadNew(CSxBus::Create(id), body, size, out);
        case SxHirc_FeedbackBus:
            return ReadNew(CSxFeedbackBus::Create(id), body, size, out);
        case SxHirc_RanSeq:
            // Made as a sequence; the block sets the real mode.
            return ReadNew(CSxRanSeqCntr::Create(id, CSxRanSeqCntr::Mode_Sequence), body, size, out);
        case SxHirc_Action: {
            uint16_t actionType;
            // The action type is the u16 after the ID. It picks the subclass, and ReadNew then
            // reads the body from its start.
            if (!cursor.U16(actionType)) return SX_Fail;
            CSxAction* action = SxCreateAction(actionType, id);
            // An action type that SxCreateAction makes nothing for fails the record.
            if (!action) {
                SD_WARNING(Debug::kLogSevere, "action %u has the type 0x%04X, which makes no action", id, actionType);
                return SX_Fail;
            }
            return ReadNew(action, body, size, out);
        }
        default: {
            CSxEvent* event = CSxEvent::Create(id);
            const SXRESULT result = ReadNew(event, body, size, out);
            // Of the objects made here, only an event is also added to the index by this function.
            if (result == SX_Success) SxObjectIndex().AddToIndex(event);
            return result;
        }
    }
}

SXRESULT SxReadHircChunk(const uint8_t* data, uint32_t size, std::vector<CSxIndexable*>& loaded, SxBankID bank,
                         SXRESULT cut, std::string* refusal, SxHircChunkNotes* notes) {
    // The text goes to the caller when it asked for it, otherwise to the log.
    auto refuse = [refusal](const std::string& why) {
        if (refusal)
            *refusal = why;
        else
            SD_WARNING(Debug::kLogSevere, "%s", why.c_str());
    };
    SxReadCursor cursor(data, size);
    uint32_t count;
    // Each record takes at least 5 bytes (type and size), so the count is checked against that
    // before anything is reserved. For example, a count of 3 needs 15 bytes after the count.
    if (!cursor.U32(count) || !cursor.HasRoomFor(count, 5)) {
        refuse("its hierarchy of " + std::to_string(size) + " bytes has no room for the " +
               (size < 4 ? std::string("count of its objects") : std::to_string(count) + " objects it counts"));
        return cut;
    }
    // Appends after whatever the caller already holds in loaded.
    loaded.reserve(loaded.size() + count);
    for (uint32_t i = 0; i < count; ++i) {
        // The record's offset from the start of the chunk. The first record sits at 4, just after
        // the count.
        const uint32_t offset = size - cursor.Left();
        uint8_t type;
        uint32_t bodySize;
        // The size must fit in what is left, so a body never reaches past the chunk.
        if (!cursor.U8(type) || !cursor.U32(bodySize) || bodySize > cursor.Left()) {
            refuse("hierarchy record " + std::to_string(i) + " at offset " + std::to_string(offset) +
                   " is cut short: it runs past the end of the hierarchy");
            return cut;
        }
        CSxIndexable* object = nullptr;
        SXRESULT result = SX_Refused;
        uint32_t id = 0;
        // The ID is read from a separate cursor, so the main cursor still points at the body. id
        // stays 0 when the body is shorter than 4 bytes.
        const bool hasID = SxReadCursor(cursor.Data(), bodySize).U32(id);
        ISxHircObjectReader* const hook = g_hircObjectHook.Installed();
        // The missing reference taken here is dropped, so only one taken after this record fails
        // is reported.
        SxTakeMissingReference();
        // The hook is asked only about types this engine does not read.
        if (!ReadHere(type) && hook) result = hook->ReadHircObject(type, cursor.Data(), bodySize, bank, &object);
        // With notes given, an untaken unknown record with an ID is listed and counts as success.
        // Without notes, it falls through to SxReadHircObject, which logs it and skips it.
        if (result == SX_Refused && !ReadHere(type) && hasID && notes) {
            notes->skipped.push_back({i, offset, type, id});
            result = SX_Success;
        }
        // Anything still refused is read here. For an unknown type this means the log-and-skip
        // path, or a failure when the body lacks an ID.
        if (result == SX_Refused) result = SxReadHircObject(type, cursor.Data(), bodySize, &object);
        if (result != SX_Success) {
            const SxMissingReference missing = SxTakeMissingReference();
            if (notes) notes->missing = missing;
            // A record that named an object not loaded says which, where its bytes read well.
            const std::string why = missing.id ? "it names ID " + std::to_string(missing.id) + " as its " +
                                                     missing.role + ", and no such bus is loaded"
                                               : RefusalWords(result, bodySize);
            refuse("hierarchy record " + std::to_string(i) + " at offset " + std::to_string(offset) + ", " +
                   KindWords(type) + " (ID " + std::to_string(id) + "), is refused: " + why);
            // The chunk stops here. Objects already in loaded stay there for the caller to
            // release.
            return result;
        }
        if (object) loaded.push_back(object);
        // The cursor moves past the body only after the record succeeds, because the body was read
        // from cursor.Data() in place.
        cursor.Skip(bodySize);
    }
    return SX_Success;
}

}  // namespace SX
