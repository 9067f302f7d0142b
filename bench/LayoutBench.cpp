// Layout containers: what stencil clipping and arranging cost against the same work done
// without them, in the same process and context.
//   Clipping: 100 sprites, each inside its own clipping layout, drawn through the scene graph
//   and the renderer ("ours") against the same sprites at the same window positions under one
//   plain node ("reference"); once as one chain of 100 nested layouts (only as many levels
//   as the window has stencil bits clip, the deeper ones draw unclipped), once as 20 stacks
//   of 5 nested layouts (every level clips), and the same stacks with each sprite half out
//   of its layout against the visible halves drawn alone. Layouts whose content stays inside
//   them queue no clipping; the cut stacks show what clipping itself costs. Each frame starts
//   with glClear and ends with glFinish before the clock stops; both paths must draw the
//   same picture.
//   Arranging: 1,000 widget children arranged by the vertical rule and by the relative rule
//   (each below the sibling listed before it, or, reversed, after it) against the same
//   children set to the same positions by hand.
// Prints one JSON line per case: {"bench", "n", "ours_ms", "reference_ms", "ratio"} with
// milliseconds per frame or per arrangement (the best of several rounds). Needs an X display.
#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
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
#include "engine/widgets/Layout.h"
#include "engine/widgets/LinearLayoutParameter.h"
#include "engine/widgets/RelativeLayoutParameter.h"

namespace {

using vn::Point;
using vn::Size;
using vn::gui::Layout;
using vn::gui::Widget;

constexpr int windowWidth = 900;
constexpr int windowHeight = 640;
constexpr int rounds = 5; // the best round counts: the machine is shared
constexpr int layoutCount = 100;
constexpr int drawFrames = 60;
constexpr int arrangedChildren = 1000;
constexpr int arrangements = 200;

class BenchApplication : public vn::Application {
public:
    bool onLaunchFinished() override { return true; }
    void onEnterBackground() override {}
    void onEnterForeground() override {}
};

vn::Texture2D* makeTexture()
{
    std::vector<uint8_t> texels(16 * 16 * 4);
    for (int i = 0; i < 256; ++i) {
        uint8_t* t = &texels[static_cast<std::size_t>(i) * 4];
        t[0] = static_cast<uint8_t>(i);
        t[1] = 200;
        t[2] = static_cast<uint8_t>(255 - i);
        t[3] = 255;
    }
    vn::RefPtr<vn::Image> image(vn::Image::create());
    if (!image->loadRaw(texels.data(), static_cast<std::ptrdiff_t>(texels.size()), 16, 16, 8, false))
        return nullptr;
    return vn::Director::instance()->textureCache()->addImageFromImage(image.get(), "/bench_layout_sprite");
}

// A tree visited and drawn as the director would: the root's subtree, then the queue.
class DrawPath {
public:
    explicit DrawPath(vn::Node* root) : root_(root) { root_->onEnter(); }
    ~DrawPath() { root_->onExit(); }
    DrawPath(const DrawPath&) = delete;
    DrawPath& operator=(const DrawPath&) = delete;

    void frame(int&)
    {
        vn::Renderer* renderer = vn::Director::instance()->renderer();
        vn::MatrixStack& modelView = vn::MatrixStack::get(vn::MatrixMode::modelView);
        modelView.push();
        root_->visit(renderer, false);
        modelView.pop();
        renderer->render();
    }

private:
    vn::RefPtr<vn::Node> root_;
};

Layout* clippingLayout(vn::Node* parent, Point position, Size size)
{
    Layout* layout = Layout::create();
    layout->setPosition(position);
    layout->setSize(size);
    layout->setClipping(true);
    parent->addChild(layout);
    return layout;
}

vn::Sprite* spriteAt(vn::Texture2D* texture, vn::Node* parent, Point local)
{
    vn::Sprite* sprite = vn::Sprite::create(texture);
    sprite->setPosition(local);
    parent->addChild(sprite);
    return sprite;
}

// Both trees of a clipping case: the layouts with one sprite each, and the same sprites at
// the same window positions under one node.
struct ClippingCase {
    vn::Node* layouts = nullptr;
    vn::Node* plain = nullptr;
};

// One chain: layout i sits at (1, 1) in layout i - 1 and is 2 points smaller each way; the
// sprites form a 10 x 10 grid inside the innermost rectangle.
ClippingCase chainCase(vn::Texture2D* texture)
{
    ClippingCase c{vn::Node::create(), vn::Node::create()};
    vn::Node* parent = c.layouts;
    Point origin(10, 10);
    for (int i = 0; i < layoutCount; ++i) {
        const Point position = i == 0 ? origin : Point(1, 1);
        if (i > 0)
            origin = Point(origin.x + 1, origin.y + 1);
        Layout* layout = clippingLayout(
            parent, position,
            Size(880.0f - 2.0f * static_cast<float>(i), 620.0f - 2.0f * static_cast<float>(i)));
        const Point world(150.0f + static_cast<float>(i % 10) * 60.0f,
                          140.0f + static_cast<float>(i / 10) * 40.0f);
        spriteAt(texture, layout, Point(world.x - origin.x, world.y - origin.y));
        spriteAt(texture, c.plain, world);
        parent = layout;
    }
    return c;
}

// The stacks below with each sprite centred on its layout's left edge, so that clipping has
// work to do: the reference draws the right half of each sprite (its texture cut) where the
// clipped sprite shows.
ClippingCase cutStacksCase(vn::Texture2D* texture)
{
    ClippingCase c{vn::Node::create(), vn::Node::create()};
    constexpr int depth = 5;
    for (int s = 0; s < layoutCount / depth; ++s) {
        vn::Node* parent = c.layouts;
        const Point stack(static_cast<float>(s % 5) * 180.0f + 4.0f,
                          static_cast<float>(s / 5) * 160.0f + 4.0f);
        for (int k = 0; k < depth; ++k) {
            const auto level = static_cast<float>(k);
            const Point origin(stack.x + 2.0f * level, stack.y + 2.0f * level); // in the window
            Layout* layout = clippingLayout(parent, k == 0 ? stack : Point(2, 2),
                                            Size(170.0f - 4.0f * level, 150.0f - 4.0f * level));
            const float y = 30.0f + 20.0f * level;
            spriteAt(texture, layout, Point(0.0f, y));
            vn::Sprite* half = spriteAt(texture, c.plain, Point(origin.x + 4.0f, origin.y + y));
            half->setTextureRect(vn::Rect(8, 0, 8, 16));
            parent = layout;
        }
    }
    return c;
}

// 20 stacks (5 x 4 cells of 180 x 160) of 5 nested layouts, 4 points smaller at each level;
// each layout's sprite on the stack's diagonal.
ClippingCase stacksCase(vn::Texture2D* texture)
{
    ClippingCase c{vn::Node::create(), vn::Node::create()};
    constexpr int depth = 5;
    for (int s = 0; s < layoutCount / depth; ++s) {
        vn::Node* parent = c.layouts;
        const Point stack(static_cast<float>(s % 5) * 180.0f + 4.0f,
                          static_cast<float>(s / 5) * 160.0f + 4.0f);
        for (int k = 0; k < depth; ++k) {
            const auto level = static_cast<float>(k);
            const Point origin(stack.x + 2.0f * level, stack.y + 2.0f * level); // in the window
            Layout* layout = clippingLayout(parent, k == 0 ? stack : Point(2, 2),
                                            Size(170.0f - 4.0f * level, 150.0f - 4.0f * level));
            const Point world(stack.x + 30.0f + 25.0f * level, stack.y + 30.0f + 20.0f * level);
            spriteAt(texture, layout, Point(world.x - origin.x, world.y - origin.y));
            spriteAt(texture, c.plain, world);
            parent = layout;
        }
    }
    return c;
}

void resetState()
{
    vn::GLStateCache::invalidateState();
    vn::Director::instance()->setProjection(vn::Projection::twoD);
}

void runClippingCase(const char* name, const ClippingCase& c)
{
    DrawPath ours(c.layouts);
    DrawPath reference(c.plain);
    int unused = 0;
    resetState();
    glClear(GL_COLOR_BUFFER_BIT);
    ours.frame(unused);
    const std::vector<uint8_t> a = bench::readFrame(windowWidth, windowHeight);
    resetState();
    glClear(GL_COLOR_BUFFER_BIT);
    reference.frame(unused);
    const std::vector<uint8_t> b = bench::readFrame(windowWidth, windowHeight);
    std::fprintf(stderr, "bench_layouts: %s, pixels differing between the paths: %zu of %zu\n", name,
                 bench::differingPixels(a, b), a.size() / 4);

    double bestOurs = 1e30, bestReference = 1e30;
    for (int round = 0; round < rounds; ++round) {
        resetState();
        bestOurs = std::min(bestOurs, bench::millisecondsPerFrame(ours, unused, drawFrames));
        resetState();
        bestReference = std::min(bestReference, bench::millisecondsPerFrame(reference, unused, drawFrames));
    }
    std::printf(
        "{\"bench\": \"%s\", \"n\": %d, \"ours_ms\": %.3f, \"reference_ms\": %.3f, \"ratio\": %.3f}\n", name,
        layoutCount, bestOurs, bestReference, bestOurs / bestReference);
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------------------
// Arranging

enum class Rule { vertical, relative, relativeReversed };

Layout* arrangedLayout(Rule rule)
{
    Layout* layout = Layout::create();
    layout->setSize(Size(400, 3000));
    layout->setLayoutKind(rule == Rule::vertical ? Layout::kindVertical : Layout::kindRelative);
    for (int i = 0; i < arrangedChildren; ++i) {
        Widget* child = Widget::create();
        child->setSizeIgnored(false);
        child->setSize(Size(20.0f + static_cast<float>(i % 7), 2.0f + static_cast<float>(i % 3)));
        const vn::gui::Margin margin(1, static_cast<float>(i % 2), 0, 0.5f);
        if (rule == Rule::vertical) {
            auto* parameter = vn::gui::LinearLayoutParameter::create();
            parameter->setGravity(i % 3 == 0 ? 6 : 1);
            parameter->setMargin(margin);
            child->setLayoutParameter(parameter);
        } else {
            auto* parameter = vn::gui::RelativeLayoutParameter::create();
            parameter->setOwnName("w" + std::to_string(i));
            const bool first = rule == Rule::relative ? i == 0 : i == arrangedChildren - 1;
            const int sibling = rule == Rule::relative ? i - 1 : i + 1;
            parameter->setAlign(first ? 1 : (i % 2 ? 19 : 20));
            if (!first)
                parameter->setRelativeToName("w" + std::to_string(sibling));
            parameter->setMargin(margin);
            child->setLayoutParameter(parameter);
        }
        layout->addChild(child);
    }
    return layout;
}

template <class Work> double millisecondsPer(Work work)
{
    using Clock = std::chrono::steady_clock;
    work();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < arrangements; ++i)
        work();
    const std::chrono::duration<double, std::milli> elapsed = Clock::now() - start;
    return elapsed.count() / arrangements;
}

void runArrangingCase(const char* name, Rule rule)
{
    vn::RefPtr<Layout> layout(arrangedLayout(rule));
    layout->onEnter(); // children positioned while running, as in a scene
    layout->arrangeChildren();
    std::vector<Widget*> children;
    std::vector<Point> positions;
    for (vn::Node* child : layout->children()) {
        children.push_back(static_cast<Widget*>(child));
        positions.push_back(child->position());
    }
    auto byHand = [&] {
        for (std::size_t i = 0; i < children.size(); ++i)
            children[i]->setPosition(positions[i]);
    };
    auto arranged = [&] { layout->arrangeChildren(); };

    double bestOurs = 1e30, bestReference = 1e30;
    for (int round = 0; round < rounds; ++round) {
        bestOurs = std::min(bestOurs, millisecondsPer(arranged));
        bestReference = std::min(bestReference, millisecondsPer(byHand));
    }
    std::size_t misplaced = 0;
    for (std::size_t i = 0; i < children.size(); ++i)
        misplaced += children[i]->position() == positions[i] ? 0 : 1;
    std::fprintf(stderr, "bench_layouts: %s, children placed differently by the two paths: %zu\n", name,
                 misplaced);
    layout->onExit();
    std::printf(
        "{\"bench\": \"%s\", \"n\": %d, \"ours_ms\": %.5f, \"reference_ms\": %.5f, \"ratio\": %.3f}\n", name,
        arrangedChildren, bestOurs, bestReference, bestOurs / bestReference);
    std::fflush(stdout);
}

} // namespace

int main()
{
    static BenchApplication application;
    vn::EGLView* view = bench::openHiddenWindow("bench_layouts", windowWidth, windowHeight);
    if (!view)
        return 1;
    vn::Director* director = vn::Director::instance();
    std::fprintf(stderr, "bench_layouts: %d stencil bits\n", vn::GLStateCache::stencilBits());
    glClearColor(0, 0, 0, 1);
    vn::Texture2D* texture = makeTexture();
    if (!texture) {
        std::fprintf(stderr, "bench_layouts: the sprite texture could not be made\n");
        return 1;
    }
    texture->retain();
    {
        vn::ScopedLogCapture deepLayouts; // the chain's one line about the levels without a bit
        runClippingCase("layouts_clipping_chain", chainCase(texture));
        for (const std::string& line : deepLayouts.lines())
            std::fprintf(stderr, "bench_layouts: %s\n", line.c_str());
    }
    runClippingCase("layouts_clipping_stacks", stacksCase(texture));
    runClippingCase("layouts_clipping_cut_stacks", cutStacksCase(texture));
    vn::AutoreleasePoolStack::instance().currentPool()->clear();

    runArrangingCase("layouts_arrange_vertical", Rule::vertical);
    runArrangingCase("layouts_arrange_relative", Rule::relative);
    runArrangingCase("layouts_arrange_relative_reversed", Rule::relativeReversed);
    vn::AutoreleasePoolStack::instance().currentPool()->clear();

    texture->release();
    director->end();
    director->frameStep();
    return 0;
}
