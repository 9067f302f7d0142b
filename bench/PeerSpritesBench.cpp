// The sprite workload of the peer programs (raw OpenGL, SDL2, SFML: see the peers' README),
// written as an application would write it with the engine: an application delegate that
// binds the view, a scene with a layer whose update moves the sprites, and the application
// loop without frame pacing or waits for the display. A 900 x 640 window, N sprites of
// 16 x 16 pixels from one 16 x 16 RGBA texture made in code (a soft-edged disc, nearest
// texel), each moving at its own constant speed and bouncing inside the window, tinted with
// its own colour, alpha blending, cleared to (20, 20, 30) each frame. F frames, of which the
// first 60 are not timed. Prints the peers' JSON line:
//   {"peer": "vennora_batch" | "vennora_standalone", "n", "frames", "ms_per_frame_wall",
//    "ms_per_frame_cpu", "draw_calls_per_frame", "timed_frames", "ms_per_frame_cpu_main_thread",
//    "sprite_px", "fb_depth_stencil_alpha", "gl_error", "gl_renderer"}
// Draw calls are those the engine counts, or, when the peers' libglcount.so is preloaded
// (LD_PRELOAD), the GL calls it counts, as for the peers.
// Usage: bench_peer_sprites [N=10000] [F=600] [--standalone] [--no-stencil]
//   --standalone  plain sprites, one quad command each, instead of children of a batch node
//   --no-stencil  a window without stencil (and so without depth) buffer; clipping is lost
// Needs an X display.
#include <GL/glew.h>
#include <dlfcn.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/desktop/Application.h"
#include "engine/desktop/EGLView.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/runtime/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"

namespace {

// --- the peers' workload ------------------------------------------------------------------
constexpr int windowWidth = 900;
constexpr int windowHeight = 640;
constexpr int textureSide = 16;
constexpr int warmUpFrames = 60;
constexpr float spriteSide = 16.0f;

// xorshift32 with the peers' seed, so that every program moves the same sprites.
struct Random {
    uint32_t state = 2463534242u;
    uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    float between(float low, float high) { return low + (high - low) * (next() >> 8) * (1.0f / 16777216.0f); }
};

// Top left corner in window pixels (y down, as the peers count), speed in pixels per frame.
struct Mover {
    float x, y, vx, vy;
    uint8_t r, g, b, a;
};

std::vector<Mover> makeMovers(int n)
{
    Random random;
    std::vector<Mover> movers(static_cast<std::size_t>(n));
    for (Mover& m : movers) {
        m.x = random.between(0, windowWidth - spriteSide);
        m.y = random.between(0, windowHeight - spriteSide);
        m.vx = random.between(0.5f, 3.0f) * ((random.next() & 1) ? 1 : -1);
        m.vy = random.between(0.5f, 3.0f) * ((random.next() & 1) ? 1 : -1);
        m.r = static_cast<uint8_t>(64 + random.next() % 192);
        m.g = static_cast<uint8_t>(64 + random.next() % 192);
        m.b = static_cast<uint8_t>(64 + random.next() % 192);
        m.a = 255;
    }
    return movers;
}

// Constant speed, bouncing back into the window.
void step(Mover& m)
{
    m.x += m.vx;
    m.y += m.vy;
    const float maxX = windowWidth - spriteSide, maxY = windowHeight - spriteSide;
    if (m.x < 0) {
        m.x = -m.x;
        m.vx = -m.vx;
    } else if (m.x > maxX) {
        m.x = 2 * maxX - m.x;
        m.vx = -m.vx;
    }
    if (m.y < 0) {
        m.y = -m.y;
        m.vy = -m.vy;
    } else if (m.y > maxY) {
        m.y = 2 * maxY - m.y;
        m.vy = -m.vy;
    }
}

// 16 x 16 RGBA: a disc with a soft edge, over a light gradient.
std::vector<uint8_t> discTexels()
{
    std::vector<uint8_t> texels(textureSide * textureSide * 4);
    for (int y = 0; y < textureSide; ++y)
        for (int x = 0; x < textureSide; ++x) {
            const float dx = x + 0.5f - 8.0f, dy = y + 0.5f - 8.0f, d2 = dx * dx + dy * dy;
            const float alpha = d2 < 36.0f ? 1.0f : (d2 < 64.0f ? (64.0f - d2) / 28.0f : 0.0f);
            uint8_t* t = &texels[static_cast<std::size_t>((y * textureSide + x) * 4)];
            t[0] = static_cast<uint8_t>(255 - 4 * y);
            t[1] = static_cast<uint8_t>(255 - 3 * x);
            t[2] = 255;
            t[3] = static_cast<uint8_t>(alpha * 255.0f);
        }
    return texels;
}

double cpuMilliseconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The peers' draw-call counter when its library is loaded, else none.
using DrawCounter = unsigned long long (*)();
DrawCounter glDrawCounter()
{
    return reinterpret_cast<DrawCounter>(dlsym(RTLD_DEFAULT, "glcount_draw_calls"));
}

unsigned long long drawCalls()
{
    static const DrawCounter counter = glDrawCounter();
    return counter ? counter() : vn::drawCallCounter; // the engine's: only the statistics display resets it
}

struct Options {
    int sprites = 10000;
    int frames = 600;
    bool standalone = false;
    bool stencil = true;
};

// --- the application ------------------------------------------------------------------------

// The sprites, moved once per frame by the layer's update, which also takes the measurements:
// its first call after the warm-up starts the clocks, the one after the last frame stops them,
// prints the line and ends the director (which ends the loop).
class SpritesLayer : public vn::Layer {
public:
    static SpritesLayer* create(vn::Texture2D* texture, const Options& options)
    {
        return vn::createAutoreleased<SpritesLayer>(
            [&](SpritesLayer* layer) { return layer->initWith(texture, options); });
    }

    bool initWith(vn::Texture2D* texture, const Options& options)
    {
        if (!Layer::init())
            return false;
        options_ = options;
        movers_ = makeMovers(options.sprites);
        vn::Node* parent = this;
        if (!options.standalone) {
            vn::SpriteBatchNode* batch = vn::SpriteBatchNode::create(texture, options.sprites);
            if (!batch)
                return false;
            addChild(batch);
            parent = batch;
        }
        sprites_.reserve(movers_.size());
        for (const Mover& m : movers_) {
            vn::Sprite* sprite = vn::Sprite::create(texture);
            if (!sprite)
                return false;
            sprite->setColor(vn::ColorRGB{m.r, m.g, m.b});
            parent->addChild(sprite);
            sprites_.push_back(sprite);
        }
        place();
        scheduleUpdate();
        return true;
    }

    void update(float) override
    {
        if (updates_ == warmUpFrames)
            startClocks();
        if (updates_ == options_.frames) {
            report();
            vn::Director::instance()->end();
        }
        ++updates_;
        for (Mover& m : movers_)
            step(m);
        place();
    }

private:
    // The peers count y down from the top left corner; the scene counts up from the bottom,
    // and a sprite is placed by its centre.
    void place()
    {
        constexpr float half = spriteSide / 2;
        for (std::size_t i = 0; i < sprites_.size(); ++i)
            sprites_[i]->setPositionXY(movers_[i].x + half, windowHeight - movers_[i].y - half);
    }

    void startClocks()
    {
        start_ = std::chrono::steady_clock::now();
        processStart_ = cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
        threadStart_ = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
        drawsStart_ = drawCalls();
    }

    void report() const
    {
        const double wall =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
        const double process = cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID) - processStart_;
        const double thread = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - threadStart_;
        const int timed = options_.frames - warmUpFrames;
        const GLenum error = glGetError();
        GLint depth = 0, stencil = 0, alpha = 0;
        glGetIntegerv(GL_DEPTH_BITS, &depth);
        glGetIntegerv(GL_STENCIL_BITS, &stencil);
        glGetIntegerv(GL_ALPHA_BITS, &alpha);
        std::printf(
            "{\"peer\":\"vennora_%s\",\"n\":%d,\"frames\":%d,\"ms_per_frame_wall\":%.3f,"
            "\"ms_per_frame_cpu\":%.3f,\"draw_calls_per_frame\":%.2f,\"timed_frames\":%d,"
            "\"ms_per_frame_cpu_main_thread\":%.3f,\"sprite_px\":%g,\"fb_depth_stencil_alpha\":[%d,%d,%d],"
            "\"gl_error\":%u,\"gl_renderer\":\"%s\"}\n",
            options_.standalone ? "standalone" : "batch", options_.sprites, options_.frames, wall / timed,
            process / timed, static_cast<double>(drawCalls() - drawsStart_) / timed, timed, thread / timed,
            static_cast<double>(spriteSide), depth, stencil, alpha, error,
            reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        std::fflush(stdout);
    }

    Options options_;
    std::vector<Mover> movers_;
    std::vector<vn::Sprite*> sprites_; // children of this layer or of its batch node
    int updates_ = 0;
    std::chrono::steady_clock::time_point start_;
    double processStart_ = 0.0;
    double threadStart_ = 0.0;
    unsigned long long drawsStart_ = 0;
};

class PeerApplication : public vn::Application {
public:
    explicit PeerApplication(const Options& options) : options_(options) {}

    bool onLaunchFinished() override
    {
        vn::Director* director = vn::Director::instance();
        director->setGLView(vn::EGLView::instance());
        director->setProjection(vn::Projection::twoD); // window pixels, exactly
        director->setClearColor(vn::ColorRGBAF(20 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1.0f));

        const std::vector<uint8_t> texels = discTexels();
        vn::RefPtr<vn::Image> image(vn::Image::create());
        if (!image || !image->loadRaw(texels.data(), static_cast<std::ptrdiff_t>(texels.size()), textureSide,
                                      textureSide, 8, false))
            return false;
        vn::Texture2D* texture = director->textureCache()->addImageFromImage(image.get(), "/peer_disc");
        if (!texture)
            return false;
        texture->setAliasTexParameters(); // nearest texel, as the peers sample

        vn::Scene* scene = vn::Scene::create();
        SpritesLayer* layer = SpritesLayer::create(texture, options_);
        if (!scene || !layer)
            return false;
        scene->addChild(layer);
        director->startWithScene(scene);
        return true;
    }
    void onEnterBackground() override {}
    void onEnterForeground() override {}

private:
    Options options_;
};

bool parse(int argc, char** argv, Options* options)
{
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--standalone")) {
            options->standalone = true;
        } else if (!std::strcmp(argv[i], "--no-stencil")) {
            options->stencil = false;
        } else if (positional < 2) {
            (positional == 0 ? options->sprites : options->frames) = std::atoi(argv[i]);
            ++positional;
        } else {
            return false;
        }
    }
    return options->sprites > 0 && options->frames > warmUpFrames;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, &options)) {
        std::fprintf(stderr,
                     "usage: bench_peer_sprites [N=10000] [F=600, more than %d] [--standalone] "
                     "[--no-stencil]\n",
                     warmUpFrames);
        return 2;
    }
    PeerApplication application(options);
    application.setFramePacing(false);
    vn::EGLView view;
    view.setStencilBits(options.stencil ? vn::EGLView::requestedStencilBits : 0);
    if (!view.createWindow("bench_peer_sprites", windowWidth, windowHeight))
        return 1;
    view.setSwapInterval(0);
    return application.run() == 1 ? 0 : 1;
}
