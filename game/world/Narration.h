#pragma once
// The story's narration: the line of a stage is found through the dialogue event "Narration" by
// the stage asked for (its argument "Story_Stage", values "Stage_1" to "Stage_9"), and speaks
// through one dynamic sequence on an object, so that lines asked for while another speaks
// follow it in turn rather than speak over it.
#include "sound/engine/base/SxTypes.h"

namespace QV {

class Narration {
public:
    // The dialogue event; its argument "Story_Stage" takes a stage's value ("Stage_<number>").
    static constexpr const char* kEvent = "Narration";

    // The line found for the stage; 0 when the banks hold none.
    static SX::SxUniqueID LineOf(int stage);

    Narration() = default;
    // A narration that goes closes its sequence.
    ~Narration() { Close(); }
    Narration(const Narration&) = delete;
    Narration& operator=(const Narration&) = delete;

    // Opens the sequence on the sound object, waiting for lines; nothing while one is open or no
    // sound engine runs.
    void Open(SX::SxGameObjectID object);
    // The line speaking stops and the sequence closes; the next Open makes a new one.
    void Close();
    // Queues the stage's line after those asked for before; false when the stage has none or the
    // sequence is not open.
    bool Say(int stage);

private:
    SX::SxPlayingID sequence_ = 0;
};

}  // namespace QV
