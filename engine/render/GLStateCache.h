// GLStateCache: engine-wide memory of the OpenGL state the engine changes (current program,
// texture of unit 0, blend factors, enabled vertex attributes) and of the window's stencil
// bits, so that a call that would set what is already set never reaches OpenGL. Every such
// state change of the engine goes through these functions; code that changes that state behind their back
// must put it back (invalidateState() also resets the matrix stacks, so it is no mid-frame remedy). Main
// thread only, no locking; nothing here owns GL objects.
//
//     GLStateCache::useProgram(program->program());   // glUseProgram only on a change
//     GLStateCache::bindTexture(textureName);         // glActiveTexture + glBindTexture on a change
//     GLStateCache::setBlendFactors(BlendFactors::alphaPremultiplied);
//     GLStateCache::enableVertexAttributes(ATTRIB_POSITION | ATTRIB_COLOR | ATTRIB_TEX_COORDS);
#pragma once

#include <GL/glew.h>

#include <cstdint>

#include "engine/runtime/Types.h"

namespace vn {

// Flag bits for enableVertexAttributes; bit i stands for attribute location i.
enum VertexAttribFlags : uint32_t {
    ATTRIB_NONE = 0,
    ATTRIB_POSITION = 1,
    ATTRIB_COLOR = 2,
    ATTRIB_TEX_COORDS = 4,
    ATTRIB_POS_COLOR_TEX = ATTRIB_POSITION | ATTRIB_COLOR | ATTRIB_TEX_COORDS,
};

namespace GLStateCache {

constexpr int textureUnits = 16; // units remembered; the engine only ever uses unit 0

void useProgram(GLuint program);
// Binds the name as a 2-D texture of unit 0 (selecting GL_TEXTURE0 first).
void bindTexture(GLuint texture);
// Forgets the unit-0 texture if it is this name, then deletes the texture.
void deleteTexture(GLuint texture);
// Forgets the current program if it is this one, then deletes the program.
void deleteProgram(GLuint program);
// (GL_ONE, GL_ZERO) disables blending; any other pair enables it with these factors.
void setBlendFactors(GLenum source, GLenum destination);
inline void setBlendFactors(const BlendFactors& blend)
{
    setBlendFactors(blend.src, blend.dst);
}
// Enables attribute locations 0, 1, 2 whose bit is set and disables those whose bit is clear.
void enableVertexAttributes(uint32_t flags);

// Stencil bits of the window's framebuffer, recorded by the GL view once its window exists
// (0 until then, or when the window has no stencil buffer). Clipping layouts take one bit
// per nesting level. invalidateState() keeps it: it belongs to the window, not to the state.
void setStencilBits(int bits);
int stencilBits();

// Resets the three matrix stacks to one identity matrix each and forgets everything
// remembered (program, textures and blend factors unknown, attributes disabled) without
// calling OpenGL. The director calls it when it shuts down.
void invalidateState();
inline void invalidateStateCache()
{
    invalidateState();
}

// Called by the director when it sets a new projection. Nothing needs marking: programs
// compare the matrix bytes on every upload, so the new projection reaches each of them.
inline void setProjectionMatrixDirty() {}

// What the cache believes; for tests and diagnostics. knownProgram answers false while the
// current program is unknown (at start and after invalidateState).
bool knownProgram(GLuint* program);
bool knownTexture(GLuint* texture);
bool knownBlendFactors(BlendFactors* blend);
uint32_t enabledVertexAttributes();

} // namespace GLStateCache
} // namespace vn
