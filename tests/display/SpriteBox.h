#pragma once
// The screen sprites drawn, and where one lies in a frame read back from the window: its position
// in fractions of the render area from the top-left corner, its size in fractions of the reference
// screen's width (1920 x 1200 keeps its proportions on any render width), and its anchor, which
// picks the quad's point that sits on the position.
#include <cmath>
#include <string>

#include "display/FrameMeasures.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "graphics/Graphics.h"
#include "graphics/components/Sprite.h"

namespace displaytest {

// The screen sprite of an object made from the blueprint; null when none is drawn.
inline const Aperture::UISprite* SpriteOf(const std::string& blueprint) {
    for (const Aperture::UISprite* sprite : Aperture::Graphics_::GetInstance()->GetSceneLists().UISprites())
        if (sprite->GetOwner() && sprite->GetOwner()->GetBlueprintName() == blueprint) return sprite;
    return nullptr;
}

inline qvdisplay::Box SpriteBox(const qvdisplay::Box& area, float x, float y, const Aperture::UISprite& sprite) {
    const SD::Transform& transform = sprite.GetOwner()->GetTransform();
    const double w = area.Width(), h = area.Height();
    const double pw = w * transform.GetScaleX();
    const double ph =
        w * transform.GetScaleY() * (Aperture::UISprite::kReferenceHeight / Aperture::UISprite::kReferenceWidth);
    const double centreX = area.left + w * x + (sprite.GetAnchor().x - 0.5) * pw;
    const double centreY = area.top + h * y - (sprite.GetAnchor().y - 0.5) * ph;
    return {int(std::lround(centreX - pw / 2)), int(std::lround(centreY - ph / 2)), int(std::lround(centreX + pw / 2)),
            int(std::lround(centreY + ph / 2))};
}

}  // namespace displaytest
