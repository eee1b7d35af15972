#pragma once
// A sound emitter whose sound can wait for the music: played on the beat through a sound
// object of the engine's sound system, or queued for the audio logic's next music sync entry.
#include "game/world/AudioLogic.h"
#include "platform/TestProbe.h"
#include "sound/system/GhostEngine.h"
#include "sound/system/Phantom.h"

namespace QV {

class QuorvPhantom : public SD::Phantom, public MusicCue {
public:
    QuorvPhantom() { SetID(SD::CID_QuorvPhantom); }
    ~QuorvPhantom() override;

    SD::ComponentID VGetID() const override { return SD::CID_QuorvPhantom; }

    // Plays the sound the way the data asks, once.
    void PlaySound() override;
    // On the music's beat: the sound waiting in the beat object goes out on the owner.
    void PostPendingBeat() override;
    bool SoundPlayed() const { return soundPlayed_; }

protected:
    void VAfterInitialize() override;
    void VSerializeExtra(SD::IStream& stream, int version) override;

private:
    friend struct platform::TestProbe<QuorvPhantom>;

    bool playOnSyncEntry_ = false;
    bool playOnBeat_ = false;
    bool soundPlayed_ = false;
    bool hasBeatObject_ = false;
    SD::SoundObjectHandle beatObject_;
};

}  // namespace QV
