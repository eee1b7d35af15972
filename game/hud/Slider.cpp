/*
 * Reads a volume slider's range, step count, boundary offset and part names from a stream, then
 * creates a track and a knob object by name. Initializing maps the global volume into the range.
 * SetSliderPosition clamps the value, slides the knob across the track's scaled width and writes
 * the value's fraction back as the global volume. Step moves the value on the left and right menu
 * keys while focused.
 */
#include "game/hud/Slider.h"

#include <algorithm>

#include "core/Logger.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "engine/MathSerialize.h"
#include "engine/Transform.h"
#include "game/hud/HudSystem.h"
#include "game/world/AudioLogic.h"

namespace QV {
namespace {

// Boundary offsets are given in pixels of a 1920-wide screen.
constexpr float kReferenceWidth = 1920.0f;
constexpr float kKnobDepth = 1.0f;

}  // namespace

Slider::~Slider() { DestroyParts(); }

// Both handles are reset whether or not an object was found or a factory exists, so a second call
// destroys nothing.
void Slider::DestroyParts() {
    SD::Factory_* factory = SD::Factory_::GetInstance();
    for (SD::GameObjectHandle* part : {&track_, &knob_}) {
        if (SD::GameObject* object = part->get(); object && factory) factory->DestroyGameObject(object);
        *part = SD::GameObjectHandle();
    }
}

void Slider::VSerialize(SD::IStream& stream, int) {
    if (stream.GetDirection() != SD::IStream::kRead) {
        SD_WARNING(Debug::kLogData, "Slider Serialization not yet implemented.");
        return;
    }
    stream.Serialize(triggerTime, "Trigger Time", "Float");
    stream.Serialize(minRange, "Min Range", "Float");
    stream.Serialize(maxRange, "Max Range", "Float");
    stream.Serialize(rangeStep, "Range Step", "Float");
    stream.Serialize(boundaryOffset, "Boundary Offset", "Float");
    stream.Serialize(trackName, "Slider Object Name", "String");
    stream.Serialize(knobName, "Slider Bar Object Name", "String");
    SD::SerializeVec3(stream, "Slider Object Offset", objectOffset, SD::NumberRange::Offset());
    // From here on this is a share of the reference width, in the units of the track's x scale: 96
    // pixels become 0.05.
    boundaryOffset /= kReferenceWidth;

    // Read again, it replaces its parts rather than leaving the old ones behind.
    DestroyParts();
    SD::Factory_* factory = SD::Factory_::GetInstance();
    SD::GameObject* track = factory ? factory->CreateObject(trackName.c_str(), nullptr) : nullptr;
    SD::GameObject* knob = factory ? factory->CreateObject(knobName.c_str(), nullptr) : nullptr;
    if (track) track_ = track->GetHandle();
    if (knob) knob_ = knob->GetHandle();
    if (track) {
        const SD::Vec3 p = track->GetTransform().GetLocalPos() + objectOffset;
        track->GetTransform().SetPos(p);
        if (knob) knob->GetTransform().SetPos(p + SD::Vec3(0.0f, 0.0f, kKnobDepth));
    }
}

void Slider::VInitialize(bool) {
    // Maps the global volume linearly into the range: with a range of 0 to 100 and a volume of 0.3
    // the value is 30.
    value_ = minRange + (maxRange - minRange) * AudioLogic_::GetInstance().GetGlobalVolume();
    SD::GameObject* track = track_.get();
    SD::GameObject* knob = knob_.get();
    if (!track || !knob) return;
    track->Initialize(false);
    knob->Initialize(false);
    SetSliderPosition();
}

float Slider::Fraction() const {
    const float range = maxRange - minRange;
    return range > 0.0f ? (value_ - minRange) / range : 0.0f;
}

void Slider::SetSliderPosition() {
    const float low = std::min(minRange, maxRange);
    const float high = std::max(minRange, maxRange);
    value_ = std::clamp(value_, low, high);
    // t runs from -0.5 to 0.5 about the track's centre: value 0.75 of 0 to 1, track scale 0.5 and
    // offset 0.05 give span 0.4 and the knob 0.1 right.
    const float t = Fraction() - 0.5f;
    SD::GameObject* track = track_.get();
    SD::GameObject* knob = knob_.get();
    if (track && knob) {
        const float span = track->GetTransform().GetScale().x - 2.0f * boundaryOffset;
        const SD::Vec3 p = track->GetTransform().GetLocalPos();
        knob->GetTransform().SetPos(SD::Vec3(p.x + span * t, p.y, p.z + kKnobDepth));
    }
    // The slider is the master volume: the audio logic keeps it and the sound system hears it.
    AudioLogic_::GetInstance().SetGlobalVolume(t + 0.5f);
}

void Slider::Step(bool focused, float) {
    if (!focused || !track_.get() || !knob_.get()) return;
    // A step count of zero or less cannot divide the range: the value holds.
    const float step = rangeStep > 0.0f ? (maxRange - minRange) / rangeStep : 0.0f;
    if (HudSystem::MenuKeyTriggered("HS_Left")) value_ -= step;
    if (HudSystem::MenuKeyTriggered("HS_Right")) value_ += step;
    SetSliderPosition();
}

}  // namespace QV
