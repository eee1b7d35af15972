/*
 * Spawns the firefly collection sparkle object at a firefly's position, tints its sparkles with
 * the firefly's body colour at full opacity, and starts them only after the burst object is
 * initialized. Nothing happens without a firefly, a factory or a created object.
 */
#include "game/fireflies/CollectionBurst.h"

#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "game/world/ObjectLooks.h"
#include "graphics/photon/CollectionSparkles.h"

namespace QV {

void ShowCollectionSparkles(SD::GameObject* firefly) {
    SD::Factory_* factory = SD::Factory_::GetInstance();
    if (!firefly || !factory) return;
    SD::GameObject* burst = factory->CreateObject("World/FireflyCollectionSparkles", nullptr);
    if (!burst) return;
    burst->GetTransform().SetPos(firefly->GetTransform().GetPos());
    auto* sparkles =
        SD::ComponentOf<Aperture::Photon::FireflyCollectionSparkles>(burst, SD::kFireflyCollectionSparklesID);
    if (sparkles) {
        // White is used if GeometryColor leaves the colour unchanged.
        SD::Vec4 colour(1.0f, 1.0f, 1.0f, 1.0f);
        looks::GeometryColor(firefly, &colour);
        sparkles->SetColor(SD::Vec4(colour.x, colour.y, colour.z, 1.0f));
        sparkles->SetEnabled(true);
    }
    burst->Initialize(false);
    if (sparkles) sparkles->Start();
}

}  // namespace QV
