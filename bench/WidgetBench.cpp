// Widget overhead: a screen of 1,000 buttons with titles (three state images each, the
// normal one shown, and a TTF title), drawn through the scene graph and the renderer
// ("ours"), against the same images and labels added as plain nodes under one parent
// ("reference": a sprite or nine-slice sprite and a LabelTTF per button, in the same order
// and places). Both run in one process and context, side by side, each frame starting with
// glClear and the last ending with glFinish. Once with plain images and once with nine-slice
// images stretched to 40 x 24. Also the time to make the screen. Prints JSON Lines:
//   {"bench": "widget_buttons_plain" | "widget_buttons_scale9", "n": 1000, "ours_ms": x,
//    "reference_ms": y, "ratio": x / y}                       (milliseconds per frame)
//   {"bench": "widget_buttons_plain_create" | ..._scale9_create, ...}   (milliseconds)
// with the best of several rounds. Needs an X display.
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
#include "engine/scene/LabelTTF.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Scale9Sprite.h"

namespace {

constexpr int windowWidth = 900;
constexpr int windowHeight = 640;
constexpr int buttonCount = 1000;
constexpr int columns = 40; // 40 x 25 buttons cover the window
constexpr int frames = 60;
constexpr int rounds = 5; // the best round counts: the machine is shared
constexpr const char* normalFrame = "bench_normal.png";
constexpr const char* pressedFrame = "bench_pressed.png";
constexpr const char* disabledFrame = "bench_disabled.png";
constexpr const char* title = "OK";
const vn::Size stretchedSize(40, 24); // nine-slice buttons: the 16 x 16 image stretched

class BenchApplication : public vn::Application {
public:
    bool onLaunchFinished() override { return true; }
    void onEnterBackground() override {}
    void onEnterForeground() override {}
};

vn::Point placeOf(int i)
{
    const float cellWidth = static_cast<float>(windowWidth) / columns;
    const float cellHeight = static_cast<float>(windowHeight) / (buttonCount / columns);
    return vn::Point((static_cast<float>(i % columns) + 0.5f) * cellWidth,
                     (static_cast<float>(i / columns) + 0.5f) * cellHeight);
}

// Three 16 x 16 frames of one 48 x 16 texture, as a UI sheet would give them.
bool makeFrames()
{
    std::vector<uint8_t> texels(48 * 16 * 4);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 48; ++x) {
            uint8_t* t = &texels[static_cast<std::size_t>(y * 48 + x) * 4];
            const bool border = x % 16 < 3 || x % 16 > 12 || y < 3 || y > 12;
            t[0] = static_cast<uint8_t>(x < 16 ? 40 : 200);
            t[1] = static_cast<uint8_t>(border ? 220 : 90);
            t[2] = static_cast<uint8_t>(x < 32 ? 160 : 60);
            t[3] = 255;
        }
    }
    vn::RefPtr<vn::Image> image(vn::Image::create());
    if (!image->loadRaw(texels.data(), static_cast<std::ptrdiff_t>(texels.size()), 48, 16, 8, false))
        return false;
    vn::Texture2D* texture =
        vn::Director::instance()->textureCache()->addImageFromImage(image.get(), "/bench_ui");
    if (!texture)
        return false;
    const char* names[] = {normalFrame, pressedFrame, disabledFrame};
    for (int i = 0; i < 3; ++i)
        vn::SpriteFrameCache::instance()->addFrame(
            vn::SpriteFrame::create(texture, vn::Rect(16.0f * i, 0, 16, 16)), names[i]);
    return true;
}

// A screen: one parent node with the 1,000 buttons (ours) or their sprites and labels
// (reference), entered as a running scene's would be.
class Screen {
public:
    Screen(bool widgets, bool scale9)
    {
        root_ = vn::Node::create();
        root_->retain();
        for (int i = 0; i < buttonCount; ++i) {
            if (widgets)
                addButton(i, scale9);
            else
                addPlainNodes(i, scale9);
        }
        root_->onEnter();
    }
    ~Screen()
    {
        root_->onExit();
        root_->release();
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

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
    void addButton(int i, bool scale9)
    {
        vn::gui::Button* button = vn::gui::Button::create();
        button->setScale9Enabled(scale9);
        button->loadNormalImage(normalFrame, vn::gui::Widget::imageFrame);
        button->loadPressedImage(pressedFrame, vn::gui::Widget::imageFrame);
        button->loadDisabledImage(disabledFrame, vn::gui::Widget::imageFrame);
        if (scale9)
            button->setSize(stretchedSize);
        button->setTitleText(title);
        button->setTouchable(true);
        button->setPosition(placeOf(i));
        root_->addChild(button);
    }
    void addPlainNodes(int i, bool scale9)
    {
        vn::Node* image = nullptr;
        if (scale9) {
            auto* sprite = vn::extension::Scale9Sprite::createWithSpriteFrameName(normalFrame);
            sprite->setPreferredSize(stretchedSize);
            image = sprite;
        } else {
            image = vn::Sprite::createWithSpriteFrameName(normalFrame);
        }
        image->setPosition(placeOf(i));
        root_->addChild(image);
        vn::LabelTTF* label = vn::LabelTTF::create();
        label->setString(title);
        label->setPosition(placeOf(i));
        root_->addChild(label);
    }

    vn::Node* root_ = nullptr;
};

// The cache and the other path's calls must not disagree about the GL state.
void resetState()
{
    vn::GLStateCache::invalidateState();
    vn::Director::instance()->setProjection(vn::Projection::twoD);
}

void drainPool()
{
    vn::AutoreleasePoolStack::instance().currentPool()->clear();
}

// Both screens must show the same picture, or the comparison means nothing.
void checkSamePicture(bool scale9)
{
    int unused = 0;
    std::vector<uint8_t> pictures[2];
    for (bool widgets : {true, false}) {
        Screen screen(widgets, scale9);
        resetState();
        glClear(GL_COLOR_BUFFER_BIT);
        screen.frame(unused);
        pictures[widgets ? 0 : 1] = bench::readFrame(windowWidth, windowHeight);
    }
    drainPool();
    std::fprintf(stderr, "bench_widgets: %s, pixels differing between the paths: %zu of %zu\n",
                 scale9 ? "nine-slice" : "plain", bench::differingPixels(pictures[0], pictures[1]),
                 pictures[0].size() / 4);
}

double millisecondsToMake(bool widgets, bool scale9)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    {
        Screen screen(widgets, scale9);
    }
    drainPool();
    const std::chrono::duration<double, std::milli> elapsed = Clock::now() - start;
    return elapsed.count();
}

void printLine(const char* bench, double ours, double reference)
{
    std::printf(
        "{\"bench\": \"%s\", \"n\": %d, \"ours_ms\": %.3f, \"reference_ms\": %.3f, \"ratio\": %.3f}\n", bench,
        buttonCount, ours, reference, ours / reference);
    std::fflush(stdout);
}

} // namespace

int main()
{
    static BenchApplication application;
    vn::EGLView* view = bench::openHiddenWindow("bench_widgets", windowWidth, windowHeight);
    if (!view)
        return 1;
    vn::Director* director = vn::Director::instance();
    glClearColor(0, 0, 0, 1);
    if (!makeFrames()) {
        std::fprintf(stderr, "bench_widgets: the button images could not be made\n");
        return 1;
    }
    checkSamePicture(false);
    checkSamePicture(true);

    for (bool scale9 : {false, true}) {
        double bestOurs = 1e30, bestReference = 1e30;
        {
            Screen ours(true, scale9);
            Screen reference(false, scale9);
            int unused = 0;
            for (int round = 0; round < rounds; ++round) {
                resetState();
                bestOurs = std::min(bestOurs, bench::millisecondsPerFrame(ours, unused, frames));
                resetState();
                bestReference =
                    std::min(bestReference, bench::millisecondsPerFrame(reference, unused, frames));
            }
        }
        drainPool();
        printLine(scale9 ? "widget_buttons_scale9" : "widget_buttons_plain", bestOurs, bestReference);

        double makeOurs = 1e30, makeReference = 1e30;
        for (int round = 0; round < rounds; ++round) {
            makeOurs = std::min(makeOurs, millisecondsToMake(true, scale9));
            makeReference = std::min(makeReference, millisecondsToMake(false, scale9));
        }
        printLine(scale9 ? "widget_buttons_scale9_create" : "widget_buttons_plain_create", makeOurs,
                  makeReference);
    }
    director->end();
    director->frameStep();
    return 0;
}
