/*
 * Draws a caption at its object's local position with a cached font. VInitialize must run before
 * Draw, since it caches the transform pointer and asks the graphics system for a font by name and
 * size. A missing font is reported once and the text is then skipped. The colour is repacked at
 * each draw from the channel values that VSerialize reads.
 */
#include "graphics/components/Text.h"

#include <cmath>

#include "core/Logger.h"
#include "core/NumberRule.h"
#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "engine/SuperialType.h"
#include "graphics/Graphics.h"
#include "graphics/resources/Font.h"

namespace Aperture {
namespace {
constexpr double kLargestFontSize = 4096;

// A screen coordinate of the caption: a position a script set to no number or far off the
// screen is held to the world's bounds, which every int holds.
int ScreenCoordinate(float v) {
    if (!std::isfinite(v)) return 0;
    // NaN and infinities become 0. Other values are clamped and then truncated toward zero, so
    // 12.7 gives 12 and -3.9 gives -3.
    return static_cast<int>(std::fmax(-SD::kWorldBound, std::fmin(SD::kWorldBound, static_cast<double>(v))));
}
}  // namespace

void Text::VInitialize(bool) {
    transform = GetOwner() ? &GetOwner()->GetTransform() : nullptr;
    font = Graphics_::GetInstance()->GetFont(fontName, fontWidth, fontHeight);
}

void Text::VSerialize(SD::IStream& stream, int) {
    // A font is at most a screen high; a channel is a byte.
    const SD::NumberRange fontSize = SD::NumberRange::Between(0, kLargestFontSize);
    const SD::NumberRange channel = SD::NumberRange::Between(0, 255);
    // The sizes are serialized as unsigned copies and written back, held to 0 to 4096 so they fit
    // back into the ints.
    unsigned height = static_cast<unsigned>(fontHeight);
    unsigned width = static_cast<unsigned>(fontWidth);
    SD::SerializeWithin(stream, height, "Height", "Integer", fontSize);
    SD::SerializeWithin(stream, width, "Width", "Integer", fontSize);
    fontHeight = static_cast<int>(height);
    fontWidth = static_cast<int>(width);
    stream.Serialize(fontName, "Font Name", "String");
    stream.BeginGroup("color", "CharColor", SD::kSuperialArray);
    for (int& c : color) SD::SerializeWithin(stream, c, nullptr, "Integer", channel);
    stream.EndGroup("color", "CharColor", SD::kSuperialArray);
}

void Text::VRegister() { Graphics_::GetInstance()->GetSceneLists().Texts().PushBack(this); }

void Text::VUnregister() {
    if (Graphics_* graphics = Graphics_::Peek()) graphics->GetSceneLists().Texts().Remove(this);
}

uint32_t Text::PackColor(int red, int green, int blue, int alpha) {
    auto byte = [](int v) { return static_cast<uint32_t>(v) & 0xFFu; };
    // Packs as ARGB with each channel cut to its low byte. For example, (255, 128, 0, 255) gives
    // 0xFFFF8000, and a channel of 256 would become 0.
    return byte(alpha) << 24 | byte(red) << 16 | byte(green) << 8 | byte(blue);
}

void Text::Draw() {
    if (!font) {
        if (!reportedMissingFont) {
            reportedMissingFont = true;
            SD_WARNING(Debug::kLogData, "[Graphics] Text \"%s\" has no font \"%s\" %dx%d; it is not drawn",
                       text.c_str(), fontName.c_str(), fontWidth, fontHeight);
        }
        return;
    }
    if (!transform) return;
    // Rebuilt at every draw, so channel changes made since the last frame show at once.
    packedColor = PackColor(color[0], color[1], color[2], color[3]);
    const SD::Vec3& p = transform->GetLocalPos();
    Resource::Font::DrawText(ScreenCoordinate(p.x), ScreenCoordinate(p.y), font, text, packedColor);
}

}  // namespace Aperture
