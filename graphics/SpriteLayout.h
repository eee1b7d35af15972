#pragma once
// Where the UI sprites of a frame lie on the render area, and which of them the frame shows.
#include <vector>

#include "core/Matrix.h"
#include "core/Vector.h"

namespace Aperture {

class UISprite;
namespace Resource {
class iTexture;
}  // namespace Resource

class SpriteLayout {
public:
    // A UI sprite of the frame with the texture it draws (null when that is not loaded).
    struct ShownSprite {
        UISprite* sprite;
        Resource::iTexture* texture;
    };
    bool SpritesHideScene() const { return spritesHideScene; }

    // For an unturned sprite's world matrix on a render area: the texture coordinates of the
    // area (0 to 1 from its top-left corner) mapped to the sprite's, scale in x and y, offset in
    // z and w.
    static SD::Vec4 SpritePlace(const SD::Mtx44& world, float width, float height);
    // The world matrix (column vectors) of a UI sprite on a render area.
    static SD::Mtx44 SpriteWorld(const SD::Vec3& position, float rotation, float scaleX, float scaleY,
                                 const SD::Vec2& anchor, float textureWidth, float textureHeight, float width,
                                 float height);

protected:
    std::vector<ShownSprite> shownSprites;
    bool spritesHideScene = false;
};

}  // namespace Aperture
