/*
 * Queues lower-engine commands in a singly linked FIFO. Its entries come from a free list over a
 * block of 64 made in Init, and from the default pool beyond that. Each instance's own stop entry
 * is linked in without allocation and is never freed. ExecuteCommands drains the main queue at the
 * start of a frame, and ExecuteQuietStops drains a separate queue of quiet stops at the end. Both
 * pass each command to the installed voice layer, or destroy the instance when there is no layer
 * or no voice. An entry's queued flag records whether it is linked, so the single stop entry of an
 * instance never enters either queue twice.
 */
#include "sound/engine/upper/CSxLEngineCmds.h"

#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/transitions/SxTimingSettings.h"
#include "sound/engine/upper/CSxPBI.h"

namespace SX {

platform::Seam<ISxVoiceLayer> CSxLEngineCmds::s_voiceLayer{"SX::ISxVoiceLayer"};
SxLowerCmdEntry* CSxLEngineCmds::s_head = nullptr;
SxLowerCmdEntry* CSxLEngineCmds::s_tail = nullptr;
SxLowerCmdEntry* CSxLEngineCmds::s_free = nullptr;
SxLowerCmdEntry* CSxLEngineCmds::s_block = nullptr;
uint32_t CSxLEngineCmds::s_count = 0;
SxLowerCmdEntry* CSxLEngineCmds::s_quietHead = nullptr;
SxLowerCmdEntry* CSxLEngineCmds::s_quietTail = nullptr;

namespace {
// The address range tells the preallocated entries, which go back to the free list, from heap
// ones, which are freed.
bool InBlock(const SxLowerCmdEntry* entry, const SxLowerCmdEntry* block) {
    return block && entry >= block && entry < block + CSxLEngineCmds::kPreallocated;
}
}  // namespace

SXRESULT CSxLEngineCmds::Init() {
    // Term first, so a second Init neither leaks the previous block nor keeps its queue.
    Term();
    s_block = static_cast<Entry*>(MemoryMgr::Malloc(g_DefaultPoolId, sizeof(Entry) * kPreallocated));
    if (!s_block) return SX_InsufficientMemory;
    for (uint32_t i = 0; i < kPreallocated; ++i) {
        new (&s_block[i]) Entry();
        // The block is chained into the free list in address order, and the last entry ends the
        // list.
        s_block[i].next = i + 1 < kPreallocated ? &s_block[i + 1] : nullptr;
    }
    s_free = s_block;
    return SX_Success;
}

void CSxLEngineCmds::Term() {
    while (s_head) {
        Entry* entry = s_head;
        s_head = entry->next;
        Recycle(entry);
    }
    s_tail = nullptr;
    s_count = 0;
    // Quiet entries belong to their instances and are not freed; only their queued flags are
    // cleared, so a later stop can queue them again.
    for (Entry* entry = s_quietHead; entry; entry = entry->next) entry->queued = false;
    s_quietHead = s_quietTail = nullptr;
    s_free = nullptr;
    // Block entries recycled above only went onto s_free, which was just dropped, so freeing the
    // block releases them all.
    if (s_block) MemoryMgr::Free(g_DefaultPoolId, s_block);
    s_block = nullptr;
}

void CSxLEngineCmds::Append(Entry* entry) {
    entry->next = nullptr;
    entry->queued = true;
    if (s_tail)
        s_tail->next = entry;
    else
        s_head = entry;
    s_tail = entry;
    ++s_count;
}

void CSxLEngineCmds::Recycle(Entry* entry) {
    entry->queued = false;
    // A reserved entry lives inside its instance, so recycling it only clears its queued flag.
    if (entry->reserved) return;
    if (InBlock(entry, s_block)) {
        entry->next = s_free;
        s_free = entry;
    } else {
        MemoryMgr::Free(g_DefaultPoolId, entry);
    }
}

SXRESULT CSxLEngineCmds::Enqueue(SxLowerCommand command, CSxPBI& instance) {
    // Stops never allocate; they are routed to the instance's own entry.
    if (command == SxLowerCmd_Stop) {
        EnqueueStop(instance);
        return SX_Success;
    }
    Entry* entry = s_free;
    if (entry)
        s_free = entry->next;
    else if (void* memory = MemoryMgr::Malloc(g_DefaultPoolId, sizeof(Entry)))
        entry = new (memory) Entry();
    // Reached only when the block is exhausted and the pool allocation also failed.
    if (!entry) return SX_Fail;
    entry->instance = &instance;
    entry->command = command;
    entry->batch = g_uSxAudioFrameCounter;
    entry->reserved = false;
    Append(entry);
    // m_queuedPlay counts the plays of the instance still in the queue. EnqueueStop reads it to
    // tell whether a voice may still be coming.
    if (command == SxLowerCmd_Play || command == SxLowerCmd_PlayPaused) {
        ++instance.m_queuedPlay;
        instance.m_playBatch = entry->batch;
    }
    return SX_Success;
}

void CSxLEngineCmds::EnqueueStop(CSxPBI& instance) {
    // Example: a Play queued this frame followed by a Stop before ExecuteCommands finds a play
    // count of 1 and no voice. Both commands are withdrawn and the instance is destroyed with 1.
    if (instance.m_queuedPlay && !instance.m_voice) {
        // The voice never started: nothing reaches the lower engine and the instance ends.
        DequeuePBI(instance);
        instance.Destroy(1);
        return;
    }
    Entry& entry = instance.m_stopEntry;
    // A stop already queued, in either queue since both use this entry, makes a second stop a
    // no-op.
    if (entry.queued) return;
    entry.instance = &instance;
    entry.command = SxLowerCmd_Stop;
    entry.batch = g_uSxAudioFrameCounter;
    entry.reserved = true;
    Append(&entry);
}

void CSxLEngineCmds::EnqueueQuietStop(CSxPBI& instance) {
    Entry& entry = instance.m_stopEntry;
    if (entry.queued) return;
    entry.next = nullptr;
    entry.instance = &instance;
    entry.command = SxLowerCmd_Stop;
    entry.batch = g_uSxAudioFrameCounter;
    entry.reserved = true;
    entry.queued = true;
    (s_quietTail ? s_quietTail->next : s_quietHead) = &entry;
    s_quietTail = &entry;
}

void CSxLEngineCmds::DequeuePBI(CSxPBI& instance) {
    Entry& quiet = instance.m_stopEntry;
    // The quiet queue is searched only when the flag says the entry is linked.
    if (quiet.queued) {
        Entry* previous = nullptr;
        for (Entry* entry = s_quietHead; entry; previous = entry, entry = entry->next) {
            if (entry != &quiet) continue;
            (previous ? previous->next : s_quietHead) = entry->next;
            if (s_quietTail == entry) s_quietTail = previous;
            entry->queued = false;
            break;
        }
    }
    Entry* previous = nullptr;
    // Every entry of the instance is removed, not only the first one, and s_tail follows when the
    // last entry goes.
    for (Entry* entry = s_head; entry;) {
        Entry* next = entry->next;
        if (entry->instance == &instance) {
            (previous ? previous->next : s_head) = next;
            if (s_tail == entry) s_tail = previous;
            --s_count;
            Recycle(entry);
        } else {
            previous = entry;
        }
        entry = next;
    }
    // No play remains queued, so the count is reset rather than decremented.
    instance.m_queuedPlay = 0;
}

void CSxLEngineCmds::ExecuteCommands() {
    ISxVoiceLayer* voices = s_voiceLayer.Installed();
    while (s_head) {
        Entry* entry = s_head;
        s_head = entry->next;
        if (!s_head) s_tail = nullptr;
        --s_count;
        CSxPBI& instance = *entry->instance;
        const auto command = static_cast<SxLowerCommand>(entry->command);
        // The instance and command are read before Recycle, because the recycled entry may be
        // reused by an Enqueue that the command itself triggers.
        Recycle(entry);
        switch (command) {
            case SxLowerCmd_Play:
            case SxLowerCmd_PlayPaused:
                if (instance.m_queuedPlay) --instance.m_queuedPlay;
                // No voice layer, or nothing it can play: the instance ends without sounding.
                if (!voices || !voices->StartVoice(instance, command == SxLowerCmd_PlayPaused)) instance.Destroy(0);
                break;
            default:
                // Without a voice, a stop still ends the instance; pause, resume, end of loop and
                // seek are dropped.
                if (instance.m_voice && voices)
                    voices->Command(instance, command);
                else if (command == SxLowerCmd_Stop)
                    instance.Destroy(0);
                break;
        }
    }
}

void CSxLEngineCmds::ExecuteQuietStops() {
    ISxVoiceLayer* voices = s_voiceLayer.Installed();
    while (Entry* entry = s_quietHead) {
        s_quietHead = entry->next;
        if (!s_quietHead) s_quietTail = nullptr;
        // The flag is cleared before the voice layer is called, so a stop the instance queues in
        // response is accepted.
        entry->queued = false;
        CSxPBI& instance = *entry->instance;
        // A voice that ended in the frame has told its instance already.
        if (instance.m_voice && voices)
            voices->Command(instance, SxLowerCmd_Stop);
        else if (!instance.m_destroyEntry.queued)
            instance.Destroy(0);
    }
}

}  // namespace SX
