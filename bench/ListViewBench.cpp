// List views: what a frame of a vertical list scrolled continuously costs with N items
// against a list of only the 20 items its view shows, in the same process and context.
//   Ours: a 300 x 600 list of N = 100, 1,000 and 10,000 rows of 300 x 30 (each a layout with
//   an image and a text), its content moved by 7 points every frame (turning back at the
//   ends), drawn through the scene graph and the renderer. Reference: the same list with the
//   20 rows that fill its view, moved the same way (its content cannot go anywhere, so it
//   stays). Each frame starts with glClear and ends with glFinish before the clock stops.
//   The picture check: the N-row list drawn as it is (rows outside the view left out) and
//   drawn with every row visited must give the same pixels.
// Prints one JSON line per N: {"bench", "n", "ours_ms", "reference_ms", "ratio"} with
// milliseconds per frame (the best of several rounds). Needs an X display.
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
#include "engine/render/TextureCache.h"
#include "engine/runtime/AutoreleasePool.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/MatrixStack.h"
#include "engine/widgets/ImageView.h"
#include "engine/widgets/ListView.h"
#include "engine/widgets/Text.h"

namespace {

using vn::Point;
using vn::Size;
using vn::gui::ListView;

constexpr int windowWidth = 900;
constexpr int windowHeight = 640;
constexpr int rounds = 5; // the best round counts: the machine is shared
constexpr int drawFrames = 60;
constexpr int visibleRows = 20;
constexpr float rowHeight = 30.0f;
constexpr float scrollStep = 7.0f; // points per frame
const char* const iconKey = "/bench_list_icon";

class BenchApplication : public vn::Application {
public:
    bool onLaunchFinished() override { return true; }
    void onEnterBackground() override {}
    void onEnterForeground() override {}
};

bool makeIcon()
{
    std::vector<uint8_t> texels(24 * 24 * 4);
    for (int i = 0; i < 24 * 24; ++i) {
        uint8_t* t = &texels[static_cast<std::size_t>(i) * 4];
        t[0] = static_cast<uint8_t>(i * 7);
        t[1] = 120;
        t[2] = static_cast<uint8_t>(255 - i);
        t[3] = 255;
    }
    vn::RefPtr<vn::Image> image(vn::Image::create());
    if (!image->loadRaw(texels.data(), static_cast<std::ptrdiff_t>(texels.size()), 24, 24, 8, false))
        return false;
    return vn::Director::instance()->textureCache()->addImageFromImage(image.get(), iconKey) != nullptr;
}

vn::gui::Widget* row(int index)
{
    vn::gui::Layout* layout = vn::gui::Layout::create();
    layout->setSize(Size(300, rowHeight));
    vn::gui::ImageView* icon = vn::gui::ImageView::create();
    icon->loadImage(iconKey);
    icon->setPosition(Point(20, rowHeight * 0.5f));
    layout->addChild(icon);
    vn::gui::Text* text = vn::gui::Text::create();
    text->setFontName("Arial");
    text->setFontSize(14);
    text->setText("Row " + std::to_string(index));
    text->setPosition(Point(120, rowHeight * 0.5f));
    layout->addChild(text);
    return layout;
}

// Draws every row, as a list that leaves none out would.
class ListDrawnWhole : public ListView {
public:
    static ListDrawnWhole* create()
    {
        return vn::createAutoreleased<ListDrawnWhole>([](ListDrawnWhole* list) { return list->init(); });
    }

protected:
    void updateDrawnRegion() override { innerContainer()->clearDrawnRegion(); }
};

template <class List> List* list(int rows)
{
    List* l = List::create();
    l->setSize(Size(300, rowHeight * visibleRows));
    l->setPosition(Point(300, 20));
    for (int i = 0; i < rows; ++i)
        l->pushBackItem(row(i));
    return l;
}

// A list visited and drawn as the director would, its content moved by scrollStep a frame.
class ScrollingPath {
public:
    explicit ScrollingPath(ListView* list) : list_(list), root_(vn::Node::create())
    {
        root_->addChild(list);
        root_->onEnter();
    }
    ~ScrollingPath() { root_->onExit(); }
    ScrollingPath(const ScrollingPath&) = delete;
    ScrollingPath& operator=(const ScrollingPath&) = delete;

    void frame(int&)
    {
        if (!list_->scrollBy(0.0f, step_))
            step_ = -step_; // held at an end: back the other way
        draw();
    }
    void draw()
    {
        vn::Renderer* renderer = vn::Director::instance()->renderer();
        vn::MatrixStack& modelView = vn::MatrixStack::get(vn::MatrixMode::modelView);
        modelView.push();
        root_->visit(renderer, false);
        modelView.pop();
        renderer->render();
    }

private:
    ListView* list_;
    vn::RefPtr<vn::Node> root_;
    float step_ = scrollStep;
};

void resetState()
{
    vn::GLStateCache::invalidateState();
    vn::Director::instance()->setProjection(vn::Projection::twoD);
}

std::vector<uint8_t> drawnOnce(ScrollingPath& path)
{
    resetState();
    glClear(GL_COLOR_BUFFER_BIT);
    path.draw();
    return bench::readFrame(windowWidth, windowHeight);
}

void runCase(int rows)
{
    ListView* ours = list<ListView>(rows);
    ListDrawnWhole* whole = list<ListDrawnWhole>(rows);
    ListView* reference = list<ListView>(visibleRows);
    ScrollingPath oursPath(ours);
    ScrollingPath wholePath(whole);
    ScrollingPath referencePath(reference);
    // Somewhere in the middle, with rows cut at both edges of the view.
    const float offset = rowHeight * static_cast<float>(rows) * 0.5f + 11.0f;
    int unused = 0;
    oursPath.draw(); // the rows are stacked at the first draw
    wholePath.draw();
    (void)ours->scrollBy(0.0f, offset);
    (void)whole->scrollBy(0.0f, offset);
    const std::vector<uint8_t> a = drawnOnce(oursPath);
    const std::vector<uint8_t> b = drawnOnce(wholePath);
    std::fprintf(stderr,
                 "bench_list_view: %d rows, pixels differing between leaving rows out and not: %zu of %zu\n",
                 rows, bench::differingPixels(a, b), a.size() / 4);

    double bestOurs = 1e30;
    double bestReference = 1e30;
    double bestWhole = 1e30; // the same list drawn with no row left out, for the log
    for (int round = 0; round < rounds; ++round) {
        resetState();
        bestOurs = std::min(bestOurs, bench::millisecondsPerFrame(oursPath, unused, drawFrames));
        resetState();
        bestReference =
            std::min(bestReference, bench::millisecondsPerFrame(referencePath, unused, drawFrames));
        resetState();
        bestWhole = std::min(bestWhole, bench::millisecondsPerFrame(wholePath, unused, drawFrames));
    }
    std::fprintf(stderr, "bench_list_view: %d rows, every row visited: %.3f ms a frame\n", rows, bestWhole);
    std::printf("{\"bench\": \"list_view_scrolling\", \"n\": %d, \"ours_ms\": %.3f, \"reference_ms\": %.3f, "
                "\"ratio\": %.3f}\n",
                rows, bestOurs, bestReference, bestOurs / bestReference);
    std::fflush(stdout);
}

} // namespace

int main()
{
    static BenchApplication application;
    vn::EGLView* view = bench::openHiddenWindow("bench_list_view", windowWidth, windowHeight);
    if (!view)
        return 1;
    vn::Director* director = vn::Director::instance();
    glClearColor(0, 0, 0, 1);
    if (!makeIcon()) {
        std::fprintf(stderr, "bench_list_view: the row image could not be made\n");
        return 1;
    }
    for (int rows : {100, 1000, 10000}) {
        vn::ScopedLogCapture lines;
        runCase(rows);
        vn::AutoreleasePoolStack::instance().currentPool()->clear();
        for (const std::string& line : lines.lines())
            std::fprintf(stderr, "bench_list_view: %s\n", line.c_str());
    }
    director->end();
    director->frameStep();
    return 0;
}
