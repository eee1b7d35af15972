// The point sprites of a view. Each one shades every pixel its quad covers, and near the eye the
// soft puffs of dust, fog and trails are wide: they cost the frame more than every other pass
// together. The wide sprites of the main view are drawn into a target of a quarter of the render
// size each way, a sixteenth of the pixels, over the depth of the view's surfaces, and that target
// is added onto the scene, filtered up: they are soft puffs, and a puff 8 pixels wide is 2 there.
// The narrow ones, which would lose their shape there, are drawn at full size. Both blend by
// adding, so the order of the two draws does not change the sum. When the bloom runs, the target
// waits for it: the bloom's last level is of the target's size and is added to the scene in full,
// so it carries the sprites there, and the glow is captured from the scene and the sprites
// together; the full-size pass that added the target alone cost a tenth of the frame.
#include <cstring>

#include "graphics/Graphics.h"
#include "graphics/photon/ParticleManager.h"
#include "graphics/resources/Effect.h"
#include "graphics/resources/Texture.h"
#include "platform/gfx/ViewMath.h"

namespace Aperture {

// The view's judgement of its sprites (Photon::SpriteView), with the shared view and projection.
Photon::SpriteView Graphics_::SpriteViewOf(const SD::Mtx44& view) const {
    platform::gfx::Matrix viewMatrix, projectionMatrix;
    std::memcpy(viewMatrix.m, view.m, sizeof(viewMatrix.m));
    std::memcpy(projectionMatrix.m, projection.m, sizeof(projectionMatrix.m));
    const platform::gfx::Matrix toClip = platform::gfx::MatrixMultiply(viewMatrix, projectionMatrix);
    Photon::SpriteView judged;
    judged.judged = true;
    std::memcpy(judged.clipFromWorld, toClip.m, sizeof(judged.clipFromWorld));
    std::memcpy(judged.clipPerEyeX, projectionMatrix.m, sizeof(judged.clipPerEyeX));
    std::memcpy(judged.clipPerEyeY, projectionMatrix.m + 4, sizeof(judged.clipPerEyeY));
    return judged;
}

// The band of widths of a draw into a target `targetWidth` pixels wide, judged in the view too.
Photon::SpriteWidths Graphics_::SpriteBand(const SD::Mtx44& view, float targetWidth, float from, float below) const {
    Photon::SpriteWidths widths;
    widths.from = from;
    widths.below = below;
    widths.pixelsPerUnit = projection.m[0] * 0.5f * targetWidth;
    widths.view = SpriteViewOf(view);
    // Row vectors: a point's clip w is its dot product with the last column of view x projection.
    const float* toClip = widths.view.clipFromWorld;
    widths.depthFromWorld = SD::Vec4(toClip[3], toClip[7], toClip[11], toClip[15]);
    return widths;
}

void Graphics_::DrawPointSprites(Resource::RenderBuffer* color, Resource::RenderBuffer* geometry,
                                 const std::vector<CulledParticles*>& systems, const SD::Mtx44& view, bool mainView) {
    if (!particleManager || systems.empty()) return;
    Resource::Effect* effect = particleManager->GetPointEffect();
    Resource::Effect* prepare = GetEffect("particle_target");
    // The scene's width in its own pixels: the sprites' sizes and bands are in those.
    const float width = static_cast<float>(renderWidth) * sceneScale;
    if (mainView && !prepare) ReportMissingOnce("Effect", "particle_target");
    if (!mainView || !particleTarget || !prepare) {
        particleManager->DrawPointSprites(systems, effect, width);
        return;
    }
    const float targetWidth = static_cast<float>(particleTarget->GetWidth());
    color->Unbind();
    platform::gfx::Device* d = device.GetDevice();
    d->SetVertexDeclaration(meshDeclaration);
    prepare->SetTechnique("PrepareFromGeometry");
    prepare->SetTexture("geometry", geometry);
    prepare->SetFloat("step",
                      static_cast<float>(geometry->GetWidth()) / static_cast<float>(particleTarget->GetWidth()));
    BindTarget(particleTarget, prepare);
    DrawFullScreenQuad(prepare);
    prepare->SetTexture("geometry", nullptr);
    // Each sprite is written and judged in the view once for both draws.
    particleManager->JudgePointSprites(systems, SpriteViewOf(view));
    particleManager->DrawJudgedPointSprites(
        effect, targetWidth, SpriteBand(view, targetWidth, kSmallSpritePixels * targetWidth / width, 0.0f));
    particleTarget->Unbind();
    particlesInBloom = postProcess.BloomRuns();
    if (!particlesInBloom) {
        d->SetVertexDeclaration(meshDeclaration);
        BlendAdditive(particleTarget, color);
    }
    color->Bind();
    particleManager->DrawJudgedPointSprites(effect, width, SpriteBand(view, width, 0.0f, kSmallSpritePixels));
}

}  // namespace Aperture
