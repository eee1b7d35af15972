#pragma once
// What the particle effect tests share: an effect made like the factory makes it, a small
// world of named objects destroyed through the factory, and point sprites placed by a list.
#include <memory>
#include <string>
#include <vector>

#include "core/Vector.h"
#include "engine/ComponentManager.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/Transformer.h"
#include "graphics/photon/ParticleSystem.h"

namespace particletest {

// Effects are components, made in their pool like the factory makes them.
template <class T>
std::unique_ptr<T> Make() {
    return std::unique_ptr<T>(new T());
}

struct FactoryWorld {
    SD::ComponentManager_ components;
    SD::Transformer_ transformer;
    SD::Factory_ factory{64};
    ~FactoryWorld() { factory.Shutdown(); }
    SD::GameObject* Object(const std::string& name, SD::Vec3 at) {
        SD::GameObject* object = factory.NewGameObject();
        object->GetTransform().SetPos(at);
        if (!name.empty()) object->NameObject(name);
        return object;
    }
};

// A sprite of a test's list: where it stands, its size and its alpha.
struct PlacedSprite {
    SD::Vec3 position;
    float size = 0.0f;
    float alpha = 1.0f;
};

// Point sprites, one per entry of the list, white at the entry's alpha; each one's image (slice)
// is its index in the list, which tells the records apart.
struct PlacedPoints : Aperture::Photon::ParticleSystem {
    explicit PlacedPoints(const std::vector<PlacedSprite>& list) {
        particleCount = static_cast<uint32_t>(list.size());
        active = true;
        for (uint32_t i = 0; i < particleCount; ++i) {
            particles[i].position = list[i].position;
            particles[i].size = list[i].size;
            particles[i].color = SD::Vec4(1.0f, 1.0f, 1.0f, list[i].alpha);
            particles[i].slice = static_cast<float>(i);
        }
    }
};

}  // namespace particletest
