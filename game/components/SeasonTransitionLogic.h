#pragma once
// A season volume: while the player is inside it hands its season to the season system, which
// the sound then plays, and posts the season's ambience every frame; a summer volume also moves
// the world's spring-to-summer blend by where the player stands across it. A text that is no
// season, and a "Volume Type" that is no kind of volume, are refused when read, naming the file
// and field; a volume whose scale leaves it no room is told as it starts. A negative scale
// mirrors the volume, as it mirrors a model. A season volume is also one of the world's sound
// zones.
#include "core/Season.h"
#include "core/SharedString.h"
#include "core/Vector.h"
#include "engine/UpdateComponent.h"
#include "game/world/SoundZones.h"
#include "platform/TestProbe.h"

namespace QV {

// A season volume is also one of the world's sound zones.
class SeasonTransitionLogic : public SD::IUpdateComponent, public SoundZone {
public:
    enum VolumeType { kSphere = 0, kBox = 1 };

    SeasonTransitionLogic() { SetID(SD::CID_SeasonTransitionLogic); }
    ~SeasonTransitionLogic() override { RemoveSoundZone(this); }
    SD::ComponentID VGetID() const override { return SD::CID_SeasonTransitionLogic; }
    int VGetVersion() const override { return 1; }
    // Joins the sound zones; a volume of no room is told.
    void VInitialize(bool) override;
    void VSerialize(SD::IStream& stream, int version) override;
    void VUpdate(float dt) override;
    bool Touches(const SD::Vec3& at, float radius) const override;

    const SD::SharedString& GetSeason() const { return season_; }

private:
    friend struct platform::TestProbe<SeasonTransitionLogic>;

    // Where the player stands across the volume (0 to 1); false when outside.
    bool Blend(SD::GameObject* player, float* blend) const;

    int volumeType_ = kBox;
    // The season as the data writes it and as read; a volume without one is spring's.
    SD::SharedString season_;
    SD::Season volumeSeason_ = SD::Season::kSpring;
};

}  // namespace QV
