/*
 * Draws recorded text on OpenGL by turning each visible character into two triangles. Their
 * corners carry both pixel positions and positions inside a glyph cell. The fragment shader uses
 * those to fetch the cell's texel from a one-row texture of all glyphs, and it discards what falls
 * outside the text's rectangle. Create builds the program, the vertex array with its buffer, and
 * that texture; Draw refills the buffer and draws; Release frees all three. Draw does nothing
 * until Create has succeeded, and both Create and Draw change OpenGL state only inside a
 * SavedState, which puts it back when they return.
 */
#include "platform/sdl/GlText.h"

#define GL_GLEXT_PROTOTYPES 1
#include <SDL_opengl.h>

#include <array>

#include "platform/sdl/GlProgram.h"
#include "platform/sdl/GlyphTable.h"

namespace platform::sdl {
namespace {

// Each glyph sits in a cell of the texture with a blank column to its right, two blank rows
// above and one below, so that neighbouring characters and lines stay apart when scaled.
constexpr int kCellColumns = kGlyphColumns + 1;
constexpr int kCellRows = kGlyphRows + 3;
// The texture row that a glyph's first row lands on; it must equal the blank rows above that
// kCellRows counts.
constexpr int kGlyphTop = 2;
// Must match the three attribute pointers in Create and the five floats Draw pushes for each
// vertex.
constexpr int kFloatsPerVertex = 5;  // pixel x, y; cell texel x, y; glyph index

// Maps pixels to clip space, so x from 0 to target.x becomes -1 to 1. For the window, y is
// negated: with a 480-row target, pixel y 0 gives at.y -1 and a position of +1, the top edge.
const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 pixel;
layout(location = 1) in vec2 cellTexel;
layout(location = 2) in float glyph;
uniform vec2 target;
uniform bool window;
out vec2 texel;
flat out int glyphIndex;
void main() {
    texel = cellTexel;
    glyphIndex = int(glyph);
    // Pixel row 0 is the top: the first row of a framebuffer object, the last of the window.
    vec2 at = pixel / target * 2.0 - 1.0;
    gl_Position = vec4(at.x, window ? -at.y : at.y, 0.0, 1.0);
}
)";

// CELL_COLUMNS and CELL_ROWS are not defined in this source, so it compiles only after
// WithCellSize adds them. The interpolated texel runs from 0 to CELL_COLUMNS across and 0 to
// CELL_ROWS down, and floor and clamp keep it inside the glyph's own cell at the quad's edges. The
// clip test uses the same top-down pixel rows as the vertices.
const char* const kFragmentShader = R"(#version 330 core
in vec2 texel;
flat in int glyphIndex;
uniform sampler2D glyphs;
uniform vec4 colour;
uniform vec4 clip;  // left, top, right, bottom in pixels
uniform vec2 target;
uniform bool window;
layout(location = 0) out vec4 result;
void main() {
    vec2 pixel = vec2(gl_FragCoord.x, window ? target.y - gl_FragCoord.y : gl_FragCoord.y);
    if (pixel.x < clip.x || pixel.x >= clip.z || pixel.y < clip.y || pixel.y >= clip.w) discard;
    ivec2 at = clamp(ivec2(floor(texel)), ivec2(0), ivec2(CELL_COLUMNS - 1, CELL_ROWS - 1));
    if (texelFetch(glyphs, ivec2(glyphIndex * CELL_COLUMNS + at.x, at.y), 0).r < 0.5) discard;
    result = colour;
}
)";

// What Draw and Create change, read before and put back after.
class SavedState {
public:
    // Reads the active unit first, then switches to unit 0, because the texture and sampler
    // bindings it reads belong to whichever unit is active.
    SavedState() {
        glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray_);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer_);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture_);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture0_);
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler0_);
        glGetIntegerv(GL_VIEWPORT, viewport_);
        glGetIntegerv(GL_BLEND_SRC_RGB, &blend_[0]);
        glGetIntegerv(GL_BLEND_DST_RGB, &blend_[1]);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &blend_[2]);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &blend_[3]);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &blend_[4]);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blend_[5]);
        glGetBooleanv(GL_COLOR_WRITEMASK, colourMask_);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment_);
        for (size_t i = 0; i < kCapabilities.size(); ++i) enabled_[i] = glIsEnabled(kCapabilities[i]);
    }
    ~SavedState() {
        for (size_t i = 0; i < kCapabilities.size(); ++i) {
            if (enabled_[i])
                glEnable(kCapabilities[i]);
            else
                glDisable(kCapabilities[i]);
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment_);
        glColorMask(colourMask_[0], colourMask_[1], colourMask_[2], colourMask_[3]);
        glBlendEquationSeparate(blend_[4], blend_[5]);
        glBlendFuncSeparate(blend_[0], blend_[1], blend_[2], blend_[3]);
        glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
        // Unit 0 must be active again so that its sampler and texture go back to what was read,
        // before the saved active unit returns.
        glActiveTexture(GL_TEXTURE0);
        glBindSampler(0, sampler0_);
        glBindTexture(GL_TEXTURE_2D, texture0_);
        glActiveTexture(activeTexture_);
        glBindBuffer(GL_ARRAY_BUFFER, arrayBuffer_);
        glBindVertexArray(vertexArray_);
        glUseProgram(program_);
    }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

    // Everything that could hide the text or shape it otherwise; the engine's clip planes among
    // them.
    static constexpr std::array<GLenum, 11> kCapabilities = {
        GL_BLEND,          GL_DEPTH_TEST,     GL_STENCIL_TEST,   GL_CULL_FACE,      GL_SCISSOR_TEST,  GL_CLIP_DISTANCE0,
        GL_CLIP_DISTANCE1, GL_CLIP_DISTANCE2, GL_CLIP_DISTANCE3, GL_CLIP_DISTANCE4, GL_CLIP_DISTANCE5};

private:
    GLint program_ = 0, vertexArray_ = 0, arrayBuffer_ = 0, activeTexture_ = 0, texture0_ = 0, sampler0_ = 0;
    GLint viewport_[4] = {}, blend_[6] = {}, unpackAlignment_ = 4;
    GLboolean colourMask_[4] = {};
    // One flag for each entry of kCapabilities, in the same order, read in the constructor and
    // reapplied in the destructor.
    GLboolean enabled_[kCapabilities.size()] = {};
};

// Inserts the cell-size defines just after the first line, because GLSL requires #version before
// anything else and the fragment shader's first line is that directive.
std::string WithCellSize(const char* source) {
    const std::string defines = "#define CELL_COLUMNS " + std::to_string(kCellColumns) + "\n#define CELL_ROWS " +
                                std::to_string(kCellRows) + "\n";
    std::string text = source;
    const size_t afterVersion = text.find('\n') + 1;
    return text.insert(afterVersion, defines);
}

}  // namespace

// Releasing first means a second Create replaces what an earlier one built instead of leaking it.
bool GlText::Create(std::string* error) {
    Release();
    SavedState saved;
    // On failure, nothing else is built and the SavedState still restores the state.
    program_ = LinkProgram(kVertexShader, WithCellSize(kFragmentShader).c_str(), error);
    if (!program_) return false;
    targetLocation_ = glGetUniformLocation(program_, "target");
    colourLocation_ = glGetUniformLocation(program_, "colour");
    clipLocation_ = glGetUniformLocation(program_, "clip");
    windowLocation_ = glGetUniformLocation(program_, "window");
    // The program must be current for glUniform1i. The glyphs sampler reads unit 0, where Draw
    // binds the texture. A uniform location of -1 makes its later glUniform calls do nothing.
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "glyphs"), 0);

    glGenVertexArrays(1, &vertexArray_);
    glGenBuffers(1, &buffer_);
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    // A stride of 20 bytes: the pixel position at byte 0, the cell texel at 8 and the glyph index
    // at 16.
    const GLsizei stride = kFloatsPerVertex * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(4 * sizeof(float)));

    // One row of cells, a byte per texel: 255 where the glyph is lit.
    const int width = kGlyphCount * kCellColumns;
    // Starts all zero, so the blank column and rows of every cell read as unlit.
    std::vector<uint8_t> texels(static_cast<size_t>(width) * kCellRows, 0);
    for (int glyph = 0; glyph < kGlyphCount; ++glyph) {
        const uint8_t* rows = GlyphRows(glyph);
        // Bit 0x10 is a row's leftmost column and each next column is one bit lower. A set bit
        // lights texel (glyph * kCellColumns + column, kGlyphTop + row); for glyph 2, row 0,
        // column 1 that is x = 2 * kCellColumns + 1, y = 2.
        for (int row = 0; row < kGlyphRows; ++row)
            for (int column = 0; column < kGlyphColumns; ++column)
                if (rows[row] & (0x10 >> column))
                    texels[static_cast<size_t>(kGlyphTop + row) * width + glyph * kCellColumns + column] = 255;
    }
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Read with texelFetch; a single level without mipmaps keeps the texture complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Rows are width bytes long, which need not be a multiple of 4, so alignment 1 reads them
    // tightly packed; SavedState puts back the old alignment.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, kCellRows, 0, GL_RED, GL_UNSIGNED_BYTE, texels.data());
    return true;
}

// Each name is deleted only when set and then zeroed, so a repeated Release, or the one Create
// begins with, deletes nothing twice.
void GlText::Release() {
    if (program_) glDeleteProgram(program_);
    if (vertexArray_) glDeleteVertexArrays(1, &vertexArray_);
    if (buffer_) glDeleteBuffers(1, &buffer_);
    if (texture_) glDeleteTextures(1, &texture_);
    program_ = vertexArray_ = buffer_ = texture_ = 0;
}

void GlText::Draw(const gfx::Command& text, uint32_t cellWidth, uint32_t lineHeight, int targetWidth, int targetHeight,
                  bool window) {
    // Returns before touching any state when nothing could be drawn, including when Create never
    // succeeded.
    if (!program_ || cellWidth == 0 || lineHeight == 0 || targetWidth <= 0 || targetHeight <= 0) return;
    // The rectangle's edges are stored as unsigned words; going through int32_t keeps negative
    // edges negative, so 0xFFFFFFF6 becomes -10.
    const float left = static_cast<float>(static_cast<int32_t>(text.a[0]));
    const float top = static_cast<float>(static_cast<int32_t>(text.a[1]));
    const float right = static_cast<float>(static_cast<int32_t>(text.a[2]));
    const float bottom = static_cast<float>(static_cast<int32_t>(text.a[3]));
    const float width = static_cast<float>(cellWidth), height = static_cast<float>(lineHeight);

    // Rebuilt on every call; clear keeps the vector's capacity for the next call.
    vertices_.clear();
    float x = left, y = top;
    for (const char ch : text.name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // With cellWidth 8, lineHeight 16 and the rectangle at (10, 20), "ab\nc" places a at (10,
        // 20), b at (18, 20) and c at (10, 36).
        if (c == '\n') {
            x = left;
            y += height;
            continue;
        }
        const int glyph = GlyphIndex(c);
        // Spaces and control characters (any byte up to ' ') only advance x. A cell partly outside
        // the rectangle is still emitted and the fragment shader's clip cuts it; a cell wholly
        // outside adds nothing.
        const bool shown = c > ' ' && x < right && x + width > left && y < bottom && y + height > top;
        if (shown) {
            const float g = static_cast<float>(glyph);
            const float corners[4][4] = {{x, y, 0, 0},
                                         {x + width, y, kCellColumns, 0},
                                         {x, y + height, 0, kCellRows},
                                         {x + width, y + height, kCellColumns, kCellRows}};
            // Two triangles for each glyph, with corners 0-1-2 and 2-1-3, and the glyph index
            // after each vertex: 6 vertices, 30 floats.
            for (const int corner : {0, 1, 2, 2, 1, 3}) {
                vertices_.insert(vertices_.end(), corners[corner], corners[corner] + 4);
                vertices_.push_back(g);
            }
        }
        x += width;
    }
    // Nothing is visible, so no state is saved or changed.
    if (vertices_.empty()) return;

    SavedState saved;
    // Every listed capability is turned off and then blending alone is turned back on, so only the
    // text's alpha affects the result and nothing tests or clips it.
    for (const GLenum capability : SavedState::kCapabilities) glDisable(capability);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The viewport covers the whole target, so the shaders' pixel-to-clip mapping, which divides
    // by the same size, lines up with real pixels.
    glViewport(0, 0, targetWidth, targetHeight);

    glUseProgram(program_);
    glUniform2f(targetLocation_, static_cast<float>(targetWidth), static_cast<float>(targetHeight));
    glUniform1i(windowLocation_, window ? 1 : 0);
    // The colour word holds alpha in bits 24-31, then red, green and blue. For example, 0x80FF0000
    // gives red 1, green 0, blue 0 and alpha 128/255, about 0.5.
    const uint32_t colour = text.a[4];
    glUniform4f(colourLocation_, ((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f,
                (colour & 0xFF) / 255.0f, (colour >> 24) / 255.0f);
    glUniform4f(clipLocation_, left, top, right, bottom);
    glActiveTexture(GL_TEXTURE0);
    // Unbinding any sampler object on unit 0 leaves the texture's own parameters in force.
    glBindSampler(0, 0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    // The buffer is given new data on every draw; the count drawn is the floats divided by five,
    // six for each visible glyph.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(float)), vertices_.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size() / kFloatsPerVertex));
}

}  // namespace platform::sdl
