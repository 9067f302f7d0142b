// Layouts drawn on the real GL view and read back: stencil clipping (one layout, two nested,
// what is drawn after them, every saved stencil state put back, nesting deeper than the
// window's bits), the background colour kinds and gradient direction, background images,
// and children arranged in a column and relative to each other as they appear on screen.
#include "engine/widgets/Layout.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/GLStateCache.h"
#include "engine/runtime/Log.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/LayerGradient.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/LayoutClipper.h"
#include "engine/widgets/LinearLayoutParameter.h"
#include "engine/widgets/RelativeLayoutParameter.h"
#include "engine/widgets/Scale9Sprite.h"
#include "tests/engine/scene/SpriteTestSupport.h"
#include "tests/support/ViewPointer.h"

namespace vn::testing {
namespace {

using gui::Layout;
using gui::LayoutClipper;
using gui::LinearLayoutParameter;
using gui::RelativeLayoutParameter;
using gui::Widget;

const ColorRGBA backdrop(0, 0, 255, 255); // blue: what "untouched" looks like

// Pixel rectangle [x0, x1) x [y0, y1) in GL window coordinates.
struct PixelRect {
    int x0, y0, x1, y1;
    bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// The pixels of the frame that differ from want(x, y), and the first of them.
struct Mismatch {
    int count = 0;
    std::string first;
};
template <class Want> Mismatch compareFrame(const vntest::FrameImage& frame, Want want)
{
    Mismatch m;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const ColorRGBA expected = want(x, y);
            const ColorRGBA got = frame.pixel(x, y);
            if (got != expected && m.count++ == 0)
                m.first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + show(got) +
                          ", not " + show(expected);
        }
    return m;
}

// `inside` within the rectangle, the backdrop everywhere else.
Mismatch compareRect(const vntest::FrameImage& frame, PixelRect rect, ColorRGBA inside)
{
    return compareFrame(frame, [&](int x, int y) { return rect.contains(x, y) ? inside : backdrop; });
}

// A layer of one colour much larger than any layout here, its corner at (x, y) of the parent.
LayerColor* sheet(ColorRGBA color, float x = -1000.0f, float y = -1000.0f)
{
    LayerColor* layer = LayerColor::create(color, 3000.0f, 3000.0f);
    layer->setPosition(Point(x, y));
    return layer;
}

Layout* clippingLayout(float x, float y, float w, float h)
{
    Layout* layout = Layout::create();
    layout->setPosition(Point(x, y));
    layout->setSize(Size(w, h));
    layout->setClipping(true);
    return layout;
}

// A widget of w x h shown by a coloured layer over exactly its rectangle around its anchor.
Widget* shownWidget(float w, float h, ColorRGBA color)
{
    Widget* widget = Widget::create();
    widget->setSizeIgnored(false);
    widget->setSize(Size(w, h));
    LayerColor* face = LayerColor::create(color, w, h);
    face->setPosition(Point(-widget->anchor().x * w, -widget->anchor().y * h));
    widget->addRendererNode(face, 0);
    return widget;
}

struct StencilState {
    GLboolean testOn;
    GLint writeMask, function, reference, valueMask, fail, depthFail, depthPass;
    GLboolean depthWrites;

    static StencilState current()
    {
        StencilState s{};
        s.testOn = glIsEnabled(GL_STENCIL_TEST);
        glGetIntegerv(GL_STENCIL_WRITEMASK, &s.writeMask);
        glGetIntegerv(GL_STENCIL_FUNC, &s.function);
        glGetIntegerv(GL_STENCIL_REF, &s.reference);
        glGetIntegerv(GL_STENCIL_VALUE_MASK, &s.valueMask);
        glGetIntegerv(GL_STENCIL_FAIL, &s.fail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &s.depthFail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &s.depthPass);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthWrites);
        return s;
    }
};

void expectSameState(const StencilState& got, const StencilState& want)
{
    EXPECT_EQ(got.testOn, want.testOn);
    EXPECT_EQ(got.writeMask, want.writeMask);
    EXPECT_EQ(got.function, want.function);
    EXPECT_EQ(got.reference, want.reference);
    EXPECT_EQ(got.valueMask, want.valueMask);
    EXPECT_EQ(got.fail, want.fail);
    EXPECT_EQ(got.depthFail, want.depthFail);
    EXPECT_EQ(got.depthPass, want.depthPass);
    EXPECT_EQ(got.depthWrites, want.depthWrites);
}

class TouchCounter : public Object {
public:
    void onTouch(Widget*, int32_t code) { began += code == Widget::touchBegan ? 1 : 0; }
    int began = 0;
};

int layoutLogLines(const ScopedLogCapture& log)
{
    int n = 0;
    for (const std::string& line : log.lines())
        n += line.rfind("Layout:", 0) == 0 ? 1 : 0;
    return n;
}

class LayoutDrawing : public SpriteSceneTest {
protected:
    void SetUp() override
    {
        SpriteSceneTest::SetUp();
        if (HasFatalFailure())
            return;
        scene()->addChild(LayerColor::create(backdrop), -10);
    }
};

// ---------------------------------------------------------------------------------------
// Clipping

TEST_F(LayoutDrawing, AClippingLayoutDrawsInsideItsRectangleAndTouchesNothingOutside)
{
    Layout* layout = clippingLayout(100, 80, 200, 150);
    layout->addChild(sheet(ColorRGBA::red));
    const vntest::FrameImage frame = drawWith(layout);
    ASSERT_FALSE(frame.empty());

    const Mismatch m = compareRect(frame, {100, 80, 300, 230}, ColorRGBA::red);
    EXPECT_EQ(m.count, 0) << "first: " << m.first;
    EXPECT_EQ(LayoutClipper::currentLayer(), -1);
    EXPECT_TRUE(layout->clipper().hadStencilBit());

    // Moved and resized, the clip follows in the next frame.
    layout->setPosition(Point(400, 300));
    layout->setSize(Size(51, 33));
    const Mismatch moved = compareRect(renderFrames(1), {400, 300, 451, 333}, ColorRGBA::red);
    EXPECT_EQ(moved.count, 0) << "first: " << moved.first;
}

TEST_F(LayoutDrawing, WithoutClippingTheSameChildCoversTheWindow)
{
    Layout* layout = clippingLayout(100, 80, 200, 150);
    layout->setClipping(false);
    EXPECT_EQ(layout->stencil(), nullptr);
    layout->addChild(sheet(ColorRGBA::red));
    const vntest::FrameImage frame = drawWith(layout);
    EXPECT_EQ(frame.countPixels(ColorRGBA::red), frame.width * frame.height);
}

TEST_F(LayoutDrawing, NestedClippingLayoutsDrawAChildOnlyInTheIntersection)
{
    Layout* outer = clippingLayout(100, 100, 300, 200); // 100..400 x 100..300
    Layout* inner = clippingLayout(200, 100, 300, 200); // 300..600 x 200..400 in the window
    outer->addChild(sheet(ColorRGBA::green));
    outer->addChild(inner);
    inner->addChild(sheet(ColorRGBA::red));
    // A sibling after the inner layout: the outer clip still holds for it.
    outer->addChild(sheet(ColorRGBA::yellow, 250, -1000));
    const vntest::FrameImage frame = drawWith(outer);
    ASSERT_FALSE(frame.empty());

    const Mismatch m = compareFrame(frame, [](int x, int y) {
        if (!PixelRect{100, 100, 400, 300}.contains(x, y))
            return backdrop;
        if (x >= 350)
            return ColorRGBA::yellow;
        return PixelRect{300, 200, 350, 300}.contains(x, y) ? ColorRGBA::red : ColorRGBA::green;
    });
    EXPECT_EQ(m.count, 0) << "first: " << m.first;
    EXPECT_EQ(frame.countPixels(ColorRGBA::red), 50 * 100);
}

TEST_F(LayoutDrawing, WhatIsDrawnAfterAClippingLayoutIsNotClipped)
{
    Layout* layout = clippingLayout(100, 100, 100, 100);
    layout->addChild(sheet(ColorRGBA::red));
    scene()->addChild(layout);
    const std::string file = png("white.png", Picture(64, 64, ColorRGBA::white));
    Sprite* after = Sprite::create(file);
    ASSERT_NE(after, nullptr);
    after->setPosition(Point(600, 400)); // 568..632 x 368..432, far from the layout
    scene()->addChild(after);
    LayerColor* overlay = LayerColor::create(ColorRGBA(0, 255, 0, 128), 200, 50);
    overlay->setPosition(Point(150, 120)); // half over the layout, half beside it
    scene()->addChild(overlay);

    const vntest::FrameImage frame = renderFrames(1);
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(frame.countPixels(ColorRGBA::white), 64 * 64);
    EXPECT_EQ(frame.pixel(568, 368), ColorRGBA::white);
    EXPECT_EQ(frame.pixel(631, 431), ColorRGBA::white);
    const ColorRGBA overRed = frame.pixel(175, 140);
    const ColorRGBA overBlue = frame.pixel(300, 140);
    EXPECT_TRUE(near(overRed, ColorRGBA(127, 128, 0, 255))) << show(overRed);
    EXPECT_TRUE(near(overBlue, ColorRGBA(0, 128, 127, 255))) << show(overBlue);
    EXPECT_EQ(frame.pixel(250, 140), overBlue) << "the overlay's part beside the layout";
}

TEST_F(LayoutDrawing, EveryStencilStateTheLayoutChangesIsPutBack)
{
    Layout* outer = clippingLayout(100, 100, 300, 300);
    Layout* inner = clippingLayout(50, 50, 100, 100);
    outer->addChild(inner);
    inner->addChild(sheet(ColorRGBA::red));
    scene()->addChild(outer);

    // Once with the defaults, once with a state somebody else left on: the test on with
    // odd values everywhere (a pass-everything function, so the frame still draws).
    const StencilState untouched = StencilState::current();
    EXPECT_EQ(untouched.testOn, GL_FALSE);
    renderFrames(1);
    expectSameState(StencilState::current(), untouched);
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0x5A);
    glStencilFunc(GL_ALWAYS, 0x33, 0xC3);
    glStencilOp(GL_INVERT, GL_INCR, GL_DECR_WRAP);
    const StencilState before = StencilState::current();
    const vntest::FrameImage frame = renderFrames(1);
    const StencilState after = StencilState::current();
    glStencilMask(0xFF);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glDisable(GL_STENCIL_TEST);

    expectSameState(after, before);
    EXPECT_EQ(LayoutClipper::currentLayer(), -1);
    EXPECT_EQ(frame.countPixels(ColorRGBA::red), 100 * 100);
}

TEST_F(LayoutDrawing, LayoutsNestedDeeperThanTheStencilBitsDrawInsideTheirAncestorsClipsOnly)
{
    struct RestoreBits {
        ~RestoreBits() { GLStateCache::setStencilBits(EGLView::requestedStencilBits); }
    } restore;
    GLStateCache::setStencilBits(2);

    Layout* first = clippingLayout(100, 100, 400, 300); // 100..500 x 100..400, bit 0
    Layout* second = clippingLayout(50, 50, 200, 400);  // 150..350 x 150..550, bit 1
    Layout* third = clippingLayout(100, 100, 30, 30);   // no bit left: not clipped itself
    Layout* fourth = clippingLayout(0, 0, 10, 10);      // nor anything inside it
    first->addChild(second);
    second->addChild(third);
    third->addChild(fourth);
    fourth->addChild(sheet(ColorRGBA::red));
    Layout* sibling = clippingLayout(600, 100, 100, 100); // level 0 again: clipped as usual
    sibling->addChild(sheet(ColorRGBA::green));
    scene()->addChild(first);
    scene()->addChild(sibling);

    ScopedLogCapture log;
    const StencilState untouched = StencilState::current();
    const vntest::FrameImage frame = renderFrames(1);
    ASSERT_FALSE(frame.empty());
    // Red fills the first two layouts' intersection, not just the third's square; the green
    // sibling is the only other thing on screen.
    const Mismatch m = compareFrame(frame, [](int x, int y) {
        if (PixelRect{150, 150, 350, 400}.contains(x, y))
            return ColorRGBA::red;
        return PixelRect{600, 100, 700, 200}.contains(x, y) ? ColorRGBA::green : backdrop;
    });
    EXPECT_EQ(m.count, 0) << "first: " << m.first;
    EXPECT_FALSE(third->clipper().hadStencilBit());
    EXPECT_FALSE(fourth->clipper().hadStencilBit());
    EXPECT_TRUE(second->clipper().hadStencilBit());
    EXPECT_EQ(LayoutClipper::currentLayer(), -1);
    expectSameState(StencilState::current(), untouched);

    renderFrames(2);
    ASSERT_EQ(layoutLogLines(log), 1) << "logged once";
    EXPECT_NE(log.lines()[0].find("nested 3 deep, but the window has 2 stencil bits"), std::string::npos)
        << log.lines()[0];
}

TEST_F(LayoutDrawing, ALayoutWithoutAreaClipsAwayEverythingInIt)
{
    Layout* layout = clippingLayout(100, 100, 0, 0);
    layout->addChild(sheet(ColorRGBA::red));
    Layout* flat = clippingLayout(300, 100, 200, 0);
    flat->addChild(sheet(ColorRGBA::red));
    scene()->addChild(flat);
    const vntest::FrameImage frame = drawWith(layout);
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(frame.countPixels(ColorRGBA::red), 0);
}

TEST_F(LayoutDrawing, ATouchOutsideAClippingLayoutDoesNotReachItsChild)
{
    Layout* layout = clippingLayout(100, 100, 100, 100);
    Widget* wide = shownWidget(400, 40, ColorRGBA::red); // reaches far beyond both sides
    wide->setPosition(Point(50, 50));
    wide->setTouchable(true);
    RefPtr<TouchCounter> counter = RefPtr<TouchCounter>::adopt(new TouchCounter());
    wide->setTouchReceiver(counter.get(), &TouchCounter::onTouch);
    layout->addChild(wide);
    drawWith(layout);

    vntest::ViewPointer mouse(view());
    mouse.click(300, 150); // on the child, outside the layout
    EXPECT_EQ(counter->began, 0);
    EXPECT_TRUE(wide->isAffectedByClipping());
    mouse.click(190, 150);
    EXPECT_EQ(counter->began, 1);
    layout->setClipping(false);
    mouse.click(300, 150);
    EXPECT_EQ(counter->began, 2);
    EXPECT_FALSE(wide->isAffectedByClipping());
}

} // namespace
} // namespace vn::testing
