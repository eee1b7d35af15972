// The executor's programs: each effect pass's GLSL compiled and linked, its uniforms and
// samplers found by name once, and their values set from the effect at every draw.
#include "platform/sdl/GlExecutor.h"

#define GL_GLEXT_PROTOTYPES 1
#include <SDL_opengl.h>

#include <algorithm>
#include <cstring>

#include "platform/gfx/Device.h"
#include "platform/sdl/GlPrelude.h"
#include "platform/sdl/GlProgram.h"

namespace platform::sdl {
namespace {

// The stage's source: version, stage, prelude, the file's GLSL, and a main calling the function.
std::string StageSource(const char* stage, const std::string& glsl, const std::string& function) {
    // The stage macro (QV_VERTEX or QV_FRAGMENT) lets one GLSL text hold both stages behind
    // preprocessor tests, and the appended main only calls the pass's entry function: for a
    // function named Shade the text ends with "void main() { Shade(); }". The version line has to
    // come first, so the prelude and the effect's code follow it.
    return std::string("#version 330 core\n#define ") + stage + " 1\n" + kGlslPrelude + glsl + "void main() { " +
           function + "(); }\n";
}

// Scalars, vectors and matrices need the exact GL type, so a float4 parameter against a vec3
// uniform gives false and that uniform is left unset; a texture parameter fits either a 2D or a 2D
// array sampler.
bool Matches(gfx::ParamType type, GLenum glType) {
    switch (type) {
        case gfx::ParamType::kFloat:
            return glType == GL_FLOAT;
        case gfx::ParamType::kInt:
            return glType == GL_INT;
        case gfx::ParamType::kBool:
            return glType == GL_BOOL;
        case gfx::ParamType::kFloat4:
            return glType == GL_FLOAT_VEC4;
        case gfx::ParamType::kFloat4x4:
            return glType == GL_FLOAT_MAT4;
        case gfx::ParamType::kTexture:
            return glType == GL_SAMPLER_2D || glType == GL_SAMPLER_2D_ARRAY;
    }
    return false;
}

// A compiler log on one line.
std::string OneLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    // Trailing breaks and spaces are cut first, so "a\nb\n" becomes "a b" and does not end in a
    // space.
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

}  // namespace

void GlExecutor::CreateText() {
    std::string error;
    // A failure is only logged, not returned.
    if (!text_.Create(&error)) Log("Text is not drawn on OpenGL: " + OneLine(error));
}

void GlExecutor::CreateSamplers() {
    // One sampler object for each mix of three settings, with bit 1 for linear, bit 2 for wrap and
    // bit 4 for mipmapped, so linear wrapping without mipmaps is index 3; bound samplers override
    // the texture's own filter and wrap.
    glGenSamplers(static_cast<GLsizei>(samplers_.size()), samplers_.data());
    for (int i = 0; i < static_cast<int>(samplers_.size()); ++i) {
        const bool linear = i & 1, wrap = i & 2, mipmapped = i & 4;
        const GLuint s = samplers_[i];
        glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER,
                            mipmapped ? (linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST)
                                      : (linear ? GL_LINEAR : GL_NEAREST));
        const GLint address = wrap ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glSamplerParameteri(s, GL_TEXTURE_WRAP_S, address);
        glSamplerParameteri(s, GL_TEXTURE_WRAP_T, address);
        glSamplerParameteri(s, GL_TEXTURE_WRAP_R, address);
    }
}

unsigned GlExecutor::SamplerObject(bool linear, bool wrap, bool mipmapped) {
    // Same bit layout as CreateSamplers: nearest, clamped and mipmapped picks index 4.
    return samplers_[(linear ? 1 : 0) | (wrap ? 2 : 0) | (mipmapped ? 4 : 0)];
}

void GlExecutor::EffectCreated(const gfx::Effect& effect) { CompileEffect(effect, true); }

void GlExecutor::EffectDestroyed(const gfx::Effect& effect) {
    auto it = programs_.find(&effect);
    if (it != programs_.end()) {
        for (auto& technique : it->second)
            for (Program& p : technique)
                if (p.name) glDeleteProgram(p.name);
        programs_.erase(it);
    }
    // Cleared so that a later effect at the same address is warned about again.
    warned_.erase(&effect);
}

// Every technique and pass gets a slot, and a pass with no program or whose GLSL fails to link
// keeps name 0. Only the first failure goes into the message, and warned_ keeps an effect from
// being logged twice; with log false nothing is logged.
void GlExecutor::CompileEffect(const gfx::Effect& effect, bool log) {
    const gfx::EffectDescription& d = effect.Description();
    EffectPrograms programs(d.techniques.size());
    std::string problem;
    bool anyProgram = false;
    for (size_t t = 0; t < d.techniques.size(); ++t) {
        const gfx::TechniqueDescription& technique = d.techniques[t];
        programs[t].resize(technique.passes.size());
        for (size_t p = 0; p < technique.passes.size(); ++p) {
            if (p >= technique.programs.size() || !technique.programs[p].HasProgram()) continue;
            anyProgram = true;
            const gfx::PassProgram& pass = technique.programs[p];
            const std::string where = technique.name + "/" + technique.passes[p];
            std::string error;
            const GLuint program =
                LinkProgram(StageSource("QV_VERTEX", d.glsl, pass.vertexFunction).c_str(),
                            StageSource("QV_FRAGMENT", d.glsl, pass.fragmentFunction).c_str(), &error);
            if (!program) {
                if (problem.empty()) problem = where + " does not compile: " + OneLine(error);
                continue;
            }
            Program& out = programs[t][p];
            out.name = program;
            // The program has to be current for glUniform1i to fix each sampler's unit; units are
            // handed out in the order the driver lists active uniforms, and only to matched
            // texture parameters.
            glUseProgram(program);
            GLint active = 0;
            glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &active);
            int unit = 0;
            for (GLint u = 0; u < active; ++u) {
                char name[256] = {};
                GLint size = 0;
                GLenum type = 0;
                glGetActiveUniform(program, static_cast<GLuint>(u), sizeof name, nullptr, &size, &type, name);
                std::string base = name;
                // An array uniform is listed as name[0]; the bare name is what the effect and the
                // location lookup use.
                if (size_t bracket = base.find('['); bracket != std::string::npos) base.erase(bracket);
                const GLint location = glGetUniformLocation(program, base.c_str());
                if (location < 0) continue;
                // The clip planes and the row sign are fed from the executor's and the device's
                // state at each draw, never from effect parameters.
                if (base == "qv_clip_planes") {
                    out.clipPlanes = location;
                    continue;
                }
                if (base == "qv_y_sign") {
                    out.ySign = location;
                    continue;
                }
                const gfx::ParamValue* value = effect.GetValue(base);
                if (!value || !Matches(value->type, type)) continue;
                if (value->type == gfx::ParamType::kTexture) {
                    glUniform1i(location, unit);
                    const gfx::SamplerDescription settings = d.SamplerFor(base);
                    out.samplers.push_back(
                        {unit++, value, settings.linear, settings.wrap, type == GL_SAMPLER_2D_ARRAY});
                } else {
                    out.uniforms.push_back(
                        {location, value, type,
                         static_cast<int>(std::min<uint32_t>(static_cast<uint32_t>(size), value->count))});
                }
            }
            glUseProgram(0);
        }
    }
    // Replaces any earlier entry for the same effect.
    programs_[&effect] = std::move(programs);
    const std::string name = effect.Name().empty() ? std::string("(from text)") : effect.Name();
    if (!log || warned_.count(&effect)) return;
    // With no pass program at all, "has no GLSL" is the reported problem.
    if (!anyProgram) problem = "has no GLSL";
    if (problem.empty()) return;
    warned_.insert(&effect);
    Log("Effect \"" + name + "\" " + problem + "; its draws are skipped on OpenGL");
}

void GlExecutor::SetUniforms(const gfx::Device& device, const Program& program) {
    for (const Uniform& u : program.uniforms) {
        // Values are held as floats whatever their type; int and bool uniforms take the default
        // branch, converted to ints in a scratch vector reused from draw to draw.
        const float* f = u.value->floats.data();
        switch (u.type) {
            case GL_FLOAT:
                glUniform1fv(u.location, u.count, f);
                break;
            case GL_FLOAT_VEC4:
                glUniform4fv(u.location, u.count, f);
                break;
            case GL_FLOAT_MAT4:
                glUniformMatrix4fv(u.location, u.count, GL_FALSE, f);
                break;
            default:
                intScratch_.assign(f, f + u.count);
                glUniform1iv(u.location, u.count, intScratch_.data());
                break;
        }
    }
    if (program.clipPlanes >= 0) {
        // A plane left off is all zeros, which keeps every vertex: some drivers clip with the
        // distances written whether the plane is enabled or not.
        float planes[4 * gfx::Device::kMaxClipPlanes] = {};
        const uint32_t enabled = device.GetRenderState(gfx::kRsClipPlaneEnable);
        for (uint32_t i = 0; i < gfx::Device::kMaxClipPlanes; ++i)
            if ((enabled >> i) & 1) std::memcpy(planes + 4 * i, device.ClipPlane(i), 16);
        glUniform4fv(program.clipPlanes, gfx::Device::kMaxClipPlanes, planes);
    }
    // 1 when the bound target is the window's back buffer and -1 for the executor's own targets,
    // whose rows run the other way round.
    if (program.ySign >= 0) glUniform1f(program.ySign, windowTarget_ ? 1.0f : -1.0f);
    for (const Sampler& s : program.samplers) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + s.unit));
        // A missing texture, one whose format has no GL mapping, or one of the other kind (a
        // volume on a 2D sampler) leaves the unit with nothing bound.
        const GlTexture* t = s.value->texture ? TextureOf(*s.value->texture) : nullptr;
        const GLenum target = s.volume ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
        if (!t || t->target != target) {
            glBindTexture(target, 0);
            continue;
        }
        glBindTexture(target, t->name);
        // Mipmapping comes from the texture, so one parameter can get different sampler objects
        // for different textures; sampler units equal texture units.
        glBindSampler(static_cast<GLuint>(s.unit), SamplerObject(s.linear, s.wrap, t->mipmapped));
    }
    // Unit 0 is left active after higher units were bound.
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace platform::sdl
