/*
 * Tints its object's geometry from its spring colour to its summer colour as the world's
 * spring-to-summer transition runs. All four colours are read and written within the colour range.
 */
#include "game/components/SeasonalColorInterpLogic.h"

#include "core/Season.h"
#include "engine/MathSerialize.h"
#include "game/world/ObjectLooks.h"

namespace QV {

void SeasonalColorInterpLogic::VSerialize(SD::IStream& stream, int) {
    SD::SerializeFloat4(stream, spring_, "Spring Color", "Vector4", SD::NumberRange::Colour());
    SD::SerializeFloat4(stream, summer_, "Summer Color", "Vector4", SD::NumberRange::Colour());
    SD::SerializeFloat4(stream, fall_, "Fall Color", "Vector4", SD::NumberRange::Colour());
    SD::SerializeFloat4(stream, winter_, "Winter Color", "Vector4", SD::NumberRange::Colour());
}

void SeasonalColorInterpLogic::VUpdate(float) {
    if (!GetOwner()) return;
    const float t = SD::WorldSeason::Get().GetTransition(SD::SeasonTransition::kSpringToSummer);
    // A t of 0.25 gives three parts spring colour to one part summer colour.
    looks::SetGeometryColor(GetOwner(), spring_ * (1.0f - t) + summer_ * t);
}

}  // namespace QV
