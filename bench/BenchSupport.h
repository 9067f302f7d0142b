// What the GL benchmarks share: the hand-written reference draw (quads in window pixels in
// one vertex buffer, one glDrawElements), the per-frame clocks (wall and the main thread's
// CPU), the JSON line and the picture comparison over several moving frames.
// Header-only; each benchmark includes it once. The caller owns the GL context, which must
// be current on the calling thread for every call.
#pragma once

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "engine/desktop/EGLView.h"
#include "engine/render/GLProgram.h"
#include "engine/render/ShaderCache.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/MatrixStack.h"
#include "engine/runtime/Types.h"

namespace bench {

// The benchmark's hidden window, set as the director's view; null with the reason on stderr.
// The engine's start-up lines go to stderr too, so standard output carries only the JSON lines.
// The caller's Application must exist already.
inline vn::EGLView* openHiddenWindow(const char* bench, int width, int height)
{
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "%s: DISPLAY is not set (an X display is needed)\n", bench);
        return nullptr;
    }
    auto* view = new vn::EGLView();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    bool made = false;
    {
        vn::ScopedLogCapture startLines;
        made = view->createWindow(bench, static_cast<float>(width), static_cast<float>(height), 1.0f);
        for (const std::string& line : startLines.lines())
            std::fprintf(stderr, "%s: %s\n", bench, line.c_str());
    }
    if (!made) {
        std::fprintf(stderr, "%s: no OpenGL window\n", bench);
        return nullptr;
    }
    vn::Director::instance()->setGLView(view);
    std::fprintf(stderr, "%s: %s, %s\n", bench, glGetString(GL_RENDERER), glGetString(GL_VERSION));
    return view;
}

// The reference draw: room for a fixed number of quads, the projection applied by the GPU,
// one draw call with 32-bit indices. Plain OpenGL calls only.
class ReferenceQuadDraw {
public:
    ReferenceQuadDraw(std::size_t quadCount, GLenum sourceBlend,
                      GLenum destinationBlend = GL_ONE_MINUS_SRC_ALPHA)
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

// What one side of a comparison costs per frame: wall-clock milliseconds, and the CPU
// milliseconds of the calling (main) thread alone, which a software renderer's own threads
// do not inflate.
struct FrameCost {
    double wallMs = 0.0;
    double cpuMs = 0.0;
};

// CPU time the calling thread has used, in milliseconds.
inline double threadCpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The lower of each figure of two measurements (the machine is shared: the best round counts).
inline FrameCost bestOf(const FrameCost& a, const FrameCost& b)
{
    return {std::min(a.wallMs, b.wallMs), std::min(a.cpuMs, b.cpuMs)};
}
constexpr FrameCost noMeasurementYet{1e30, 1e30};

// Cost per frame of path.frame(items) over frames frames, after one warm-up frame
// (buffers, driver caches, a batch node's first sort); every frame starts with glClear, the
// last ends with glFinish.
template <class Path, class Items> FrameCost costPerFrame(Path& path, Items& items, int frames)
{
    using Clock = std::chrono::steady_clock;
    glClear(GL_COLOR_BUFFER_BIT);
    path.frame(items);
    glFinish();
    const Clock::time_point start = Clock::now();
    const double cpuStart = threadCpuMilliseconds();
    for (int f = 0; f < frames; ++f) {
        glClear(GL_COLOR_BUFFER_BIT);
        path.frame(items);
    }
    glFinish();
    const std::chrono::duration<double, std::milli> elapsed = Clock::now() - start;
    return {elapsed.count() / frames, (threadCpuMilliseconds() - cpuStart) / frames};
}

// Wall-clock milliseconds per frame only (costPerFrame without the CPU figure).
template <class Path, class Items> double millisecondsPerFrame(Path& path, Items& items, int frames)
{
    return costPerFrame(path, items, frames).wallMs;
}

// One JSON line on standard output:
//   {"bench": name, "n": n, "ours_ms": x, "reference_ms": y, "ratio": x / y,
//    "ours_cpu_ms": a, "reference_cpu_ms": b, "cpu_ratio": a / b}
// the _ms figures wall-clock milliseconds per frame, the _cpu_ms ones the main thread's CPU.
inline void printComparison(const char* name, long n, const FrameCost& ours, const FrameCost& reference)
{
    std::printf("{\"bench\": \"%s\", \"n\": %ld, \"ours_ms\": %.3f, \"reference_ms\": %.3f, \"ratio\": %.3f, "
                "\"ours_cpu_ms\": %.3f, \"reference_cpu_ms\": %.3f, \"cpu_ratio\": %.3f}\n",
                name, n, ours.wallMs, reference.wallMs, ours.wallMs / reference.wallMs, ours.cpuMs,
                reference.cpuMs, ours.cpuMs / reference.cpuMs);
    std::fflush(stdout);
}

// The whole framebuffer as RGBA bytes, after glFinish.
inline std::vector<uint8_t> readFrame(int width, int height)
{
    std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    glFinish();
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// How many pixels of two frames differ in a colour channel.
inline std::size_t differingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.size(); i += 4)
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2])
            ++differing;
    return differing;
}

// Draws `frames` consecutive frames with each path, from the same start (each path moves
// its own items), and compares them pixel by pixel; reset() runs before each path's frame,
// so that the GL state one path leaves does not decide the other's picture. Reports on
// stderr and answers whether every frame was the same on both sides.
template <class Ours, class Reference, class Items, class Reset>
bool samePictures(const char* what, Ours& ours, Items oursItems, Reference& reference, Items referenceItems,
                  int width, int height, int frames, Reset reset)
{
    std::size_t worst = 0;
    int worstFrame = -1;
    for (int f = 0; f < frames; ++f) {
        reset();
        glClear(GL_COLOR_BUFFER_BIT);
        ours.frame(oursItems);
        const std::vector<uint8_t> a = readFrame(width, height);
        reset();
        glClear(GL_COLOR_BUFFER_BIT);
        reference.frame(referenceItems);
        const std::vector<uint8_t> b = readFrame(width, height);
        const std::size_t differing = differingPixels(a, b);
        if (differing > worst) {
            worst = differing;
            worstFrame = f;
        }
    }
    if (worst == 0) {
        std::fprintf(stderr, "%s: the same picture on both sides in each of %d moving frames\n", what,
                     frames);
        return true;
    }
    std::fprintf(stderr, "%s: the pictures differ, in %zu of %d pixels at frame %d (the worst of %d)\n", what,
                 worst, width * height, worstFrame, frames);
    return false;
}

} // namespace bench
