#include "game/world/Narration.h"

#include <string>

#include "sound/engine/dialogue/CSxDialogueEvent.h"
#include "sound/engine/SxDynamicSequenceApi.h"

namespace QV {

namespace sequence = SX::SoundEngine::DynamicSequence;

SX::SxUniqueID Narration::LineOf(int stage) {
    const std::string value = "Stage_" + std::to_string(stage);
    const char* const arguments[] = {value.c_str()};
    return SX::SoundEngine::DynamicDialogue::ResolveDialogueEvent(kEvent, arguments, 1);
}

void Narration::Open(SX::SxGameObjectID object) {
    if (sequence_) return;
    sequence_ = sequence::Open(object);
    // Played at once, it waits for its first line: each line unlocked into it then speaks as soon
    // as the one before has ended.
    if (sequence_) sequence::Play(sequence_);
}

void Narration::Close() {
    if (!sequence_) return;
    sequence::Stop(sequence_);
    sequence::Close(sequence_);
    sequence_ = 0;
}

bool Narration::Say(int stage) {
    const SX::SxUniqueID line = sequence_ ? LineOf(stage) : 0;
    if (!line) return false;
    SX::SxDynSeqPlaylist* playlist = sequence::LockPlaylist(sequence_);
    if (!playlist) return false;
    const bool queued = playlist->Enqueue(line);
    sequence::UnlockPlaylist(sequence_);
    return queued;
}

}  // namespace QV
