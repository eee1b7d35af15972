/*
 * Reads, checks and applies a season volume. Each frame VUpdate finds the player and asks Blend
 * whether the player's collider sphere reaches the volume (through Touches) and how far across it
 * the player stands. It then hands the season and blend to the season system and posts the
 * season's ambience. Touches is also the test the sound zones use. Reading checks each field and
 * puts back its previous value when the data is refused.
 */
#include "game/components/SeasonTransitionLogic.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Logger.h"
#include "core/Season.h"
#include "engine/DataFileScope.h"
#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "engine/Transform.h"
#include "game/components/SowlarSystem.h"
#include "game/world/AudioLogic.h"
#include "game/world/WorldLogic.h"
#include "physics/Collider.h"
#include "physics/OverlapTests.h"

namespace QV {
namespace {

// The array is indexed by the season's number, so its order must follow SD::Season's.
constexpr const char* kAmbience[SD::kSeasonCount] = {"Play_Spring_Ambient", "Play_Summer_Ambient", "Play_Fall_Ambient",
                                                     "Play_Winter_Ambient"};

}  // namespace

namespace {

const char* KindWords(int volumeType) { return volumeType == SeasonTransitionLogic::kSphere ? "a sphere" : "a box"; }

// A sphere takes its radius from the scale's x, a box its three sides from the whole scale.
bool HasRoom(int volumeType, const SD::Vec3& scale) {
    if (volumeType == SeasonTransitionLogic::kSphere) return scale.x != 0.0f;
    return scale.x != 0.0f && scale.y != 0.0f && scale.z != 0.0f;
}

}  // namespace

void SeasonTransitionLogic::VSerialize(SD::IStream& stream, int version) {
    // Only version 1 data carries a volume type; version 0 data leaves the type at its default, a
    // box.
    if (version == 1) {
        const int held = volumeType_;
        stream.Serialize(volumeType_, "Volume Type", "Integer");
        // This check runs only on read: an out-of-range number is warned about, and the value the
        // field held before is put back.
        if (stream.GetDirection() == SD::IStream::kRead && volumeType_ != kSphere && volumeType_ != kBox) {
            SD_WARNING(Debug::kLogData,
                       "Season volume of %s: \"Volume Type\" %d is no kind of volume (0 sphere, 1 box); it stays %s",
                       SD::DescribeOwner(*this).c_str(), volumeType_, KindWords(held));
            volumeType_ = held;
        }
    }
    // Any other version reads nothing more.
    if (version != 0 && version != 1) return;
    const SD::SharedString held = season_;
    stream.Serialize(season_, "Transition Season", "String");
    // Writing stops here, and so does reading the same text again, so volumeSeason_ is parsed only
    // when the text changes.
    if (stream.GetDirection() != SD::IStream::kRead || std::strcmp(season_.c_str(), held.c_str()) == 0) return;
    // On a failed parse volumeSeason_ is untouched and the old text is put back, so the text and
    // the season stay in step.
    if (SD::ParseSeason(season_.c_str(), &volumeSeason_)) return;
    SD_WARNING(Debug::kLogData,
               "Season volume of %s: \"Transition Season\" \"%s\" is no season (Spring, Summer, Fall or Winter); it "
               "stays %s",
               SD::DescribeOwner(*this).c_str(), season_.c_str(), SD::SeasonName(volumeSeason_));
    season_ = held;
}

void SeasonTransitionLogic::VInitialize(bool) {
    AddSoundZone(this);
    if (!GetOwner()) return;
    const SD::Vec3& scale = GetOwner()->GetTransform().GetScale();
    // The volume joins the sound zones even with no owner or no room; in either case Touches
    // answers false.
    if (HasRoom(volumeType_, scale)) return;
    SD_WARNING(Debug::kLogData, "Season volume of %s: its \"scale\" (%g, %g, %g) leaves %s no room; it holds nobody",
               SD::DescribeOwner(*this).c_str(), scale.x, scale.y, scale.z, KindWords(volumeType_));
}

bool SeasonTransitionLogic::Touches(const SD::Vec3& at, float radius) const {
    if (!GetOwner()) return false;
    SD::Transform& volume = GetOwner()->GetTransform();
    if (!HasRoom(volumeType_, volume.GetScale())) return false;
    const SD::Vec3 centre = volume.GetLocalPos();
    if (volumeType_ == kSphere) {
        // The sphere's radius is |scale.x| grown by the other sphere's radius. With scale.x 100
        // and radius 10 the reach is 110, so a point 109 away touches (12100 > 11881) and one 110
        // away does not.
        const float reach = std::fabs(volume.GetScale().x) + radius;
        return reach * reach > (centre - at).LengthSq();
    }
    // A negative scale mirrors the box: its base stays at the owner, it reaches the other way.
    const SD::Vec3 half = volume.GetScale() * 0.5f;
    const SD::Vec3 extent(std::fabs(half.x), std::fabs(half.y), std::fabs(half.z));
    // The box's centre sits half its height above the owner along the up axis, and its extent uses
    // the absolute half-sides.
    return Gedankenexperiment::SphereTouchesOrientedBox(at, radius, centre + volume.GetUp() * half.y, extent,
                                                        volume.GetOrient());
}

bool SeasonTransitionLogic::Blend(SD::GameObject* player, float* blend) const {
    // GetOwner() is used here without a check; VUpdate calls this only after checking it.
    SD::Transform& volume = GetOwner()->GetTransform();
    auto* collider = static_cast<Gedankenexperiment::Collider*>(player->GetComponent(SD::CID_Collider));
    const SD::Vec3 centre = volume.GetLocalPos();
    const SD::Vec3 at = player->GetTransform().GetLocalPos();
    if (!Touches(at, collider ? collider->GetRadius() : 0.0f)) return false;
    if (volumeType_ == kSphere) {
        const float radius = std::fabs(volume.GetScale().x);
        *blend = radius > 0.0f ? std::clamp(std::sqrt((centre - at).LengthSq()) / (2.0f * radius), 0.0f, 1.0f) : 0.0f;
        return true;
    }
    const SD::Vec3 half = volume.GetScale() * 0.5f;
    const SD::Vec3 across = volume.GetRight() * half.x;
    const float length = across.Length();
    if (length <= 0.0f) return false;
    *blend = (across * (1.0f / length)).Dot(at - (centre - across)) / (2.0f * length);
    return true;
}

void SeasonTransitionLogic::VUpdate(float) {
    SD::GameObject* player = FindPlayer();
    float blend = 0.0f;
    // Nothing is handed on while the player is outside, so the season system keeps the last blend
    // it was given.
    if (!player || !GetOwner() || !Blend(player, &blend)) return;
    SowlarSystem_::GetInstance().SetVolumeSeason(volumeSeason_, blend);
    AudioLogic_::PostEvent(kAmbience[static_cast<int>(volumeSeason_)], nullptr);
}

}  // namespace QV
