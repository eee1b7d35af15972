// The flower of the sample world in the real game: its pollen drifts up from the flower's head
// from the moment the world is entered, and the view draws it while the flower is in sight.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "WorldRun.h"
#include "engine/Factory.h"
#include "engine/Transform.h"
#include "graphics/Graphics.h"
#include "graphics/photon/FlowerPollen.h"
#include "tests/graphics/GraphicsInspector.h"

namespace {

using Aperture::Photon::FlowerPollen;
using Aperture::Photon::ParticleVertexRecord;

FlowerPollen* PollenOf(const char* name) {
    SD::GameObject* object = SD::Factory_::GetGameObjectByName(name);
    return object ? static_cast<FlowerPollen*>(object->GetComponent(SD::CID_FlowerPollen)) : nullptr;
}

// The grains the pollen hands the renderer that show (alpha above 0).
std::vector<ParticleVertexRecord> ShownGrains(const FlowerPollen& pollen) {
    std::vector<ParticleVertexRecord> grains(FlowerPollen::kGrains);
    grains.resize(pollen.WriteVertices(grains.data(), FlowerPollen::kGrains));
    grains.erase(std::remove_if(grains.begin(), grains.end(),
                                [](const ParticleVertexRecord& grain) { return !(grain.color[3] > 0.0f); }),
                 grains.end());
    return grains;
}

TEST(WorldFlower, ThePollenDriftsUpFromTheFlowersHeadAndIsDrawnInSight) {
    int worldFrames = 0, framesDrawn = 0;
    bool found = false;
    std::vector<ParticleVertexRecord> shown;
    SD::Vec3 flowerAt;
    const SD::RunSummary summary = qvtest::RunIntoTheWorld([&](int frame) {
        worldFrames = frame;
        FlowerPollen* pollen = PollenOf("Flower");
        if (!pollen) return frame < 100;
        found = true;
        flowerAt = pollen->GetOwner()->GetTransform().GetLocalPos();
        shown = ShownGrains(*pollen);
        // Drawn: in the main view's particles, with grains to show.
        const Aperture::Graphics_::Scene& main =
            Aperture::GraphicsInspector(*Aperture::Graphics_::GetInstance()).Scene(Aperture::Graphics_::kMainScene);
        if (!shown.empty() && std::count(main.pointParticles.begin(), main.pointParticles.end(), pollen) > 0)
            ++framesDrawn;
        return frame < 400;
    });
    EXPECT_TRUE(summary.clean) << summary.error;
    ASSERT_TRUE(found) << "the world has its flower with its pollen";
    ASSERT_GE(worldFrames, 400);
    EXPECT_GT(framesDrawn, 0) << "the view draws the pollen while the flower is in sight";
    EXPECT_GT(shown.size(), FlowerPollen::kGrains / 2) << "the grains drift, fading as they age";
    // Every grain leaves the head, 27.2 units up, and rises at 0.25 to 1.5 units a second.
    float lowest = 1e9f, highest = -1e9f;
    for (const ParticleVertexRecord& grain : shown) {
        lowest = std::min(lowest, grain.position[1]);
        highest = std::max(highest, grain.position[1]);
    }
    EXPECT_GE(lowest, flowerAt.y + FlowerPollen::kHeadY);
    EXPECT_GT(highest, lowest + 1.0f);
}

}  // namespace
