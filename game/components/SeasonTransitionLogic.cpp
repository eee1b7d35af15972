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

constexpr const char* kAmbience[SD::kSeasonCount] = {"Play_Spring_Ambient", "Play_Summer_Ambient", "Play_Fall_Ambient",
                                                     "Play_Winter_Ambient"};

}  // namespace

void SeasonTransitionLogic::VSerialize(SD::IStream& stream, int version) {
    if (version == 1) stream.Serialize(volumeType_, "Volume Type", "Integer");
    if (version != 0 && version != 1) return;
    const SD::SharedString held = season_;
    stream.Serialize(season_, "Transition Season", "String");
    if (stream.GetDirection() != SD::IStream::kRead || std::strcmp(season_.c_str(), held.c_str()) == 0) return;
    if (SD::ParseSeason(season_.c_str(), &volumeSeason_)) return;
    SD_WARNING(Debug::kLogData,
               "Season volume of %s: \"Transition Season\" \"%s\" is no season (Spring, Summer, Fall or Winter); it "
               "stays %s",
               SD::DescribeOwner(*this).c_str(), season_.c_str(), SD::SeasonName(volumeSeason_));
    season_ = held;
}

bool SeasonTransitionLogic::Touches(const SD::Vec3& at, float radius) const {
    if (!GetOwner()) return false;
    SD::Transform& volume = GetOwner()->GetTransform();
    const SD::Vec3 centre = volume.GetLocalPos();
    if (volumeType_ == kSphere) {
        const float reach = volume.GetScale().x + radius;
        return reach * reach > (centre - at).LengthSq();
    }
    if (volumeType_ != kBox) return false;
    const SD::Vec3 half = volume.GetScale() * 0.5f;
    return Gedankenexperiment::SphereTouchesOrientedBox(at, radius, centre + volume.GetUp() * half.y, half,
                                                        volume.GetOrient());
}

bool SeasonTransitionLogic::Blend(SD::GameObject* player, float* blend) const {
    SD::Transform& volume = GetOwner()->GetTransform();
    auto* collider = static_cast<Gedankenexperiment::Collider*>(player->GetComponent(SD::CID_Collider));
    const SD::Vec3 centre = volume.GetLocalPos();
    const SD::Vec3 at = player->GetTransform().GetLocalPos();
    if (!Touches(at, collider ? collider->GetRadius() : 0.0f)) return false;
    if (volumeType_ == kSphere) {
        const float radius = volume.GetScale().x;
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
    if (!player || !GetOwner() || !Blend(player, &blend)) return;
    SowlarSystem_::GetInstance().SetVolumeSeason(volumeSeason_, blend);
    AudioLogic_::PostEvent(kAmbience[static_cast<int>(volumeSeason_)], nullptr);
}

}  // namespace QV
