// Layouts drawn on the real GL view and read back: stencil clipping (one layout, two nested,
// what is drawn after them, every saved stencil state put back, nesting deeper than the
// window's bits), the background colour kinds and gradient direction, background images,
// and children arranged in a column and relative to each other as they appear on screen.
#include "engine/widgets/Layout.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/GLStateCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/runtime/Log.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/LayerGradient.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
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

// LayoutDrawing::SetUp lays this colour behind the scene, and the frame comparisons expect it
// wherever a layout should have drawn nothing. A test that relies on those comparisons needs other
// colours for its content, or a leak would look like the backdrop.
const ColorRGBA backdrop(0, 0, 255, 255); // blue: what "untouched" looks like

// Pixel rectangle [x0, x1) x [y0, y1) in GL window coordinates.
struct PixelRect {
    // The upper bounds are left out, so a layout at (100, 80) of 200 x 150 is {100, 80, 300, 230},
    // and the last pixel in it is (299, 229).
    int x0, y0, x1, y1;
    bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// The pixels of the frame that differ from want(x, y), and the first of them.
struct Mismatch {
    // Counts the wrong pixels but describes just the first, scanning rows from the bottom of the
    // window, so that a failure over half the frame still prints one short message.
    int count = 0;
    std::string first;
};
// Want is anything callable as want(x, y) that returns the expected colour. The comparison is
// exact, so it suits flat colours; blended ones are checked with near() instead.
template <class Want> Mismatch compareFrame(const vntest::FrameImage& frame, Want want)
{
    Mismatch m;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const ColorRGBA expected = want(x, y);
            const ColorRGBA got = frame.pixel(x, y);
            // The order of the two conditions matters: the count goes up only for a pixel that
            // differs, and its old value of 0 picks out the first.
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
    // With the default corner the layer covers -1000..2000 of its parent both ways, far past the
    // window's edges, so whatever limits it on screen must be a clip. A caller that passes x moves
    // the left edge to that place.
    LayerColor* layer = LayerColor::create(color, 3000.0f, 3000.0f);
    layer->setPosition(Point(x, y));
    return layer;
}

// (x, y) is the lower left corner in the parent: the tests expect a layout at (100, 80) of 200 x
// 150 to fill 100..300 x 80..230.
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
    // Renderer nodes are placed from the widget's anchor point, so the layer is moved back by the
    // anchor's share of the size. For an anchor in the middle of 100 x 40 that is (-50, -20).
    face->setPosition(Point(-widget->anchor().x * w, -widget->anchor().y * h));
    widget->addRendererNode(face, 0);
    return widget;
}

// A snapshot of the stencil settings and the depth write mask, taken before and after a frame to
// show that drawing put them back. The stencil names queried here report the front-facing state.
// It reads from the current GL context, so one has to be current.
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

// Compares value by value with EXPECT rather than as a whole, so a failure names the setting that
// differs and the remaining ones are still checked.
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
    // Moves and releases are passed over, so a click that reaches the widget counts once.
    void onTouch(Widget*, int32_t code) { began += code == Widget::touchBegan ? 1 : 0; }
    int began = 0;
};

int layoutLogLines(const ScopedLogCapture& log)
{
    int n = 0;
    // rfind from position 0 can match only at the very start of the line, so this is a test for
    // the prefix and not a search through the text.
    for (const std::string& line : log.lines())
        n += line.rfind("Layout:", 0) == 0 ? 1 : 0;
    return n;
}

// Adds the blue backdrop to the sprite tests' scene, so that the pixels a layout must not touch
// have a known colour.
class LayoutDrawing : public SpriteSceneTest {
protected:
    void SetUp() override
    {
        SpriteSceneTest::SetUp();
        // A fatal failure in the base SetUp does not end this function, and the line below needs
        // the scene it makes.
        if (HasFatalFailure())
            return;
        // Z order -10 puts the backdrop behind the nodes the tests add to the scene without an
        // order of their own.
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
    // -1 is the value with no clipping layout open; anything else after a frame would shift the
    // level of the next layout drawn.
    EXPECT_EQ(LayoutClipper::currentLayer(), -1);
    EXPECT_TRUE(layout->clipper().hadStencilBit());

    // Moved and resized, the clip follows in the next frame.
    layout->setPosition(Point(400, 300));
    layout->setSize(Size(51, 33));
    // The new rectangle is 400 + 51 = 451 by 300 + 33 = 333. The whole frame is compared, so red
    // left at the old place would fail as well.
    const Mismatch moved = compareRect(renderFrames(1), {400, 300, 451, 333}, ColorRGBA::red);
    EXPECT_EQ(moved.count, 0) << "first: " << moved.first;
}

TEST_F(LayoutDrawing, WithoutClippingTheSameChildCoversTheWindow)
{
    Layout* layout = clippingLayout(100, 80, 200, 150);
    // Turning clipping off also drops the stencil shape, which is why stencil() is null right
    // away, before a frame is drawn.
    layout->setClipping(false);
    EXPECT_EQ(layout->stencil(), nullptr);
    layout->addChild(sheet(ColorRGBA::red));
    const vntest::FrameImage frame = drawWith(layout);
    // The child spans -900..2100 x -920..2080 in the window, so unclipped it hides the backdrop
    // completely.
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
        // The tests run from the outside in: beyond the outer clip nothing is drawn, then the
        // later yellow layer wins from 350 on, and what is left of the inner layout is 300..350 x
        // 200..300.
        if (!PixelRect{100, 100, 400, 300}.contains(x, y))
            return backdrop;
        if (x >= 350)
            return ColorRGBA::yellow;
        return PixelRect{300, 200, 350, 300}.contains(x, y) ? ColorRGBA::red : ColorRGBA::green;
    });
    EXPECT_EQ(m.count, 0) << "first: " << m.first;
    // Red keeps 50 x 100 pixels of the 100 x 100 intersection, the yellow layer having taken the
    // right half.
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
    // The sprite has no pixel in common with the layout, so a clip left on would make it vanish
    // altogether.
    after->setPosition(Point(600, 400)); // 568..632 x 368..432, far from the layout
    scene()->addChild(after);
    LayerColor* overlay = LayerColor::create(ColorRGBA(0, 255, 0, 128), 200, 50);
    overlay->setPosition(Point(150, 120)); // half over the layout, half beside it
    scene()->addChild(overlay);

    const vntest::FrameImage frame = renderFrames(1);
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(frame.countPixels(ColorRGBA::white), 64 * 64);
    // These are the first and last pixels of the sprite's square, since its upper bounds 632 and
    // 432 are not part of it.
    EXPECT_EQ(frame.pixel(568, 368), ColorRGBA::white);
    EXPECT_EQ(frame.pixel(631, 431), ColorRGBA::white);
    const ColorRGBA overRed = frame.pixel(175, 140);
    const ColorRGBA overBlue = frame.pixel(300, 140);
    // The overlay's alpha is 128, so green comes out at 128 and 255 - 128 = 127 of the colour
    // below stays: red inside the layout, blue beside it.
    EXPECT_TRUE(near(overRed, ColorRGBA(127, 128, 0, 255))) << show(overRed);
    EXPECT_TRUE(near(overBlue, ColorRGBA(0, 128, 127, 255))) << show(overBlue);
    // The overlay covers 150..350 and the layout ends at 200, so both of these pixels lie past the
    // clip and must have the same blend.
    EXPECT_EQ(frame.pixel(250, 140), overBlue) << "the overlay's part beside the layout";
}

TEST_F(LayoutDrawing, VertexZOrdersWhatIsInsideAClippingLayoutWithoutLettingItOut)
{
    // The layout's vertex z places it among its siblings (not below the backdrop here); its
    // children's order them among themselves, inside its clip.
    struct Case {
        float layoutZ, childZ;
    };
    // Two rows put the child behind its layout, in the last by 2 - 4 = -2. Red must fill the
    // rectangle all the same, because the child's z counts only against what is inside the layout.
    const Case cases[] = {{5, 0}, {0, -1}, {0, 2}, {2, -4}};
    for (const Case& c : cases) {
        SCOPED_TRACE("layout z " + std::to_string(c.layoutZ) + ", child z " + std::to_string(c.childZ));
        Layout* layout = clippingLayout(100, 100, 200, 150);
        layout->setVertexZ(c.layoutZ);
        LayerColor* child = sheet(ColorRGBA::red);
        child->setVertexZ(c.childZ);
        layout->addChild(child);
        const vntest::FrameImage frame = drawWith(layout);
        ASSERT_FALSE(frame.empty());
        const Mismatch m = compareRect(frame, {100, 100, 300, 250}, ColorRGBA::red);
        EXPECT_EQ(m.count, 0) << "first: " << m.first;
        // The next case draws at the same place, and a layout left here would hide a failure.
        layout->removeFromParent();
    }

    // Added first but nearer, green covers red; a nested layout nearer than its parent's
    // children still draws only inside both.
    Layout* outer = clippingLayout(100, 100, 200, 150); // 100..300 x 100..250
    LayerColor* nearer = sheet(ColorRGBA::green);
    nearer->setVertexZ(1);
    outer->addChild(nearer);
    outer->addChild(sheet(ColorRGBA::red));
    Layout* inner = clippingLayout(150, 100, 100, 100); // 250..350 x 200..300 in the window
    inner->setVertexZ(3);
    inner->addChild(sheet(ColorRGBA::yellow));
    outer->addChild(inner);
    const vntest::FrameImage frame = drawWith(outer);
    ASSERT_FALSE(frame.empty());
    const Mismatch m = compareFrame(frame, [](int x, int y) {
        // Pixels outside the outer layout are settled first, so the inner rectangle can be given
        // in full although only 250..300 x 200..250 of it can show.
        if (!PixelRect{100, 100, 300, 250}.contains(x, y))
            return backdrop;
        return PixelRect{250, 200, 350, 300}.contains(x, y) ? ColorRGBA::yellow : ColorRGBA::green;
    });
    EXPECT_EQ(m.count, 0) << "first: " << m.first;
    EXPECT_EQ(LayoutClipper::currentLayer(), -1);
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
    // Masks, reference and operations all differ from the defaults here, so a layout that reset
    // them to defaults instead of restoring what it found would be caught.
    glStencilMask(0x5A);
    glStencilFunc(GL_ALWAYS, 0x33, 0xC3);
    glStencilOp(GL_INVERT, GL_INCR, GL_DECR_WRAP);
    const StencilState before = StencilState::current();
    const vntest::FrameImage frame = renderFrames(1);
    // Read before the lines below set the defaults again, or the check would compare those.
    const StencilState after = StencilState::current();
    // The values are reset before the checks, so whatever the checks find, the odd state does not
    // stay on for the next test.
    glStencilMask(0xFF);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glDisable(GL_STENCIL_TEST);

    expectSameState(after, before);
    EXPECT_EQ(LayoutClipper::currentLayer(), -1);
    // The inner layout covers 150..250 both ways, wholly inside the outer one, so all of its 100 x
    // 100 pixels are red even with the foreign state on.
    EXPECT_EQ(frame.countPixels(ColorRGBA::red), 100 * 100);
}

// The scissor counterpart of StencilState: the switch and the box as x, y, width and height. GL
// writes four integers for the box, hence the array.
struct ScissorState {
    GLboolean on;
    GLint box[4];
    static ScissorState current()
    {
        ScissorState s{};
        s.on = glIsEnabled(GL_SCISSOR_TEST);
        glGetIntegerv(GL_SCISSOR_BOX, s.box);
        return s;
    }
    // Compares the box even when the test is off, since a changed box would take effect as soon as
    // somebody enabled it.
    bool operator==(const ScissorState& o) const { return on == o.on && std::equal(box, box + 4, o.box); }
};

// Whether the pixel centre (x + 0.5, y + 0.5) lies inside the w x h rectangle whose corner is
// at (cx, cy), turned by `degrees` clockwise about that corner; `margin` pixels near an edge
// answer -1 (either side will do).
int insideTurned(int x, int y, float cx, float cy, float w, float h, float degrees, float margin = 1.0f)
{
    const float radians = degrees * 3.14159265f / 180.0f;
    const float dx = static_cast<float>(x) + 0.5f - cx;
    const float dy = static_cast<float>(y) + 0.5f - cy;
    // Back into the rectangle's own axes (a clockwise turn on screen, y up).
    const float u = dx * std::cos(radians) - dy * std::sin(radians);
    const float v = dx * std::sin(radians) + dy * std::cos(radians);
    // The smallest of the four distances to the edges, negative as soon as the point is beyond one
    // of them. With u = 30, v = 10 in 200 x 100 it is min(30, 170, 10, 90) = 10, so the point is
    // inside.
    const float distance = std::min(std::min(u, w - u), std::min(v, h - v));
    // Which pixels a slanted edge covers depends on rasterization, so pixels this close to an edge
    // are given no fixed answer.
    if (std::fabs(distance) < margin)
        return -1;
    return distance > 0 ? 1 : 0;
}

TEST_F(LayoutDrawing, ATurnedLayoutClipsToItsTurnedRectangleThroughTheStencil)
{
    Layout* turned = clippingLayout(400, 200, 200, 100);
    turned->setRotation(30.0f);
    turned->addChild(sheet(ColorRGBA::red));
    // An upright layout inside it: its child shows only where both rectangles are.
    Layout* inside = clippingLayout(20, -40, 60, 200);
    inside->setRotation(-30.0f); // upright on screen again, its corner at (420, 200) turned
    inside->addChild(sheet(ColorRGBA::green));
    turned->addChild(inside);
    scene()->addChild(turned);

    // Both states are taken, because one frame here uses both ways of clipping: the stencil for
    // the turned layout and the scissor for the upright one inside it.
    const StencilState stencilBefore = StencilState::current();
    const ScissorState scissorBefore = ScissorState::current();
    const vntest::FrameImage frame = renderFrames(1);
    ASSERT_FALSE(frame.empty());
    EXPECT_TRUE(turned->clipper().hadStencilBit());
    // A scissor box has sides parallel to the window's, so it cannot stand for a rectangle turned
    // by 30 degrees.
    EXPECT_FALSE(turned->clipper().wasScissorOnly());
    // The two rotations cancel, and the inner rectangle is again one that a scissor box can
    // describe.
    EXPECT_TRUE(inside->clipper().wasScissorOnly());
    expectSameState(StencilState::current(), stencilBefore);
    EXPECT_TRUE(ScissorState::current() == scissorBefore);

    // Where the inner layout's corner lands on screen.
    const float radians = 30.0f * 3.14159265f / 180.0f;
    // Turns the inner layout's position (20, -40) into window coordinates: 400 + 17.3 - 20 = 397.3
    // across and 200 - 10 - 34.6 = 155.4 up.
    const float ix = 400.0f + 20.0f * std::cos(radians) + (-40.0f) * std::sin(radians);
    const float iy = 200.0f - 20.0f * std::sin(radians) + (-40.0f) * std::cos(radians);
    int wrong = 0;
    std::string first;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const int inTurned = insideTurned(x, y, 400, 200, 200, 100, 30.0f);
            const int inInner = insideTurned(x, y, ix, iy, 60, 200, 0.0f);
            // A pixel near the outer edge is skipped outright. One near the inner edge is skipped
            // only inside the outer layout, since outside it the backdrop is expected whatever the
            // inner layout does.
            if (inTurned < 0 || (inTurned == 1 && inInner < 0))
                continue;
            const ColorRGBA want =
                inTurned == 0 ? backdrop : (inInner == 1 ? ColorRGBA::green : ColorRGBA::red);
            const ColorRGBA got = frame.pixel(x, y);
            if (got != want && wrong++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + show(got) + ", not " +
                        show(want);
        }
    EXPECT_EQ(wrong, 0) << "first: " << first;
    // Guards against passing with almost nothing to compare: the two rectangles share about 3700
    // pixels, which leaves room for ragged edges.
    EXPECT_GT(frame.countPixels(ColorRGBA::green), 3000);
}

TEST_F(LayoutDrawing, TheScissorBoxSomebodyLeftOnStaysInForceAndIsPutBack)
{
    Layout* layout = clippingLayout(100, 100, 300, 200);
    layout->addChild(sheet(ColorRGBA::red));
    scene()->addChild(layout);
    glEnable(GL_SCISSOR_TEST);
    // The box keeps drawing to the leftmost 200 columns, so it cuts through the layout, which
    // spans 100..400.
    glScissor(0, 0, 200, 640);
    const ScissorState before = ScissorState::current();
    const vntest::FrameImage frame = renderFrames(1);
    // Taken while the test is still on, because disabling it is part of the state compared.
    const ScissorState after = ScissorState::current();
    glDisable(GL_SCISSOR_TEST);
    EXPECT_TRUE(after == before);
    // Only the box is drawn at all (the frame's clear included): red in 100..200 of 100..400.
    int red = 0;
    // The columns from 200 on are left out: the box kept the frame's clear away from them too, so
    // their content is not this frame's.
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < 200; ++x)
            red += frame.pixel(x, y) == ColorRGBA::red ? 1 : 0;
    EXPECT_EQ(red, 100 * 200);
}

TEST_F(LayoutDrawing, ALayoutOffScreenDrawsNothingButStillArrangesItsChildren)
{
    // The layout ends at (-200, -300), so no part of it reaches the window.
    Layout* layout = clippingLayout(-500, -500, 300, 200);
    layout->setLayoutKind(Layout::kindVertical);
    Widget* child = shownWidget(100, 40, ColorRGBA::red);
    layout->addChild(child);
    const vntest::FrameImage frame = drawWith(layout);
    EXPECT_EQ(frame.countPixels(ColorRGBA::red), 0);
    // The column starts at the top of the 200 high layout and the child has no margin, so its top
    // is at 200. A draw that skipped the arranging along with the pixels would leave the layout
    // dirty.
    EXPECT_FLOAT_EQ(child->topInParent(), 200.0f);
    EXPECT_FALSE(layout->isLayoutDirty());
}

TEST_F(LayoutDrawing, ContentInsideTheRectangleDrawsTheSameWithoutClippingCommands)
{
    const std::string file = png("white.png", Picture(64, 64, ColorRGBA::white));
    Layout* layout = clippingLayout(100, 100, 300, 200);
    Sprite* sprite = Sprite::create(file);
    ASSERT_NE(sprite, nullptr);
    // In the window the sprite covers 218..282 x 168..232, well inside 100..400 x 100..300, so
    // clipping has nothing to cut.
    sprite->setPosition(Point(150, 100));
    layout->addChild(sprite);
    const vntest::FrameImage inside = drawWith(layout);
    EXPECT_EQ(inside.countPixels(ColorRGBA::white), 64 * 64);
    EXPECT_TRUE(layout->clipper().hadStencilBit());

    // Half out of the rectangle: clipped.
    sprite->setPosition(Point(10, 100));
    const vntest::FrameImage cut = renderFrames(1);
    // Centred at 10, the sprite spans -22..42 in the layout. The 22 columns left of zero are cut
    // and 42 x 64 pixels stay.
    EXPECT_EQ(cut.countPixels(ColorRGBA::white), (64 - 22) * 64);
    EXPECT_EQ(cut.pixel(99, 100), backdrop);
}

TEST_F(LayoutDrawing, LayoutsNestedDeeperThanTheStencilBitsDrawInsideTheirAncestorsClipsOnly)
{
    // The number of bits is shared by the whole process. A destructor puts it back even when an
    // ASSERT leaves the test early.
    struct RestoreBits {
        ~RestoreBits() { GLStateCache::setStencilBits(EGLView::requestedStencilBits); }
    } restore;
    // Two bits are enough for two levels, numbered 0 and 1, so the third nested layout is the
    // first to go without.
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
    // The report is made once per process, so an earlier test may have used it up. This has to be
    // read before the frame that would set it.
    const bool reportedBefore = LayoutClipper::tooDeepReported(); // once per process
    const StencilState untouched = StencilState::current();
    const vntest::FrameImage frame = renderFrames(1);
    ASSERT_FALSE(frame.empty());
    // Red fills the first two layouts' intersection, not just the third's square; the green
    // sibling is the only other thing on screen.
    const Mismatch m = compareFrame(frame, [](int x, int y) {
        // The first two clips meet in 150..350 x 150..400. The third and fourth add no limit of
        // their own, so red fills this and not their 30 x 30 or 10 x 10 squares.
        if (PixelRect{150, 150, 350, 400}.contains(x, y))
            return ColorRGBA::red;
        return PixelRect{600, 100, 700, 200}.contains(x, y) ? ColorRGBA::green : backdrop;
    });
    EXPECT_EQ(m.count, 0) << "first: " << m.first;
    EXPECT_FALSE(third->clipper().hadStencilBit());
    EXPECT_FALSE(fourth->clipper().hadStencilBit());
    EXPECT_TRUE(second->clipper().hadStencilBit());
    // Layouts that got no bit must still leave the level count balanced, or the sibling after them
    // would not have found level 0.
    EXPECT_EQ(LayoutClipper::currentLayer(), -1);
    expectSameState(StencilState::current(), untouched);

    // Two more frames with the same deep nesting, to show that the message is not repeated.
    renderFrames(2);
    EXPECT_TRUE(LayoutClipper::tooDeepReported());
    if (!reportedBefore) {
        // The message names depth 3, the first level that two bits cannot serve, although the
        // nesting here goes to 4.
        ASSERT_EQ(layoutLogLines(log), 1) << "logged once";
        EXPECT_NE(log.lines()[0].find("nested 3 deep, but the window has 2 stencil bits"), std::string::npos)
            << log.lines()[0];
    } else {
        EXPECT_EQ(layoutLogLines(log), 0);
    }
}

TEST_F(LayoutDrawing, ALayoutWithoutAreaClipsAwayEverythingInIt)
{
    Layout* layout = clippingLayout(100, 100, 0, 0);
    layout->addChild(sheet(ColorRGBA::red));
    // One layout has no extent at all and this one is 200 wide without height. Both must count as
    // a clip that lets nothing through, not as the absence of a clip.
    Layout* flat = clippingLayout(300, 100, 200, 0);
    flat->addChild(sheet(ColorRGBA::red));
    scene()->addChild(flat);
    const vntest::FrameImage frame = drawWith(layout);
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(frame.countPixels(ColorRGBA::red), 0);
}

TEST_F(LayoutDrawing, ALayoutOneUnitAcrossShowsExactlyThatColumnOrRow)
{
    struct Case {
        float w, h, scale; // the layout's size, its parent's scale
        PixelRect shown;   // from the layout's corner at (100, 100)
    };
    // The expected rectangle is the size times the scale from (100, 100): 1 x 2 at scale 40 gives
    // 40 x 80, so 100..140 x 100..180. At that scale an error of a fraction of a unit is many
    // pixels wide.
    const Case cases[] = {
        {1, 50, 1, {100, 100, 101, 150}},
        {50, 1, 1, {100, 100, 150, 101}},
        {1, 1, 1, {100, 100, 101, 101}},
        {0.75f, 40, 1, {100, 100, 101, 140}}, // covers the pixel centre at 100.5
        {2, 3, 1, {100, 100, 102, 103}},
        {1, 2, 40, {100, 100, 140, 180}}, // what a unit is off shows forty times
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " at scale " +
                     std::to_string(c.scale));
        Node* parent = Node::create();
        parent->setPosition(Point(100, 100));
        // The scale is on the parent, so the layout keeps its small size in its own units and only
        // the drawing is enlarged.
        parent->setScale(c.scale);
        Layout* layout = clippingLayout(0, 0, c.w, c.h);
        layout->addChild(sheet(ColorRGBA::red));
        parent->addChild(layout);
        const vntest::FrameImage frame = drawWith(parent);
        ASSERT_FALSE(frame.empty());
        const Mismatch m = compareRect(frame, c.shown, ColorRGBA::red);
        EXPECT_EQ(m.count, 0) << "first: " << m.first;
        parent->removeFromParent();
    }
}

// Turns the clipping of a layout drawn before it off from inside the frame's visit.
class ClippingSwitch : public Node {
public:
    static ClippingSwitch* create(Layout* target)
    {
        // The target is set before init(), and the node comes back autoreleased, so adding it to
        // the scene is what keeps it.
        return createAutoreleased<ClippingSwitch>([target](ClippingSwitch* node) {
            node->target_ = target;
            return node->init();
        });
    }
    // Runs while the frame is being visited, after the layouts drawn before it have queued their
    // commands but before those commands are carried out.
    void draw(Renderer*, const Matrix4&, bool) override
    {
        if (target_)
            target_->setClipping(false);
        // Cleared after the first call, so the switch works once and does not touch the layout in
        // later frames.
        target_ = nullptr;
    }

private:
    // A plain pointer that does not keep the layout alive, so the layout must last until the first
    // draw.
    Layout* target_ = nullptr;
};

TEST_F(LayoutDrawing, ClippingTurnedOffWhileAFrameIsDrawnTakesEffectFromTheNextFrame)
{
    Layout* layout = clippingLayout(100, 100, 100, 100);
    layout->addChild(sheet(ColorRGBA::red));
    scene()->addChild(layout);
    renderFrames(1); // the shape is the layout's alone from now on
    // Added after the layout with the same z order, so it is visited after it.
    scene()->addChild(ClippingSwitch::create(layout));

    // The shape's command was queued before the switch: it must still be there to draw.
    const vntest::FrameImage clipped = renderFrames(1);
    ASSERT_FALSE(clipped.empty());
    // The shape is already gone from the layout when the frame ends, which proves that the switch
    // happened during the frame whose pixels are still clipped.
    EXPECT_EQ(layout->stencil(), nullptr);
    const Mismatch m = compareRect(clipped, {100, 100, 200, 200}, ColorRGBA::red);
    EXPECT_EQ(m.count, 0) << "first: " << m.first;
    const vntest::FrameImage unclipped = renderFrames(1);
    EXPECT_EQ(unclipped.countPixels(ColorRGBA::red), unclipped.width * unclipped.height);
}

TEST_F(LayoutDrawing, ATouchOutsideAClippingLayoutDoesNotReachItsChild)
{
    Layout* layout = clippingLayout(100, 100, 100, 100);
    // Centred at (150, 150) in the window, the child covers -50..350 x 130..170, while the layout
    // shows only 100..200 of it.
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
    // The child itself would accept the point, so this confirms that it is an ancestor's clip that
    // turns the touch away.
    EXPECT_TRUE(wide->isAffectedByClipping());
    // (190, 150) is inside both the child and the layout, so the same widget does take touches.
    mouse.click(190, 150);
    EXPECT_EQ(counter->began, 1);
    layout->setClipping(false);
    mouse.click(300, 150);
    // The point refused above is accepted once the clip is off, which rules out some other reason
    // for the refusal.
    EXPECT_EQ(counter->began, 2);
    EXPECT_FALSE(wide->isAffectedByClipping());
}

// ---------------------------------------------------------------------------------------
// Background

TEST_F(LayoutDrawing, TheColourKindsFillTheLayoutsRectangle)
{
    const PixelRect area{100, 100, 300, 200};
    struct Case {
        const char* name;
        int32_t kind;
        uint8_t opacity;
        ColorRGBA inside;
    };
    const Case cases[] = {
        {"none", Layout::colorNone, 255, backdrop},
        {"solid", Layout::colorSolid, 255, ColorRGBA::red},
        {"solid at half opacity, over the backdrop", Layout::colorSolid, 128, ColorRGBA(128, 0, 127, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout* layout = Layout::create();
        layout->setPosition(Point(100, 100));
        layout->setSize(Size(200, 100));
        layout->setSolidColor(ColorRGB::red);
        layout->setBackgroundOpacity(c.opacity);
        layout->setColorKind(c.kind);
        scene()->addChild(layout);
        const vntest::FrameImage frame = renderFrames(1);
        ASSERT_FALSE(frame.empty());
        // Compares the inside with one of its own pixels, so this checks that the fill is even and
        // ends exactly at the edges. The right colour is checked separately below, with room for
        // rounding.
        const Mismatch m = compareFrame(
            frame, [&](int x, int y) { return area.contains(x, y) ? frame.pixel(150, 150) : backdrop; });
        EXPECT_EQ(m.count, 0) << "first: " << m.first;
        EXPECT_TRUE(near(frame.pixel(150, 150), c.inside, 1)) << show(frame.pixel(150, 150));
        layout->removeFromParent();
    }
}

TEST_F(LayoutDrawing, TheGradientRunsFromStartToEndAlongItsDirection)
{
    Layout* layout = Layout::create();
    layout->setPosition(Point(100, 100));
    layout->setSize(Size(200, 100)); // 100..300 x 100..200
    layout->setGradientColors(ColorRGB::red, ColorRGB::green);
    layout->setColorKind(Layout::colorGradient);
    vntest::FrameImage frame = drawWith(layout);
    ASSERT_FALSE(frame.empty());
    // The default direction (0, -1): start at the top, end at the bottom, even across.
    EXPECT_TRUE(near(frame.pixel(200, 199), ColorRGBA::red, 3)) << show(frame.pixel(200, 199));
    EXPECT_TRUE(near(frame.pixel(200, 100), ColorRGBA::green, 3)) << show(frame.pixel(200, 100));
    EXPECT_TRUE(near(frame.pixel(200, 150), ColorRGBA(127, 128, 0, 255), 3)) << show(frame.pixel(200, 150));
    // With a vertical direction, pixels of one row must be identical from side to side.
    EXPECT_EQ(frame.pixel(101, 150), frame.pixel(298, 150));
    EXPECT_EQ(frame.pixel(99, 150), backdrop);
    // Row 200 is the first one above the layout.
    EXPECT_EQ(frame.pixel(200, 200), backdrop);

    layout->setGradientDirection(Point(1, 0)); // start on the left
    layout->setGradientColors(ColorRGB::blue, ColorRGB::white);
    frame = renderFrames(1);
    EXPECT_TRUE(near(frame.pixel(100, 150), ColorRGBA::blue, 3)) << show(frame.pixel(100, 150));
    EXPECT_TRUE(near(frame.pixel(299, 150), ColorRGBA::white, 3)) << show(frame.pixel(299, 150));
    // The gradient now runs across, so it is the rows of one column that must agree.
    EXPECT_EQ(frame.pixel(200, 101), frame.pixel(200, 198));

    // Half opacity lets the backdrop through the whole gradient.
    layout->setBackgroundOpacity(128);
    frame = renderFrames(1);
    // Blue at half opacity over the blue backdrop is still blue. At the white end 128 of red and
    // green comes in, while blue stays full from both sources.
    EXPECT_TRUE(near(frame.pixel(100, 150), ColorRGBA(0, 0, 255, 255), 3)) << show(frame.pixel(100, 150));
    EXPECT_TRUE(near(frame.pixel(299, 150), ColorRGBA(128, 128, 255, 255), 3)) << show(frame.pixel(299, 150));
}

TEST_F(LayoutDrawing, ColourImageAndChildrenAreDrawnInTheirZOrder)
{
    Layout* layout = Layout::create();
    layout->setPosition(Point(100, 100));
    layout->setSize(Size(200, 100));
    layout->setSolidColor(ColorRGB::red);
    layout->setColorKind(Layout::colorSolid);
    // The image is not stretched here: 40 x 30 centred in the layout covers 180..220 x 135..165.
    layout->setBackgroundImage(png("yellow.png", Picture(40, 30, ColorRGBA::yellow)));
    Widget* child = shownWidget(20, 20, ColorRGBA::green);
    child->setPosition(Point(100, 50)); // the centre, over the image
    layout->addChild(child);
    Widget* behind = shownWidget(20, 20, ColorRGBA::white);
    behind->setPosition(Point(20, 20));
    // Its place is clear of the image, so the colour layer is what hides it.
    layout->addChild(behind, -5); // under the colour layer: not seen
    const vntest::FrameImage frame = drawWith(layout);
    ASSERT_FALSE(frame.empty());

    EXPECT_EQ(frame.countPixels(ColorRGBA::green), 20 * 20);
    // The green child covers 400 of the image's 1200 pixels, and the image in turn 1200 of the
    // layout's 20000. Exact counts show that each layer is cut only by the one above it.
    EXPECT_EQ(frame.countPixels(ColorRGBA::yellow), 40 * 30 - 20 * 20);
    EXPECT_EQ(frame.countPixels(ColorRGBA::red), 200 * 100 - 40 * 30);
    EXPECT_EQ(frame.countPixels(ColorRGBA::white), 0);
    EXPECT_EQ(frame.pixel(180, 135), ColorRGBA::yellow); // the image's corners, centred
    EXPECT_EQ(frame.pixel(219, 164), ColorRGBA::yellow);
    EXPECT_EQ(frame.pixel(179, 135), ColorRGBA::red);
}

TEST_F(LayoutDrawing, ABackgroundImagePlainOrNineSliceFollowsTheLayout)
{
    Picture framed(30, 30, ColorRGBA::yellow);
    // The fill divides the picture into thirds of 10, the cells into which the nine slices are cut
    // later.
    framed.fill(10, 10, 20, 20, ColorRGBA::magenta); // the centre cell
    const std::string file = png("framed.png", framed);
    Layout* layout = Layout::create();
    layout->setPosition(Point(100, 100));
    layout->setSize(Size(200, 100));
    layout->setBackgroundImage(file);
    // The kind of node depends on the nine-slice setting: a plain sprite now, a Scale9Sprite once
    // it is on. A pointer kept from before the switch should not be used after it.
    ASSERT_NE(dynamic_cast<Sprite*>(layout->backgroundImage()), nullptr);
    EXPECT_EQ(layout->backgroundImageSize(), Size(30, 30));
    vntest::FrameImage frame = drawWith(layout);
    ASSERT_FALSE(frame.empty());
    // Unstretched, the centre cell keeps its 10 x 10 pixels.
    EXPECT_EQ(frame.countPixels(ColorRGBA::magenta), 10 * 10);
    EXPECT_EQ(frame.pixel(195, 145), ColorRGBA::magenta); // centred at (200, 150)
    EXPECT_EQ(frame.pixel(185, 135), ColorRGBA::yellow);

    // Nine slices of the same image stretched over the layout: 10-point yellow rims around
    // a magenta centre, the whole of it exactly over the layout.
    layout->setImageScale9(true);
    ASSERT_NE(dynamic_cast<extension::Scale9Sprite*>(layout->backgroundImage()), nullptr);
    EXPECT_EQ(layout->backgroundImageSize(), Size(200, 100));
    auto expectNineSlice = [&](const vntest::FrameImage& shown, PixelRect area) {
        const int covered = (area.x1 - area.x0) * (area.y1 - area.y0);
        // Counts what is not backdrop, so a gap between slices or an overhang past the layout
        // shows up as a wrong total.
        EXPECT_EQ(shown.width * shown.height - shown.countPixels(backdrop), covered);
        EXPECT_EQ(shown.pixel(area.x0, area.y0), ColorRGBA::yellow);
        EXPECT_EQ(shown.pixel(area.x1 - 1, area.y1 - 1), ColorRGBA::yellow);
        // Five pixels in from an edge is the middle of the 10 pixel rim, which must keep its width
        // while the layout grows.
        EXPECT_EQ(shown.pixel(area.x0 + 5, (area.y0 + area.y1) / 2), ColorRGBA::yellow);
        EXPECT_EQ(shown.pixel((area.x0 + area.x1) / 2, area.y1 - 5), ColorRGBA::yellow);
        EXPECT_EQ(shown.pixel((area.x0 + area.x1) / 2, (area.y0 + area.y1) / 2), ColorRGBA::magenta);
        EXPECT_EQ(shown.pixel(area.x0 - 1, area.y0), backdrop);
    };
    expectNineSlice(renderFrames(1), {100, 100, 300, 200});
    // A new size alone has to stretch the slices again; the image is not set a second time.
    layout->setSize(Size(300, 150));
    expectNineSlice(renderFrames(1), {100, 100, 400, 250});

    // An image that cannot be had changes nothing.
    ScopedLogCapture log;
    layout->setBackgroundImage(path("missing.png"));
    layout->setBackgroundImage("no such frame", Layout::imageFrame);
    layout->setBackgroundImage("", Layout::imageFile);
    // Three calls give two lines: the missing file and the unknown frame are reported, while the
    // empty name is passed over in silence.
    EXPECT_EQ(layoutLogLines(log), 2);
    // The name is still that of the image on show, not of the last one asked for.
    EXPECT_EQ(layout->backgroundImageName(), file);
    expectNineSlice(renderFrames(1), {100, 100, 400, 250});
}

TEST_F(LayoutDrawing, ABackgroundImageCanBeASpriteFrame)
{
    Picture sheetPicture(64, 32, ColorRGBA::magenta);
    sheetPicture.fill(32, 0, 64, 32, ColorRGBA::yellow);
    Texture2D* texture = Director::instance()->textureCache()->addImage(png("sheet.png", sheetPicture));
    ASSERT_NE(texture, nullptr);
    // The rectangle is a corner and a size: 32 points wide from 32, the yellow half of the sheet.
    SpriteFrameCache::instance()->addFrame(SpriteFrame::create(texture, Rect(32, 0, 32, 32)), "right half");
    Layout* layout = Layout::create();
    layout->setSize(Size(100, 100));
    layout->setPosition(Point(200, 200));
    layout->setBackgroundImage("right half", Layout::imageFrame);
    EXPECT_EQ(layout->backgroundImageSource(), Layout::imageFrame);
    const vntest::FrameImage frame = drawWith(layout);
    EXPECT_EQ(frame.countPixels(ColorRGBA::yellow), 32 * 32);
    EXPECT_EQ(frame.countPixels(ColorRGBA::magenta), 0);
    // Centred in 200..300, the 32 x 32 frame covers 234..266, so this is its first pixel.
    EXPECT_EQ(frame.pixel(234, 234), ColorRGBA::yellow);
}

// ---------------------------------------------------------------------------------------
// Arrangements on screen

TEST_F(LayoutDrawing, AVerticalColumnStacksItsChildrenFromTheTop)
{
    Layout* column = Layout::create();
    column->setPosition(Point(100, 100));
    column->setSize(Size(300, 200));
    column->setLayoutKind(Layout::kindVertical);
    const ColorRGBA faces[3] = {ColorRGBA::red, ColorRGBA::green, ColorRGBA::yellow};
    Widget* children[3];
    for (int i = 0; i < 3; ++i) {
        children[i] = shownWidget(100, 40, faces[i]);
        column->addChild(children[i]);
        // No parameter was given to the child, yet it has a linear one to adjust; the assertion
        // stops the test if that is not so.
        auto* parameter = static_cast<LinearLayoutParameter*>(
            children[i]->layoutParameterOf(gui::LayoutParameter::typeLinear));
        ASSERT_NE(parameter, nullptr);
        parameter->setMargin(gui::Margin(0, 10, 0, 0));
    }
    EXPECT_EQ(children[0]->position(), Point::zero) << "arranged at the next draw, not before";
    const vntest::FrameImage frame = drawWith(column);
    ASSERT_FALSE(frame.empty());

    // Counted down from the height of 200: 200 - 10 - 20 = 170 for the first centre, then 10 of
    // margin and 40 of child for each step, giving 120 and 70.
    const float centres[3] = {170, 120, 70};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(children[i]->position(), Point(50, centres[i]));
        // In the window: 100..200 across, centre height 100 + the centre.
        const int bottom = 100 + static_cast<int>(centres[i]) - 20;
        EXPECT_EQ(frame.pixel(100, bottom), faces[i]);
        EXPECT_EQ(frame.pixel(199, bottom + 39), faces[i]);
        EXPECT_EQ(frame.pixel(200, bottom), backdrop);
        EXPECT_EQ(frame.countPixels(faces[i]), 100 * 40);
    }
    // The first child ends at 290 and the layout at 300, so row 295 is in the margin; likewise 245
    // lies between the second child's top at 240 and the first one's bottom at 250.
    EXPECT_EQ(frame.pixel(150, 295), backdrop) << "the top margin";
    EXPECT_EQ(frame.pixel(150, 245), backdrop) << "the margin between the first two";
}

TEST_F(LayoutDrawing, RelativeChildrenSitAgainstTheParentAndEachOther)
{
    Layout* panel = Layout::create();
    panel->setPosition(Point(100, 100));
    panel->setSize(Size(400, 300)); // 100..500 x 100..400
    panel->setLayoutKind(Layout::kindRelative);
    struct Placement {
        const char* ownName;
        const char* relativeTo;
        int32_t align;
        gui::Margin margin;
        ColorRGBA face;
        PixelRect expected; // in the window
    };
    // The 100 x 50 child called centre lands at 250..350 x 225..275. The one called below has its
    // top 5 under that, at 220, and beside starts 8 to its right, at 358. The corner child keeps
    // 10 from the right edge at 500 and 20 from the bottom at 100, which gives 490 and 120.
    const Placement placements[] = {
        // Listed before its sibling: placed after it all the same.
        {"below", "centre", 20, gui::Margin(0, 5, 0, 0), ColorRGBA::yellow, {275, 195, 325, 220}},
        {"centre", "", 5, gui::Margin(), ColorRGBA::red, {250, 225, 350, 275}},
        {"corner", "", 9, gui::Margin(0, 0, 10, 20), ColorRGBA::green, {440, 120, 490, 145}},
        {"beside", "centre", 17, gui::Margin(8, 0, 0, 0), ColorRGBA::white, {358, 240, 378, 260}},
        {"top", "", 2, gui::Margin(0, 15, 0, 0), ColorRGBA::magenta, {280, 345, 320, 385}},
    };
    // Matched to the placements by index, so a row added or moved there needs the same change
    // here.
    const Size sizes[] = {Size(50, 25), Size(100, 50), Size(50, 25), Size(20, 20), Size(40, 40)};
    for (std::size_t i = 0; i < std::size(placements); ++i) {
        const Placement& p = placements[i];
        Widget* child = shownWidget(sizes[i].width, sizes[i].height, p.face);
        auto* parameter = RelativeLayoutParameter::create();
        parameter->setOwnName(p.ownName);
        parameter->setRelativeToName(p.relativeTo);
        parameter->setAlign(p.align);
        parameter->setMargin(p.margin);
        // The parameter is attached before the child is added, so the panel has names and margins
        // to work with from the start.
        child->setLayoutParameter(parameter);
        panel->addChild(child);
    }
    const vntest::FrameImage frame = drawWith(panel);
    ASSERT_FALSE(frame.empty());
    const Mismatch m = compareFrame(frame, [&](int x, int y) {
        // The expected rectangles do not overlap, so the order of the search does not matter, and
        // a child drawn in the wrong place fails both where it is and where it should be.
        for (const Placement& p : placements)
            if (p.expected.contains(x, y))
                return p.face;
        return backdrop;
    });
    EXPECT_EQ(m.count, 0) << "first: " << m.first;
}

} // namespace
} // namespace vn::testing
