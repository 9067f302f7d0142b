// The fixture of the title menu suites: the menu in a scene of its own on the real GL view,
// driven as a user drives it through the view's own input callbacks (clicks, typed
// characters, Backspace), with a fresh director for every test. The working directory is
// the suite's resource folder; the suite enters it before main.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "app/zoMenu.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/FileUtils.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Widget.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/ViewPointer.h"

namespace vntest {

class TitleMenuTest : public GLTest {
protected:
    void SetUp() override
    {
        ASSERT_NE(vn::FileUtils::instance(), nullptr);
        GLTest::SetUp();
        if (HasFatalFailure())
            return;
        pointer.emplace(view());
    }
    void TearDown() override
    {
        pointer.reset();
        // A fresh director for the next test: the purge takes every scene and cache with it.
        if (vn::Director::exists()) {
            vn::Director::instance()->end();
            vn::Director::instance()->frameStep();
        }
    }

    // A new menu in a new scene, running: its first frame has passed.
    zoMenu* show()
    {
        zoMenu* menu = zoMenu::create();
        if (!menu)
            return nullptr;
        vn::Scene* scene = vn::Scene::create();
        scene->addChild(menu);
        if (director()->runningScene() || director()->nextScene())
            director()->replaceScene(scene);
        else
            director()->startWithScene(scene);
        lastFrame = renderFrames(1);
        return menu;
    }

    // Where a widget's centre is on screen. A widget's own space has its anchor point at the
    // origin (as its hit test reads it).
    static vn::Point centreOf(vn::gui::Widget* widget)
    {
        const vn::Size size = widget->contentSize();
        const vn::Point anchor = widget->anchor();
        return widget->localToWorld(
            vn::Point((0.5f - anchor.x) * size.width, (0.5f - anchor.y) * size.height));
    }
    void click(vn::gui::Widget* widget)
    {
        const vn::Point at = centreOf(widget);
        pointer->click(at.x, at.y);
    }
    // Characters as the window gives them, one code point each.
    void type(const std::u32string& text)
    {
        for (char32_t c : text)
            view().onCharacter(static_cast<unsigned int>(c));
    }
    void type(const std::string& ascii) { type(std::u32string(ascii.begin(), ascii.end())); }
    void backspace()
    {
        view().onKey(GLFW_KEY_BACKSPACE, 22, GLFW_PRESS, 0);
        view().onKey(GLFW_KEY_BACKSPACE, 22, GLFW_RELEASE, 0);
    }
    void nextFrame() { lastFrame = renderFrames(1); }

    static int brightness(const vn::ColorRGBA& c) { return std::max({c.r, c.g, c.b}); }
    // Pixels of the last frame brighter than threshold in [x0, x1) x [y0, y1), bottom-left
    // origin.
    int brightPixels(int x0, int y0, int x1, int y1, int threshold) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += brightness(lastFrame.pixel(x, y)) > threshold;
        return n;
    }
    // Pixels of the last frame that are clearly red, in the same kind of rectangle.
    int redPixels(int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const vn::ColorRGBA p = lastFrame.pixel(x, y);
                n += p.r > 150 && p.g < 60 && p.b < 60;
            }
        return n;
    }

    std::optional<ViewPointer> pointer;
    FrameImage lastFrame;
};

} // namespace vntest
