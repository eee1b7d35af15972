#pragma once
// Material lookups for benchmarks whose materials all bind one effect and no texture; installed
// for as long as the lookups live.
#include <string>

#include "graphics/resources/Material.h"

namespace benchsupport {

class OneEffectLookups final : public Aperture::Resource::Material::ILookups {
public:
    explicit OneEffectLookups(Aperture::Resource::Effect*& effect) : effect_(effect) {
        Aperture::Resource::Material::SetLookups(this);
    }
    ~OneEffectLookups() { Aperture::Resource::Material::RemoveLookups(this); }
    OneEffectLookups(const OneEffectLookups&) = delete;
    OneEffectLookups& operator=(const OneEffectLookups&) = delete;
    Aperture::Resource::Effect* FindEffect(const std::string&) override { return effect_; }
    Aperture::Resource::iTexture* FindTexture(const std::string&) override { return nullptr; }

private:
    Aperture::Resource::Effect*& effect_;
};

}  // namespace benchsupport
