// What the GL benchmarks share: the hand-written reference draw (quads in window pixels in
// one vertex buffer, one glDrawElements), the per-frame clock and the picture comparison.
// Header-only; each benchmark includes it once. The caller owns the GL context, which must
// be current on the calling thread for every call.
#pragma once

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/render/GLProgram.h"
#include "engine/render/ShaderCache.h"
#include "engine/runtime/MatrixStack.h"
#include "engine/runtime/Types.h"

namespace bench {

// The reference draw: room for a fixed number of quads, the projection applied by the GPU,
// one draw call with 32-bit indices. Plain OpenGL calls only.
class ReferenceQuadDraw {
public:
    ReferenceQuadDraw(std::size_t quadCount, GLenum sourceBlend, GLenum destinationBlend = GL_ONE_MINUS_SRC_ALPHA)
        : quadCount_(quadCount), sourceBlend_(sourceBlend), destinationBlend_(destinationBlend),
          program_(vn::ShaderCache::instance()->programForKey(vn::GLProgram::shaderPositionTextureColor))
    {
        std::vector<GLuint> indices(quadCount * 6);
        for (std::size_t i = 0; i < quadCount; ++i) {
            const auto base = static_cast<GLuint>(i * 4);
            const GLuint quadIndices[6] = {base, base + 1, base + 2, base + 3, base + 2, base + 1};
            std::copy(quadIndices, quadIndices + 6, &indices[i * 6]);
        }
        glGenBuffers(2, buffers_);
        glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(vn::TexturedQuad) * quadCount), nullptr,
                     GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(GLuint) * indices.size()),
                     indices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        mvpLocation_ = glGetUniformLocation(program_->program(), "VN_MVPMatrix");
    }
    ~ReferenceQuadDraw() { glDeleteBuffers(2, buffers_); }
    ReferenceQuadDraw(const ReferenceQuadDraw&) = delete;
    ReferenceQuadDraw& operator=(const ReferenceQuadDraw&) = delete;

    // Draws quadCount quads from quads with the texture and the projection stack's top.
    void draw(GLuint texture, const vn::TexturedQuad* quads) { draw(texture, quads, quadCount_); }

    // Draws the first count quads (at most the room made at construction).
    void draw(GLuint texture, const vn::TexturedQuad* quads, std::size_t count)
    {
        count = std::min(count, quadCount_);
        const vn::Matrix4& projection = vn::MatrixStack::get(vn::MatrixMode::projection).top();
        glUseProgram(program_->program());
        glUniformMatrix4fv(mvpLocation_, 1, GL_FALSE, projection.m);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glEnable(GL_BLEND);
        glBlendFunc(sourceBlend_, destinationBlend_);
        glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sizeof(vn::TexturedQuad) * count), quads);
        for (GLuint i = 0; i < 3; ++i)
            glEnableVertexAttribArray(i);
        const GLsizei stride = sizeof(vn::TexturedVertex);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(12));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(16));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_INT, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

private:
    std::size_t quadCount_;
    GLenum sourceBlend_;
    GLenum destinationBlend_;
    vn::GLProgram* program_;
    GLuint buffers_[2] = {0, 0};
    GLint mvpLocation_ = -1;
};

// Milliseconds per frame of path.frame(items) over frames frames, after one warm-up frame
// (buffers, driver caches, a batch node's first sort); every frame starts with glClear, the last ends with
// glFinish.
template <class Path, class Items> double millisecondsPerFrame(Path& path, Items& items, int frames)
{
    using Clock = std::chrono::steady_clock;
    glClear(GL_COLOR_BUFFER_BIT);
    path.frame(items);
    glFinish();
    const Clock::time_point start = Clock::now();
    for (int f = 0; f < frames; ++f) {
        glClear(GL_COLOR_BUFFER_BIT);
        path.frame(items);
    }
    glFinish();
    const std::chrono::duration<double, std::milli> elapsed = Clock::now() - start;
    return elapsed.count() / frames;
}

// The whole framebuffer as RGBA bytes, after glFinish.
inline std::vector<uint8_t> readFrame(int width, int height)
{
    std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    glFinish();
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// How many pixels of two frames differ by more than 2 in a colour channel.
inline std::size_t differingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (std::abs(a[i + c] - b[i + c]) > 2) {
                ++differing;
                break;
            }
    return differing;
}

}  // namespace bench
