// Sprite throughput: N moving, tinted sprites of one texture per frame, moved with
// setPosition and drawn through the scene graph and the renderer ("ours"), once as
// standalone sprites under one node and once as the children of a sprite batch node,
// against a hand-written path in the same process and context that writes the same quads
// into one vertex buffer and draws them with one glDrawElements ("reference"). Each form
// runs with 16 x 16 sprites and with 1 x 1 sprites (one texel of the texture): under a
// software renderer the large ones are bound by filling pixels, the small ones show what
// the engine's own path costs. Each frame starts with glClear and ends with glFinish before
// the clock stops. First both paths must draw the same pictures over several moving frames
// (exit status 1 otherwise). Prints one JSON line per form, size and N:
//   {"bench": "sprites_standalone" | "sprites_batched" (+ "_1px"), "n": N, "ours_ms": x,
//    "reference_ms": y, "ratio": x / y, "ours_cpu_ms": a, "reference_cpu_ms": b, "cpu_ratio": a / b}
// with milliseconds per frame (the best of several rounds), wall-clock and the main thread's
// CPU. Needs an X display. Arguments narrow a run, e.g. for a profiler:
//   bench_sprites [standalone | batched] [16 | 1] [N [frames]]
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
constexpr int textureSide = 16;
constexpr int rounds = 5;         // the best round counts: the machine is shared
constexpr int comparedFrames = 6; // moving frames whose pictures must agree

class BenchApplication : public vn::Application {
public:
    bool onLaunchFinished() override { return true; }
    void onEnterBackground() override {}
    void onEnterForeground() override {}
};

// A sprite's lower left corner and speed, whole pixels, so that every quad edge lies on the
// pixel grid on both paths (no pixel centre on an edge, where rounding could decide).
struct Mover {
    float x, y, vx, vy;
    ColorRGBA color;
};

struct Movers {
    std::vector<Mover> list;
    float side; // sprite side in pixels
};

Movers makeMovers(int n, float side)
{
    Movers movers{std::vector<Mover>(static_cast<std::size_t>(n)), side};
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
    for (Mover& m : movers.list) {
        m.x = static_cast<float>(next() % spanX);
        m.y = static_cast<float>(next() % spanY);
        m.vx = speed();
        m.vy = speed();
        m.color = ColorRGBA(static_cast<uint8_t>(64 + next() % 192), static_cast<uint8_t>(64 + next() % 192),
                            static_cast<uint8_t>(64 + next() % 192), 255);
    }
    return movers;
}

void move(Mover& m, float side)
{
    m.x += m.vx;
    m.y += m.vy;
    if (m.x < 0 || m.x > windowWidth - side) {
        m.vx = -m.vx;
        m.x += 2 * m.vx;
    }
    if (m.y < 0 || m.y > windowHeight - side) {
        m.vy = -m.vy;
        m.y += 2 * m.vy;
    }
}

vn::Texture2D* makeTexture()
{
    std::vector<uint8_t> texels(textureSide * textureSide * 4);
    for (int i = 0; i < textureSide * textureSide; ++i) {
        uint8_t* t = &texels[static_cast<std::size_t>(i) * 4];
        t[0] = static_cast<uint8_t>(i);
        t[1] = 200;
        t[2] = static_cast<uint8_t>(255 - i);
        t[3] = ((i / textureSide + i % textureSide) % 2) ? 255 : 160;
    }
    vn::RefPtr<vn::Image> image(vn::Image::create());
    if (!image->loadRaw(texels.data(), static_cast<std::ptrdiff_t>(texels.size()), textureSide, textureSide,
                        8, false))
        return nullptr;
    return vn::Director::instance()->textureCache()->addImageFromImage(image.get(), "/bench_sprite");
}

// Ours: the sprites under one parent (a plain node or a batch node), moved through
// setPosition, the parent visited and the renderer's queue drawn. A 1-pixel sprite shows
// the texture's first texel.
class OursPath {
public:
    OursPath(vn::Texture2D* texture, int n, bool batched, float side)
        : root_(batched ? static_cast<vn::Node*>(vn::SpriteBatchNode::create(texture, n))
                        : vn::Node::create())
    {
        sprites_.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            vn::Sprite* sprite = vn::Sprite::create(texture, vn::Rect(0, 0, side, side));
            root_->addChild(sprite);
            sprites_.push_back(sprite);
        }
        root_->onEnter();
    }
    ~OursPath() { root_->onExit(); }
    OursPath(const OursPath&) = delete;
    OursPath& operator=(const OursPath&) = delete;

    void tint(const Movers& movers)
    {
        for (std::size_t i = 0; i < movers.list.size(); ++i) {
            const ColorRGBA& c = movers.list[i].color;
            sprites_[i]->setColor(vn::ColorRGB{c.r, c.g, c.b});
        }
    }
    void frame(Movers& movers)
    {
        const float half = movers.side / 2;
        for (std::size_t i = 0; i < movers.list.size(); ++i) {
            Mover& m = movers.list[i];
            move(m, movers.side);
            sprites_[i]->setPositionXY(m.x + half, m.y + half);
        }
        vn::Renderer* renderer = vn::Director::instance()->renderer();
        vn::MatrixStack& modelView = vn::MatrixStack::get(vn::MatrixMode::modelView);
        modelView.push();
        root_->visit(renderer, false);
        modelView.pop();
        renderer->render();
    }

private:
    vn::RefPtr<vn::Node> root_;
    std::vector<vn::Sprite*> sprites_; // the root's children
};

// The reference: every quad written straight into one buffer in window pixels with its
// tint and drawn with one call (bench::ReferenceQuadDraw), the same texture, texels and
// blend factors as the sprites.
class ReferencePath {
public:
    ReferencePath(GLuint texture, int n, float side)
        : texture_(texture), quads_(static_cast<std::size_t>(n)), draw_(quads_.size(), GL_SRC_ALPHA),
          maxUV_(side / textureSide)
    {
    }

    void frame(Movers& movers)
    {
        const float side = movers.side;
        for (std::size_t i = 0; i < movers.list.size(); ++i) {
            Mover& m = movers.list[i];
            move(m, side);
            TexturedQuad& q = quads_[i];
            const float x1 = m.x, y1 = m.y, x2 = m.x + side, y2 = m.y + side;
            q.tl = {{x1, y2, 0}, m.color, {0, 0}};
            q.bl = {{x1, y1, 0}, m.color, {0, maxUV_}};
            q.tr = {{x2, y2, 0}, m.color, {maxUV_, 0}};
            q.br = {{x2, y1, 0}, m.color, {maxUV_, maxUV_}};
        }
        draw_.draw(texture_, quads_.data());
    }

private:
    GLuint texture_;
    std::vector<TexturedQuad> quads_;
    bench::ReferenceQuadDraw draw_;
    float maxUV_;
};

// The cache and the reference's raw calls must not disagree about the GL state.
void resetState()
{
    vn::GLStateCache::invalidateState();
    vn::Director::instance()->setProjection(vn::Projection::twoD);
}

const char* benchName(bool batched, float side)
{
    if (side == 1.0f)
        return batched ? "sprites_batched_1px" : "sprites_standalone_1px";
    return batched ? "sprites_batched" : "sprites_standalone";
}

// Both paths must draw the same pictures, or the comparison means nothing.
bool samePictures(vn::Texture2D* texture, int n, bool batched, float side)
{
    const Movers movers = makeMovers(n, side);
    OursPath ours(texture, n, batched, side);
    ours.tint(movers);
    ReferencePath reference(texture->name(), n, side);
    const std::string what =
        std::string("bench_sprites: ") + benchName(batched, side) + ", n = " + std::to_string(n);
    return bench::samePictures(what.c_str(), ours, movers, reference, movers, windowWidth, windowHeight,
                               comparedFrames, resetState);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<bool> forms{false, true};
    std::vector<float> sides{16.0f, 1.0f};
    struct Size {
        int n, frames;
    };
    std::vector<Size> sizes{{1000, 200}, {10000, 40}, {100000, 10}};
    int argument = 1;
    if (argument < argc &&
        (std::string(argv[argument]) == "standalone" || std::string(argv[argument]) == "batched"))
        forms = {std::string(argv[argument++]) == "batched"};
    if (argument < argc && (std::string(argv[argument]) == "16" || std::string(argv[argument]) == "1"))
        sides = {static_cast<float>(std::atof(argv[argument++]))};
    if (argument < argc) {
        const int n = std::atoi(argv[argument++]);
        const int frames = argument < argc ? std::atoi(argv[argument++]) : 20;
        if (n <= 0 || frames <= 0 || argument < argc) {
            std::fprintf(stderr, "usage: bench_sprites [standalone | batched] [16 | 1] [N [frames]]\n");
            return 2;
        }
        sizes = {{n, frames}};
    }

    static BenchApplication application;
    vn::EGLView* view = bench::openHiddenWindow("bench_sprites", windowWidth, windowHeight);
    if (!view)
        return 1;
    vn::Director* director = vn::Director::instance();
    glClearColor(0, 0, 0, 1);
    vn::RefPtr<vn::Texture2D> texture(makeTexture());
    if (!texture) {
        std::fprintf(stderr, "bench_sprites: the sprite texture could not be made\n");
        return 1;
    }
    bool same = true;
    for (bool batched : forms)
        for (float side : sides)
            same = samePictures(texture.get(), 1000, batched, side) && same;
    vn::AutoreleasePoolStack::instance().currentPool()->clear();
    if (!same) {
        std::fprintf(stderr, "bench_sprites: the paths draw different pictures; nothing is timed\n");
        return 1;
    }

    for (bool batched : forms) {
        for (float side : sides) {
            for (const Size& size : sizes) {
                bench::FrameCost bestOurs = bench::noMeasurementYet, bestReference = bench::noMeasurementYet;
                {
                    OursPath ours(texture.get(), size.n, batched, side);
                    ReferencePath reference(texture->name(), size.n, side);
                    for (int round = 0; round < rounds; ++round) {
                        // Each path starts from the same sprites.
                        Movers movers = makeMovers(size.n, side);
                        ours.tint(movers);
                        resetState();
                        bestOurs = bench::bestOf(bestOurs, bench::costPerFrame(ours, movers, size.frames));
                        movers = makeMovers(size.n, side);
                        resetState();
                        bestReference =
                            bench::bestOf(bestReference, bench::costPerFrame(reference, movers, size.frames));
                    }
                }
                vn::AutoreleasePoolStack::instance().currentPool()->clear(); // the sprites of this size go
                bench::printComparison(benchName(batched, side), size.n, bestOurs, bestReference);
            }
        }
    }
    texture.reset();
    director->end();
    director->frameStep();
    return 0;
}
