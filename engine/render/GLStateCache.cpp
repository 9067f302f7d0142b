/*
 * Filters OpenGL state changes: each setter compares the request with the value remembered in one
 * shared State and calls OpenGL only when they differ, recording the new value first. Values not
 * yet known are empty optionals, so a first request gets through. The delete functions drop a
 * matching entry before deleting the object, and the query functions read the same record without
 * calling OpenGL. The stencil bit count is a plain stored number that no setter consults.
 */
#include "engine/render/GLStateCache.h"

#include <optional>

#include "engine/render/GLCalls.h"
#include "engine/runtime/MatrixStack.h"

namespace vn::GLStateCache {

namespace {
constexpr int vertexAttributeCount = 3; // locations 0, 1, 2: position, colour, texture coordinates

// "Unknown" is an empty optional: the first request of any value then reaches OpenGL.
struct State {
    std::optional<GLuint> program;
    std::optional<GLuint> textures[textureUnits];
    std::optional<BlendFactors> blend;
    bool attributeEnabled[vertexAttributeCount] = {false, false, false};
};

State& state()
{
    static State s;
    return s;
}

int framebufferStencilBits = 0; // apart from State: invalidateState() keeps it
} // namespace

void setStencilBits(int bits)
{
    framebufferStencilBits = bits > 0 ? bits : 0;
}

int stencilBits()
{
    return framebufferStencilBits;
}

void useProgram(GLuint program)
{
    State& s = state();
    // An empty optional compares unequal to every value, 0 included, so useProgram(0) still
    // reaches OpenGL while the program is unknown.
    if (s.program == program)
        return;
    s.program = program;
    gl::useProgram(program);
}

void bindTexture(GLuint texture)
{
    State& s = state();
    if (s.textures[0] == texture)
        return;
    s.textures[0] = texture;
    // glBindTexture acts on whichever unit is active, so unit 0 is selected first.
    gl::activeTexture(GL_TEXTURE0);
    gl::bindTexture(GL_TEXTURE_2D, texture);
}

void deleteTexture(GLuint texture)
{
    State& s = state();
    // OpenGL may hand a deleted name out again; if it stayed remembered, bindTexture would skip
    // the new texture that carries it.
    if (s.textures[0] == texture)
        s.textures[0].reset();
    gl::deleteTextures(1, &texture);
}

void deleteProgram(GLuint program)
{
    State& s = state();
    if (s.program == program)
        s.program.reset();
    gl::deleteProgram(program);
}

void setBlendFactors(GLenum source, GLenum destination)
{
    State& s = state();
    const BlendFactors wanted{source, destination};
    if (s.blend == wanted)
        return;
    s.blend = wanted;
    // This pair writes the source colour unchanged, which equals no blending. The factors need not
    // be set here, since the next different pair sets both of them anyway.
    if (wanted == BlendFactors::disabled) {
        gl::disable(GL_BLEND);
    } else {
        gl::enable(GL_BLEND);
        gl::blendFunc(source, destination);
    }
}

void enableVertexAttributes(uint32_t flags)
{
    State& s = state();
    for (int i = 0; i < vertexAttributeCount; ++i) {
        const bool wanted = (flags & (1u << i)) != 0;
        // Going from flags 3 to 5 leaves location 0 alone, disables location 1 and enables
        // location 2.
        if (s.attributeEnabled[i] == wanted)
            continue;
        s.attributeEnabled[i] = wanted;
        if (wanted)
            gl::enableVertexAttribArray(static_cast<GLuint>(i));
        else
            gl::disableVertexAttribArray(static_cast<GLuint>(i));
    }
}

void invalidateState()
{
    MatrixStack::get(MatrixMode::modelView).reset();
    MatrixStack::get(MatrixMode::projection).reset();
    MatrixStack::get(MatrixMode::texture).reset();
    state() = State{};
}

bool knownProgram(GLuint* program)
{
    const State& s = state();
    // The output is written only for a known program; a null pointer is allowed when just the
    // answer matters.
    if (s.program && program)
        *program = *s.program;
    return s.program.has_value();
}

bool knownTexture(GLuint* texture)
{
    const State& s = state();
    if (s.textures[0] && texture)
        *texture = *s.textures[0];
    return s.textures[0].has_value();
}

bool knownBlendFactors(BlendFactors* blend)
{
    const State& s = state();
    if (s.blend && blend)
        *blend = *s.blend;
    return s.blend.has_value();
}

uint32_t enabledVertexAttributes()
{
    const State& s = state();
    uint32_t flags = 0;
    for (int i = 0; i < vertexAttributeCount; ++i)
        if (s.attributeEnabled[i])
            flags |= 1u << i;
    return flags;
}

} // namespace vn::GLStateCache
