#pragma once
// An executor that writes down every draw with the render states the device holds at that
// moment, as a real renderer would see them, installed for the life of an `Installed`.
#include <map>
#include <string>
#include <vector>

#include "platform/gfx/Device.h"
#include "platform/gfx/Effect.h"
#include "platform/gfx/Executor.h"

namespace gfxtest {

// What one draw ran with: its effect, its technique and the render states a renderer reads, and
// how many triangles it drew (indexed draws).
struct DrawSeen {
    std::string technique;
    std::map<uint32_t, uint32_t> states;
    std::string effect;
    uint32_t triangles = 0;
};

// The cull mode a draw ran with, as the effect files name it.
inline std::string CullName(const DrawSeen& draw) {
    const uint32_t cull = draw.states.at(platform::gfx::kRsCullMode);
    return cull == platform::gfx::kCullCw ? "cw" : cull == platform::gfx::kCullCcw ? "ccw" : "none";
}

struct StateRecorder : platform::gfx::Executor {
    std::vector<DrawSeen> draws;
    void Draw(const platform::gfx::Device& device, const platform::gfx::Command& command) override {
        using namespace platform::gfx;
        const ActivePass& pass = device.ActiveEffectPass();
        DrawSeen seen;
        if (pass.effect && pass.technique < pass.effect->Description().techniques.size()) {
            seen.technique = pass.effect->Description().techniques[pass.technique].name;
            seen.effect = pass.effect->Name();
        }
        for (uint32_t s : {kRsZEnable, kRsZWriteEnable, kRsAlphaBlendEnable, kRsSrcBlend, kRsDestBlend, kRsCullMode})
            seen.states[s] = device.GetRenderState(s);
        if (command.op == Op::kDrawIndexedPrimitive) seen.triangles = command.a[5];
        draws.push_back(seen);
    }
    void Clear(const platform::gfx::Device&, uint32_t, uint32_t, float, uint32_t, const platform::gfx::Rect*) override {
    }
    void StretchRect(const platform::gfx::Device&, const platform::gfx::Surface&, const platform::gfx::Surface&,
                     const platform::gfx::Rect&) override {}
    void Text(const platform::gfx::Device&, const platform::gfx::Font&, const platform::gfx::Command&) override {}
    void Present(const platform::gfx::Device&) override {}
    void Reset(const platform::gfx::Device&) override {}
    void ObjectDestroyed(const platform::gfx::DeviceObject&) override {}
    void EffectCreated(const platform::gfx::Effect&) override {}
    void EffectDestroyed(const platform::gfx::Effect&) override {}
};

struct Installed {
    explicit Installed(platform::gfx::Executor* executor) : executor(executor) { platform::gfx::SetExecutor(executor); }
    ~Installed() { platform::gfx::RemoveExecutor(executor); }
    platform::gfx::Executor* executor;
};

}  // namespace gfxtest
