/*
 * Gives a light's stored data its meaning: the kind is rounded from a float, cone angles are
 * turned between degrees and radians, and the record is read from or written to a data file.
 * Registering adds the light to the graphics system's light list and unregistering takes it off.
 * RegisterFunctions exposes the colour channels, the attenuation and the kind's getter by
 * reflection.
 */
#include "graphics/components/Light.h"

#include <cmath>

#include "core/Logger.h"
#include "engine/DataFileScope.h"
#include "engine/IStream.h"
#include "engine/MathSerialize.h"
#include "graphics/Graphics.h"

namespace Aperture {
namespace {

constexpr float kDegreesToRadians = 3.14159265f / 180.0f;
constexpr float kRadiansToDegrees = 180.0f / 3.14159265f;

// The kind a stored float stands for; a value out of the kinds' range (no conversion to int
// could hold 2147483647.0f plus a half) is no kind at all.
int Round(float value) {
    // Rounds half up. For example, 2.6 gives floor(3.1) = 3, a directional light, while 3.5 gives
    // 4, which is out of range and so kNone. NaN fails both comparisons and is kNone too.
    const float rounded = std::floor(value + 0.5f);
    return rounded >= float(Light::kNone) && rounded <= float(Light::kDirectional) ? static_cast<int>(rounded)
                                                                                   : Light::kNone;
}

}  // namespace

int Light::GetType() const { return Round(info.type); }

void Light::SetInnerAngle(float degrees) { info.innerAngle = degrees * kDegreesToRadians; }
void Light::SetOuterAngle(float degrees) { info.outerAngle = degrees * kDegreesToRadians; }
float Light::GetInnerDegrees() const { return info.innerAngle * kRadiansToDegrees; }
float Light::GetOuterDegrees() const { return info.outerAngle * kRadiansToDegrees; }

// Every light starts pointing straight down, because VSerialize reads no direction.
void Light::VInitialize(bool) { info.direction = SD::Vec3(0.0f, -1.0f, 0.0f); }

// The cone is stored in degrees and only for spot lights; other kinds write none of it.
void Light::VSerialize(SD::IStream& stream, int) {
    int type = GetType();
    stream.Serialize(type, "Light Type", "Integer");
    // Only a read can bring an out-of-range kind here, since on a write GetType has already mapped
    // stray values to kNone.
    if (type < kNone || type > kDirectional) {
        SD_WARNING(Debug::kLogData, "Light of %s: \"Light Type\" %d is not %d to %d; the light is off",
                   SD::DescribeOwner(*this).c_str(), type, int(kNone), int(kDirectional));
        type = kNone;
    }
    SD::SerializeFloat4(stream, info.color, "color", "Vector4", SD::NumberRange::Colour());
    SD::SerializeWithin(stream, info.attenNear, "Near", "Float", SD::NumberRange::Size());
    SD::SerializeWithin(stream, info.attenFar, "Far", "Float", SD::NumberRange::Size());
    // The checked kind goes back into the float, so a bad kind read from a file is kept as kNone.
    info.type = static_cast<float>(type);
    if (type != kSpot) return;
    float inner = 0.0f;
    float outer = 0.0f;
    // Files hold degrees and info holds radians. Reading 45 stores about 0.785, and writing turns
    // it back into 45. A stream that neither reads nor writes skips the angles but still passes
    // the spot exponent.
    if (stream.GetDirection() == SD::IStream::kRead) {
        stream.Serialize(inner, "Inner Radius", "Float");
        stream.Serialize(outer, "Outer Radius", "Float");
        SetInnerAngle(inner);
        SetOuterAngle(outer);
    } else if (stream.GetDirection() == SD::IStream::kWrite) {
        inner = GetInnerDegrees();
        outer = GetOuterDegrees();
        stream.Serialize(inner, "Inner Radius", "Float");
        stream.Serialize(outer, "Outer Radius", "Float");
    }
    stream.Serialize(info.spotExponent, "Spot Exponent", "Float");
}

void Light::VRegister() { Graphics_::GetInstance()->RegisterLight(this); }

void Light::VUnregister() {
    // Uses Peek, so when no graphics system is left there is no list to leave and nothing is
    // called.
    if (Graphics_* graphics = Graphics_::Peek()) graphics->UnregisterLight(this);
}

void Light::RegisterFunctions() {
    // The kind has a getter only; the cone angles and the direction are not exposed here.
    RTTI_GETTER(&Light::GetType);
    RTTI_GETTER(&Light::GetLightColorR);
    RTTI_SETTER(&Light::SetLightColorR);
    RTTI_GETTER(&Light::GetLightColorG);
    RTTI_SETTER(&Light::SetLightColorG);
    RTTI_GETTER(&Light::GetLightColorB);
    RTTI_SETTER(&Light::SetLightColorB);
    RTTI_GETTER(&Light::GetLightColorA);
    RTTI_SETTER(&Light::SetLightColorA);
    RTTI_GETTER(&Light::GetAttenNear);
    RTTI_SETTER(&Light::SetAttenNear);
    RTTI_GETTER(&Light::GetAttenFar);
    RTTI_SETTER(&Light::SetAttenFar);
}

}  // namespace Aperture
