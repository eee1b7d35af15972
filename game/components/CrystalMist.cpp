/*
 * Drives a pool of kPuffs mist particles tied to a crystal's trigger. Initialisation subscribes
 * OnTriggered to the owner's Trigger under a lifetime token. A firing marks the mist triggered,
 * and Start seeds every puff at the owner, plays the owner's Phantom sound and raises the player's
 * crystal charge. Until the first firing, Start and Update only keep the effect inactive; after
 * it, Update fades each puff and reseeds any whose drift has ended.
 */
#include "game/components/CrystalMist.h"

#include "core/Delegate.h"
#include "engine/ComponentID.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "game/components/Trigger.h"
#include "game/player/PlayerLogic.h"
#include "game/world/WorldLogic.h"
#include "graphics/photon/EffectSupport.h"
#include "sound/system/Phantom.h"

namespace QV {

using Aperture::Photon::Uniform;

CrystalMist::CrystalMist() {
    SetID(VGetID());
    particleCount = kPuffs;
    cullRadius = 50.0f;
}

void CrystalMist::VInitialize(bool) {
    SD::GameObject* owner = GetOwner();
    auto* trigger = owner ? dynamic_cast<Trigger*>(owner->GetComponent(SD::CID_Trigger)) : nullptr;
    if (!trigger) return;
    // Without a Trigger on the owner nothing subscribes, and the mist never starts.
    trigger->AddCallback(new MFCore::Delegate_0Parameters<void, CrystalMist>(this, &CrystalMist::OnTriggered),
                         lifetime.Token());
}

void CrystalMist::OnTriggered() {
    triggered = true;
    Start();
}

void CrystalMist::InitParticle(uint32_t i, const SD::Vec3& origin) {
    const float a = Uniform(0.25f, 0.75f);
    const float c = Uniform(0.5f, 1.0f);
    const SD::Vec4 color = SD::RandomVec4(a - 0.01f, a + 0.01f, c - 0.01f, c + 0.01f, 1.0f, 2.0f, 0.005f, 0.1f);
    const float life = Uniform(1.0f, 2.5f);
    // Puffs start within 8 of the origin on x, from 8 to 1 below it and within 10 on z, and are
    // pushed upward by 10 to 20.
    const SD::Vec3 at = origin + SD::RandomVec3(-8.0f, 8.0f, -8.0f, -1.0f, -10.0f, 10.0f);
    const SD::Vec3 push = SD::RandomVec3(-10.0f, 10.0f, 10.0f, 20.0f, -10.0f, 10.0f);
    Emit(i, at, color, life, push, 50.0f * Uniform(0.0f, 8.0f) + 100.0f);
}

void CrystalMist::Start() {
    active = triggered;
    if (!triggered) return;
    SD::GameObject* owner = GetOwner();
    if (auto* sound = owner ? dynamic_cast<SD::Phantom*>(owner->GetComponent(SD::CID_Phantom)) : nullptr) sound->Play();
    particleCount = kPuffs;
    const SD::Vec3 p = OwnerPosition();
    for (uint32_t i = 0; i < kPuffs; ++i) {
        InitParticle(i, p);
        particles[i].slice = 1.0f;
    }
    // Each call to Start after a firing raises the charge by kChargePerBurst again.
    if (SD::GameObject* player = FindPlayer())
        if (auto* logic = dynamic_cast<PlayerLogic*>(player->GetComponent(SD::CID_Player)))
            logic->RaiseCrystalCharge(kChargePerBurst);
}

void CrystalMist::Update(float dt) {
    active = triggered;
    if (!triggered) return;
    const SD::Vec3 origin = OwnerWorldPosition();
    for (uint32_t i = 0; i < particleCount; ++i) {
        float f = 0.0f;
        if (!Drift(i, dt, &f)) {
            InitParticle(i, origin);
            continue;
        }
        // Alpha and size are scaled from the stored base values by the drift factor, so they do
        // not compound on the current values from update to update.
        particles[i].color.w = baseColor[i].w * f;
        particles[i].size = savedSizes[i] * f;
    }
}

}  // namespace QV
