// Renderer throughput: N moving 16 x 16 sprites of one texture per frame, filled and drawn
// through quad commands and the renderer ("ours"), against a hand-written path in the same
// process and context that writes the same quads into one vertex buffer and draws them with
// one glDrawElements ("reference"). Both run in a hidden window and end each frame with
// glFinish before the clock stops. Prints one JSON line per N:
//   {"bench": "renderer_moving_quads", "n": N, "ours_ms": x, "reference_ms": y, "ratio": x / y}
// with milliseconds per frame (the best of several rounds). Needs an X display.
#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cstdio>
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
constexpr float spriteSize = 16.0f;
constexpr int rounds = 5;  // the best round counts: the machine is shared

struct Sprite {
    float x, y, vx, vy;
};

// Deterministic start positions and speeds (points per frame).
std::vector<Sprite> makeSprites(int n)
{
    std::vector<Sprite> sprites(static_cast<std::size_t>(n));
    unsigned state = 12345u;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    for (Sprite& s : sprites)
        s = {next() * (windowWidth - spriteSize), next() * (windowHeight - spriteSize), next() * 4 - 2, next() * 4 - 2};
    return sprites;
}

void move(Sprite& s)
{
    s.x += s.vx;
    s.y += s.vy;
    if (s.x < 0 || s.x > windowWidth - spriteSize)
        s.vx = -s.vx;
    if (s.y < 0 || s.y > windowHeight - spriteSize)
        s.vy = -s.vy;
}

TexturedQuad spriteQuad(float x, float y)
{
    const ColorRGBA c = ColorRGBA::white;
    TexturedQuad q;
    q.tl = {{x, y + spriteSize, 0}, c, {0, 0}};
    q.bl = {{x, y, 0}, c, {0, 1}};
    q.tr = {{x + spriteSize, y + spriteSize, 0}, c, {1, 0}};
    q.br = {{x + spriteSize, y, 0}, c, {1, 1}};
    return q;
}

GLuint makeTexture()
{
    std::vector<ColorRGBA> texels(16 * 16);
    for (int i = 0; i < 256; ++i)
        texels[static_cast<std::size_t>(i)] = ColorRGBA(static_cast<uint8_t>(i), 128, static_cast<uint8_t>(255 - i),
                                                        ((i / 16 + i % 16) % 2) ? 255 : 160);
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
    OursPath(vn::Renderer& renderer, GLuint texture, int n)
        : renderer_(renderer), texture_(texture), commands_(static_cast<std::size_t>(n)),
          program_(vn::ShaderCache::instance()->programForKey(GLProgram::shaderPositionTextureColorNoMVP)),
          local_(spriteQuad(0, 0))
    {
    }
    void frame(std::vector<Sprite>& sprites, bool moving = true)
    {
        for (std::size_t i = 0; i < sprites.size(); ++i) {
            Sprite& s = sprites[i];
            if (moving)
                move(s);
            const Matrix4 modelView = Matrix4::translation(s.x, s.y, 0);
            commands_[i].init(0, 0, texture_, program_, vn::BlendFactors::alphaPremultiplied, &local_, 1, modelView);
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

    void frame(std::vector<Sprite>& sprites, bool moving = true)
    {
        for (std::size_t i = 0; i < sprites.size(); ++i) {
            Sprite& s = sprites[i];
            if (moving)
                move(s);
            quads_[i] = spriteQuad(s.x, s.y);
        }
        draw_.draw(texture_, quads_.data());
    }

private:
    GLuint texture_;
    std::vector<TexturedQuad> quads_;
    bench::ReferenceQuadDraw draw_;
};

// Both paths must draw the same picture, or the comparison means nothing.
void checkSamePicture(vn::Renderer& renderer, GLuint texture, int n)
{
    const Matrix4 projection = Matrix4::orthographic(0, windowWidth, 0, windowHeight, -1024, 1024);
    std::vector<Sprite> sprites = makeSprites(n);
    OursPath ours(renderer, texture, n);
    ReferencePath reference(texture, n);
    vn::MatrixStack::get(vn::MatrixMode::projection).load(projection);
    glClear(GL_COLOR_BUFFER_BIT);
    ours.frame(sprites, false);
    const std::vector<uint8_t> a = bench::readFrame(windowWidth, windowHeight);
    vn::GLStateCache::invalidateState();
    vn::MatrixStack::get(vn::MatrixMode::projection).load(projection);
    glClear(GL_COLOR_BUFFER_BIT);
    reference.frame(sprites, false);
    const std::vector<uint8_t> b = bench::readFrame(windowWidth, windowHeight);
    const std::size_t differing = bench::differingPixels(a, b);
    std::fprintf(stderr, "bench_renderer: n = %d, pixels differing between the paths: %zu of %zu\n", n, differing,
                 a.size() / 4);
}

}  // namespace

int main()
{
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
    {
        vn::Renderer renderer;
        renderer.initGLView();
        const Matrix4 projection = Matrix4::orthographic(0, windowWidth, 0, windowHeight, -1024, 1024);
        checkSamePicture(renderer, texture, 1000);

        struct Size {
            int n, frames;
        };
        const Size sizes[] = {{1000, 200}, {10000, 40}, {100000, 8}};
        for (const Size& size : sizes) {
            OursPath ours(renderer, texture, size.n);
            ReferencePath reference(texture, size.n);
            double bestOurs = 1e30, bestReference = 1e30;
            for (int round = 0; round < rounds; ++round) {
                // Each path starts from the same sprites; the reference's raw calls bypass the cache.
                std::vector<Sprite> sprites = makeSprites(size.n);
                vn::GLStateCache::invalidateState();
                vn::MatrixStack::get(vn::MatrixMode::projection).load(projection);
                bestOurs = std::min(bestOurs, bench::millisecondsPerFrame(ours, sprites, size.frames));
                sprites = makeSprites(size.n);
                bestReference = std::min(bestReference, bench::millisecondsPerFrame(reference, sprites, size.frames));
            }
            std::printf("{\"bench\": \"renderer_moving_quads\", \"n\": %d, \"ours_ms\": %.3f, \"reference_ms\": %.3f, "
                        "\"ratio\": %.3f}\n",
                        size.n, bestOurs, bestReference, bestOurs / bestReference);
            std::fflush(stdout);
        }
        vn::GLStateCache::invalidateState();
        vn::ShaderCache::destroyInstance();
    }
    glDeleteTextures(1, &texture);
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
