// Sprite throughput: N moving, tinted 16 x 16 sprites of one texture per frame, moved with
// setPosition and drawn through the scene graph and the renderer ("ours"), once as
// standalone sprites under one node and once as the children of a sprite batch node,
// against a hand-written path in the same process and context that writes the same quads
// into one vertex buffer and draws them with one glDrawElements ("reference"). Each frame
// starts with glClear and ends with glFinish before the clock stops. Prints one JSON line
// per form and N:
//   {"bench": "sprites_standalone" | "sprites_batched", "n": N, "ours_ms": x,
//    "reference_ms": y, "ratio": x / y}
// with milliseconds per frame (the best of several rounds). Needs an X display.
#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "engine/desktop/Application.h"
#include "engine/desktop/EGLView.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/runtime/AutoreleasePool.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/MatrixStack.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"

namespace {

using vn::ColorRGBA;
using vn::TexturedQuad;

constexpr int windowWidth = 900;
constexpr int windowHeight = 640;
constexpr float spriteSize = 16.0f;
constexpr float half = spriteSize / 2;
constexpr int rounds = 5;  // the best round counts: the machine is shared

class BenchApplication : public vn::Application {
public:
    bool onLaunchFinished() override { return true; }
    void onEnterBackground() override {}
    void onEnterForeground() override {}
};

struct Mover {
    float x, y, vx, vy;
    ColorRGBA color;
};

// Deterministic centres, speeds (points per frame) and tints.
std::vector<Mover> makeMovers(int n)
{
    std::vector<Mover> movers(static_cast<std::size_t>(n));
    unsigned state = 12345u;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    for (Mover& m : movers) {
        m.x = half + next() * (windowWidth - spriteSize);
        m.y = half + next() * (windowHeight - spriteSize);
        m.vx = next() * 4 - 2;
        m.vy = next() * 4 - 2;
        m.color = ColorRGBA(static_cast<uint8_t>(64 + next() * 191), static_cast<uint8_t>(64 + next() * 191),
                            static_cast<uint8_t>(64 + next() * 191), 255);
    }
    return movers;
}

// Whole points per frame keep both paths on the same pixel grid.
void move(Mover& m)
{
    m.x += m.vx;
    m.y += m.vy;
    if (m.x < half || m.x > windowWidth - half)
        m.vx = -m.vx;
    if (m.y < half || m.y > windowHeight - half)
        m.vy = -m.vy;
}

vn::Texture2D* makeTexture()
{
    std::vector<uint8_t> texels(16 * 16 * 4);
    for (int i = 0; i < 256; ++i) {
        uint8_t* t = &texels[static_cast<std::size_t>(i) * 4];
        t[0] = static_cast<uint8_t>(i);
        t[1] = 200;
        t[2] = static_cast<uint8_t>(255 - i);
        t[3] = ((i / 16 + i % 16) % 2) ? 255 : 160;
    }
    vn::RefPtr<vn::Image> image(vn::Image::create());
    if (!image->loadRaw(texels.data(), static_cast<std::ptrdiff_t>(texels.size()), 16, 16, 8, false))
        return nullptr;
    return vn::Director::instance()->textureCache()->addImageFromImage(image.get(), "/bench_sprite");
}

// Ours: the sprites under one parent (a plain node or a batch node), moved through
// setPosition, the parent visited and the renderer's queue drawn.
class OursPath {
public:
    OursPath(vn::Texture2D* texture, int n, bool batched)
    {
        if (batched)
            root_ = vn::SpriteBatchNode::create(texture, n);
        else
            root_ = vn::Node::create();
        root_->retain();
        sprites_.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            vn::Sprite* sprite = vn::Sprite::create(texture);
            root_->addChild(sprite);
            sprites_.push_back(sprite);
        }
        root_->onEnter();
    }
    ~OursPath()
    {
        root_->onExit();
        root_->release();
    }
    void tint(const std::vector<Mover>& movers)
    {
        for (std::size_t i = 0; i < movers.size(); ++i)
            sprites_[i]->setColor(vn::ColorRGB{movers[i].color.r, movers[i].color.g, movers[i].color.b});
    }
    void frame(std::vector<Mover>& movers, bool moving = true)
    {
        for (std::size_t i = 0; i < movers.size(); ++i) {
            Mover& m = movers[i];
            if (moving)
                move(m);
            sprites_[i]->setPositionXY(m.x, m.y);
        }
        vn::Renderer* renderer = vn::Director::instance()->renderer();
        vn::MatrixStack& modelView = vn::MatrixStack::get(vn::MatrixMode::modelView);
        modelView.push();
        root_->visit(renderer, false);
        modelView.pop();
        renderer->render();
    }

private:
    vn::Node* root_ = nullptr;
    std::vector<vn::Sprite*> sprites_;
};

// The reference: every quad written straight into one buffer in window pixels with its
// tint and drawn with one call (bench::ReferenceQuadDraw), the same texture and blend
// factors as the sprites.
class ReferencePath {
public:
    ReferencePath(GLuint texture, int n)
        : texture_(texture), quads_(static_cast<std::size_t>(n)), draw_(quads_.size(), GL_SRC_ALPHA)
    {
    }

    void frame(std::vector<Mover>& movers, bool moving = true)
    {
        for (std::size_t i = 0; i < movers.size(); ++i) {
            Mover& m = movers[i];
            if (moving)
                move(m);
            TexturedQuad& q = quads_[i];
            const float x1 = m.x - half, y1 = m.y - half, x2 = m.x + half, y2 = m.y + half;
            q.tl = {{x1, y2, 0}, m.color, {0, 0}};
            q.bl = {{x1, y1, 0}, m.color, {0, 1}};
            q.tr = {{x2, y2, 0}, m.color, {1, 0}};
            q.br = {{x2, y1, 0}, m.color, {1, 1}};
        }
        draw_.draw(texture_, quads_.data());
    }

private:
    GLuint texture_;
    std::vector<TexturedQuad> quads_;
    bench::ReferenceQuadDraw draw_;
};

// The cache and the reference's raw calls must not disagree about the GL state.
void resetState()
{
    vn::GLStateCache::invalidateState();
    vn::Director::instance()->setProjection(vn::Projection::twoD);
}

// Both paths must draw the same picture, or the comparison means nothing.
void checkSamePicture(vn::Texture2D* texture, int n, bool batched)
{
    std::vector<Mover> movers = makeMovers(n);
    OursPath ours(texture, n, batched);
    ours.tint(movers);
    ReferencePath reference(texture->name(), n);
    resetState();
    glClear(GL_COLOR_BUFFER_BIT);
    ours.frame(movers, false);
    const std::vector<uint8_t> a = bench::readFrame(windowWidth, windowHeight);
    resetState();
    glClear(GL_COLOR_BUFFER_BIT);
    reference.frame(movers, false);
    const std::vector<uint8_t> b = bench::readFrame(windowWidth, windowHeight);
    const std::size_t differing = bench::differingPixels(a, b);
    std::fprintf(stderr, "bench_sprites: %s, n = %d, pixels differing between the paths: %zu of %zu\n",
                 batched ? "batched" : "standalone", n, differing, a.size() / 4);
}

}  // namespace

int main()
{
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_sprites: DISPLAY is not set (an X display is needed)\n");
        return 1;
    }
    static BenchApplication application;
    auto* view = new vn::EGLView();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    bool made = false;
    {
        vn::ScopedLogCapture startLines;  // standard output carries only the JSON lines
        made = view->createWindow("bench_sprites", windowWidth, windowHeight, 1.0f);
        for (const std::string& line : startLines.lines())
            std::fprintf(stderr, "bench_sprites: %s\n", line.c_str());
    }
    if (!made) {
        std::fprintf(stderr, "bench_sprites: no OpenGL window\n");
        return 1;
    }
    vn::Director* director = vn::Director::instance();
    director->setGLView(view);
    std::fprintf(stderr, "bench_sprites: %s, %s\n", glGetString(GL_RENDERER), glGetString(GL_VERSION));
    glClearColor(0, 0, 0, 1);
    vn::Texture2D* texture = makeTexture();
    if (!texture) {
        std::fprintf(stderr, "bench_sprites: the sprite texture could not be made\n");
        return 1;
    }
    texture->retain();
    checkSamePicture(texture, 1000, false);
    checkSamePicture(texture, 1000, true);

    struct Size {
        int n, frames;
    };
    const Size sizes[] = {{1000, 200}, {10000, 40}, {100000, 8}};
    for (bool batched : {false, true}) {
        for (const Size& size : sizes) {
            double bestOurs = 1e30, bestReference = 1e30;
            {
                OursPath ours(texture, size.n, batched);
                ReferencePath reference(texture->name(), size.n);
                for (int round = 0; round < rounds; ++round) {
                    // Each path starts from the same sprites.
                    std::vector<Mover> movers = makeMovers(size.n);
                    ours.tint(movers);
                    resetState();
                    bestOurs = std::min(bestOurs, bench::millisecondsPerFrame(ours, movers, size.frames));
                    movers = makeMovers(size.n);
                    resetState();
                    bestReference =
                        std::min(bestReference, bench::millisecondsPerFrame(reference, movers, size.frames));
                }
            }
            vn::AutoreleasePoolStack::instance().currentPool()->clear();  // the sprites of this size go
            std::printf("{\"bench\": \"%s\", \"n\": %d, \"ours_ms\": %.3f, \"reference_ms\": %.3f, \"ratio\": %.3f}\n",
                        batched ? "sprites_batched" : "sprites_standalone", size.n, bestOurs, bestReference,
                        bestOurs / bestReference);
            std::fflush(stdout);
        }
    }
    texture->release();
    director->end();
    director->frameStep();
    return 0;
}
