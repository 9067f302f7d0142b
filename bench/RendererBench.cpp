// Renderer throughput: N moving sprites of one texture per frame, filled and drawn through
// quad commands and the renderer ("ours"), against a hand-written path in the same process
// and context that writes the same quads into one vertex buffer and draws them with one
// glDrawElements ("reference"). The quads are 16 x 16 pixels, and 1 x 1 for a lightly filled
// case that shows the cost of the path rather than of filling pixels in a software renderer.
// Both run in a hidden window and end each frame with glFinish before the clock stops. First
// both paths must draw the same pictures over several moving frames (exit status 1
// otherwise). Prints one JSON line per size and N:
//   {"bench": "renderer_moving_quads" (+ "_1px"), "n": N, "ours_ms": x, "reference_ms": y,
//    "ratio": x / y, "ours_cpu_ms": a, "reference_cpu_ms": b, "cpu_ratio": a / b}
// with milliseconds per frame (the best of several rounds), wall-clock and the main thread's
// CPU. Needs an X display. Arguments narrow a run, e.g. for a profiler:
//   bench_renderer [16 | 1] [N [frames]]
#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/QuadCommand.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderCache.h"
#include "engine/runtime/MatrixStack.h"

namespace {

using vn::ColorRGBA;
using vn::GLProgram;
using vn::Matrix4;
using vn::TexturedQuad;

constexpr int windowWidth = 800;
constexpr int windowHeight = 600;
constexpr int rounds = 5;         // the best round counts: the machine is shared
constexpr int comparedFrames = 6; // moving frames whose pictures must agree

// Lower left corner and speed in whole pixels, so that every quad edge lies on the pixel
// grid on both paths (no pixel centre on an edge, where rounding could decide).
struct Sprite {
    float x, y, vx, vy;
};

struct Sprites {
    std::vector<Sprite> list;
    float side; // quad side in pixels
};

// Deterministic start positions and speeds (pixels per frame).
Sprites makeSprites(int n, float side)
{
    Sprites sprites{std::vector<Sprite>(static_cast<std::size_t>(n)), side};
    unsigned state = 12345u;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    auto speed = [&next] {
        const float s = static_cast<float>(1 + next() % 3);
        return next() % 2 ? s : -s;
    };
    const unsigned spanX = static_cast<unsigned>(windowWidth - side) + 1;
    const unsigned spanY = static_cast<unsigned>(windowHeight - side) + 1;
    for (Sprite& s : sprites.list) {
        s.x = static_cast<float>(next() % spanX);
        s.y = static_cast<float>(next() % spanY);
        s.vx = speed();
        s.vy = speed();
    }
    return sprites;
}

void move(Sprite& s, float side)
{
    s.x += s.vx;
    s.y += s.vy;
    if (s.x < 0 || s.x > windowWidth - side) {
        s.vx = -s.vx;
        s.x += 2 * s.vx;
    }
    if (s.y < 0 || s.y > windowHeight - side) {
        s.vy = -s.vy;
        s.y += 2 * s.vy;
    }
}

TexturedQuad spriteQuad(float x, float y, float side)
{
    const ColorRGBA c = ColorRGBA::white;
    TexturedQuad q;
    q.tl = {{x, y + side, 0}, c, {0, 0}};
    q.bl = {{x, y, 0}, c, {0, 1}};
    q.tr = {{x + side, y + side, 0}, c, {1, 0}};
    q.br = {{x + side, y, 0}, c, {1, 1}};
    return q;
}

GLuint makeTexture()
{
    std::vector<ColorRGBA> texels(16 * 16);
    for (int i = 0; i < 256; ++i)
        texels[static_cast<std::size_t>(i)] = ColorRGBA(
            static_cast<uint8_t>(i), 128, static_cast<uint8_t>(255 - i), ((i / 16 + i % 16) % 2) ? 255 : 160);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

// Our path: one quad command per sprite, as a sprite's draw fills it, then one render.
class OursPath {
public:
    OursPath(vn::Renderer& renderer, GLuint texture, int n, float side)
        : renderer_(renderer), texture_(texture), commands_(static_cast<std::size_t>(n)),
          program_(vn::ShaderCache::instance()->programForKey(GLProgram::shaderPositionTextureColorNoMVP)),
          local_(spriteQuad(0, 0, side))
    {
    }
    void frame(Sprites& sprites)
    {
        for (std::size_t i = 0; i < sprites.list.size(); ++i) {
            Sprite& s = sprites.list[i];
            move(s, sprites.side);
            const Matrix4 modelView = Matrix4::translation(s.x, s.y, 0);
            commands_[i].init(0, 0, texture_, program_, vn::BlendFactors::alphaPremultiplied, &local_, 1,
                              modelView);
            renderer_.addCommand(&commands_[i]);
        }
        renderer_.render();
    }

private:
    vn::Renderer& renderer_;
    GLuint texture_;
    std::vector<vn::QuadCommand> commands_;
    GLProgram* program_;
    TexturedQuad local_;
};

// The reference: every quad written straight into one buffer in window pixels and drawn
// with one call (bench::ReferenceQuadDraw).
class ReferencePath {
public:
    ReferencePath(GLuint texture, int n)
        : texture_(texture), quads_(static_cast<std::size_t>(n)), draw_(quads_.size(), GL_ONE)
    {
    }

    void frame(Sprites& sprites)
    {
        for (std::size_t i = 0; i < sprites.list.size(); ++i) {
            Sprite& s = sprites.list[i];
            move(s, sprites.side);
            quads_[i] = spriteQuad(s.x, s.y, sprites.side);
        }
        draw_.draw(texture_, quads_.data());
    }

private:
    GLuint texture_;
    std::vector<TexturedQuad> quads_;
    bench::ReferenceQuadDraw draw_;
};

Matrix4 windowProjection()
{
    return Matrix4::orthographic(0, windowWidth, 0, windowHeight, -1024, 1024);
}

// The cache and the reference's raw calls must not disagree about the GL state.
void resetState()
{
    vn::GLStateCache::invalidateState();
    vn::MatrixStack::get(vn::MatrixMode::projection).load(windowProjection());
}

const char* benchName(float side)
{
    return side == 1.0f ? "renderer_moving_quads_1px" : "renderer_moving_quads";
}

// Both paths must draw the same pictures, or the comparison means nothing.
bool samePictures(vn::Renderer& renderer, GLuint texture, int n, float side)
{
    const Sprites sprites = makeSprites(n, side);
    OursPath ours(renderer, texture, n, side);
    ReferencePath reference(texture, n);
    const std::string what = std::string("bench_renderer: ") + benchName(side) + ", n = " + std::to_string(n);
    return bench::samePictures(what.c_str(), ours, sprites, reference, sprites, windowWidth, windowHeight,
                               comparedFrames, resetState);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<float> sides{16.0f, 1.0f};
    struct Size {
        int n, frames;
    };
    std::vector<Size> sizes{{1000, 200}, {10000, 40}, {100000, 10}};
    int argument = 1;
    if (argument < argc && (std::string(argv[argument]) == "16" || std::string(argv[argument]) == "1"))
        sides = {static_cast<float>(std::atof(argv[argument++]))};
    if (argument < argc) {
        const int n = std::atoi(argv[argument++]);
        const int frames = argument < argc ? std::atoi(argv[argument++]) : 20;
        if (n <= 0 || frames <= 0 || argument < argc) {
            std::fprintf(stderr, "usage: bench_renderer [16 | 1] [N [frames]]\n");
            return 2;
        }
        sizes = {{n, frames}};
    }

    if (!glfwInit()) {
        std::fprintf(stderr, "bench_renderer: glfwInit failed (is DISPLAY set?)\n");
        return 1;
    }
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    GLFWwindow* window = glfwCreateWindow(windowWidth, windowHeight, "bench_renderer", nullptr, nullptr);
    if (!window) {
        std::fprintf(stderr, "bench_renderer: no OpenGL 2.0 window\n");
        glfwTerminate();
        return 1;
    }
    glfwMakeContextCurrent(window);
    if (glewInit() != GLEW_OK || !GLEW_VERSION_2_0) {
        std::fprintf(stderr, "bench_renderer: glewInit failed or OpenGL 2.0 is missing\n");
        glfwTerminate();
        return 1;
    }
    std::fprintf(stderr, "bench_renderer: %s, %s\n", glGetString(GL_RENDERER), glGetString(GL_VERSION));

    glViewport(0, 0, windowWidth, windowHeight);
    glClearColor(0, 0, 0, 1);
    const GLuint texture = makeTexture();
    int status = 0;
    {
        vn::Renderer renderer;
        renderer.initGLView();
        bool same = true;
        for (float side : sides)
            same = samePictures(renderer, texture, 1000, side) && same;
        if (!same) {
            std::fprintf(stderr, "bench_renderer: the paths draw different pictures; nothing is timed\n");
            status = 1;
        }

        for (float side : sides) {
            for (const Size& size : sizes) {
                if (status != 0)
                    break;
                OursPath ours(renderer, texture, size.n, side);
                ReferencePath reference(texture, size.n);
                bench::FrameCost bestOurs = bench::noMeasurementYet, bestReference = bench::noMeasurementYet;
                for (int round = 0; round < rounds; ++round) {
                    // Each path starts from the same sprites; the reference's raw calls bypass the cache.
                    Sprites sprites = makeSprites(size.n, side);
                    resetState();
                    bestOurs = bench::bestOf(bestOurs, bench::costPerFrame(ours, sprites, size.frames));
                    sprites = makeSprites(size.n, side);
                    resetState();
                    bestReference =
                        bench::bestOf(bestReference, bench::costPerFrame(reference, sprites, size.frames));
                }
                bench::printComparison(benchName(side), size.n, bestOurs, bestReference);
            }
        }
        vn::GLStateCache::invalidateState();
        vn::ShaderCache::destroyInstance();
    }
    glDeleteTextures(1, &texture);
    glfwDestroyWindow(window);
    glfwTerminate();
    return status;
}
