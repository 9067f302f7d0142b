// The draw node and the solid-shape primitives on the real view (Xvfb, Mesa): pixels of
// filled polygons with and without a border, rectangles, one draw call per node, uploads
// only after a change.
#include "engine/scene/DrawNode.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/render/CustomCommand.h"
#include "engine/render/GLCalls.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/MatrixStack.h"
#include "engine/scene/DrawPrimitives.h"
#include "engine/scene/Scene.h"
#include "tests/support/GLTestContext.h"

namespace {

using vn::ColorRGBA;
using vn::ColorRGBAF;
using vn::Point;
using vntest::FrameImage;

// A square of 200 pixels a side, listed counter-clockwise from its lower left corner and centred
// on (200, 200).
const Point square[] = {{100, 100}, {300, 100}, {300, 300}, {100, 300}};
const ColorRGBAF noBorder(0, 0, 0, 0);

// Runs a drawing function inside the frame's render pass, as clipping containers do.
class ImmediateShape : public vn::Node {
public:
    // The paint function is stored in the command, and the node is returned autoreleased: the
    // caller must add it to a scene to keep it.
    static ImmediateShape* create(std::function<void()> paint)
    {
        auto* node = new ImmediateShape();
        node->init();
        node->command_.func = std::move(paint);
        node->autorelease();
        return node;
    }
    // Only queues the command; paint runs later, when the renderer works through its queue. The
    // command is a member because the renderer is handed its address, which has to stay valid
    // until then.
    void draw(vn::Renderer* renderer, const vn::Matrix4&, bool) override
    {
        if (!renderer)
            return;
        command_.init(0, 0);
        renderer->addCommand(&command_);
    }

private:
    vn::CustomCommand command_;
};

// Each test puts one node alone in a scene and reads pixels back from the frame. The shapes are
// placed so that the sampled points fall clearly inside or outside them.
class DrawNodeDrawing : public vntest::GLTest {
protected:
    void TearDown() override
    {
        // end() alone does not finish the shutdown; the frame step after it does.
        director()->end();
        director()->frameStep(); // a fresh director (and shader cache) for the next test
    }
    void show(vn::Node* node)
    {
        vn::Scene* scene = vn::Scene::create();
        scene->addChild(node);
        director()->startWithScene(scene);
    }
};

TEST_F(DrawNodeDrawing, AFilledPolygonWithABorder)
{
    vn::DrawNode* node = vn::DrawNode::create();
    node->drawPolygon(square, 4, ColorRGBAF::red, 4.0f, ColorRGBAF::white);
    show(node);
    const FrameImage frame = renderFrames(2);
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(frame.pixel(200, 200), ColorRGBA::red);   // inside
    // Together with the samples at 98 and 102 this brackets the border: it has to reach both sides
    // of the edge at x = 100 and be over before 110.
    EXPECT_EQ(frame.pixel(110, 200), ColorRGBA::red);   // inside, clear of the border
    EXPECT_EQ(frame.pixel(100, 200), ColorRGBA::white); // on the left edge
    EXPECT_EQ(frame.pixel(98, 200), ColorRGBA::white);  // the border straddles the outline
    EXPECT_EQ(frame.pixel(102, 200), ColorRGBA::white);
    EXPECT_EQ(frame.pixel(200, 299), ColorRGBA::white); // top edge
    EXPECT_EQ(frame.pixel(300, 300), ColorRGBA::white); // a mitred corner
    EXPECT_EQ(frame.pixel(92, 200), ColorRGBA::black);  // outside
    EXPECT_EQ(frame.pixel(200, 310), ColorRGBA::black);
    EXPECT_EQ(frame.pixel(50, 50), ColorRGBA::black);
}

TEST_F(DrawNodeDrawing, APolygonWithoutABorderFillsItsOutline)
{
    // The sides move inward by 1 pixel for every 2 upward. At y = 290 the triangle still covers x
    // 495 to 505, and at y = 250 it begins at 475, so (420, 250) is outside.
    const Point triangle[] = {{400, 100}, {600, 100}, {500, 300}};
    vn::DrawNode* node = vn::DrawNode::create();
    node->drawPolygon(triangle, 3, ColorRGBAF::blue, 0.0f, noBorder);
    show(node);
    const FrameImage frame = renderFrames(2);
    EXPECT_EQ(frame.pixel(500, 150), ColorRGBA::blue);
    EXPECT_EQ(frame.pixel(500, 290), ColorRGBA::blue); // near the apex
    EXPECT_EQ(frame.pixel(420, 250), ColorRGBA::black);
    EXPECT_EQ(frame.pixel(500, 90), ColorRGBA::black);
}

TEST_F(DrawNodeDrawing, TheNodesTransformMovesItsPolygons)
{
    vn::DrawNode* node = vn::DrawNode::create();
    node->drawPolygon(square, 4, ColorRGBAF::green, 0.0f, noBorder);
    // The square moves to x 500 to 700 and y 300 to 500, which puts its centre at (600, 400) and
    // leaves the old centre black.
    node->setPosition(Point(400, 200));
    show(node);
    const FrameImage frame = renderFrames(2);
    EXPECT_EQ(frame.pixel(600, 400), ColorRGBA::green);
    EXPECT_EQ(frame.pixel(200, 200), ColorRGBA::black);
}

TEST_F(DrawNodeDrawing, AllPolygonsInOneDrawCallAndOneUploadUntilChanged)
{
    const Point other[] = {{500, 100}, {700, 100}, {700, 300}, {500, 300}};
    vn::DrawNode* node = vn::DrawNode::create();
    node->drawPolygon(square, 4, ColorRGBAF::red, 0.0f, noBorder);
    node->drawPolygon(other, 4, ColorRGBAF::blue, 2.0f, ColorRGBAF::white);
    show(node);

    // Counts GL calls from here on, so what was done while building the scene stays out of the
    // numbers.
    vn::gl::CallDelta calls;
    FrameImage frame = renderFrames(1);
    // Two polygons, one of them with a border, still go out in a single call from a single buffer.
    EXPECT_EQ(calls(vn::gl::Call::drawArrays), 1u);
    EXPECT_EQ(calls(vn::gl::Call::bufferData), 1u);
    EXPECT_EQ(frame.pixel(200, 200), ColorRGBA::red);
    EXPECT_EQ(frame.pixel(600, 200), ColorRGBA::blue);

    calls.restart();
    renderFrames(1);
    EXPECT_EQ(calls(vn::gl::Call::drawArrays), 1u);
    EXPECT_EQ(calls(vn::gl::Call::bufferData), 0u); // nothing changed: no upload

    const Point third[] = {{100, 400}, {200, 400}, {200, 500}};
    node->drawPolygon(third, 3, ColorRGBAF::green, 0.0f, noBorder);
    // Restarted after drawPolygon, so the one upload counted below is made by the frame and not by
    // adding the polygon.
    calls.restart();
    frame = renderFrames(1);
    EXPECT_EQ(calls(vn::gl::Call::bufferData), 1u);
    // The triangle's slanted side is y = x + 300, which is 480 at x = 180, so y = 420 lies inside.
    EXPECT_EQ(frame.pixel(180, 420), ColorRGBA::green);
}

TEST_F(DrawNodeDrawing, AfterClearAFrameDrawsNothingButStillRunsTheCommand)
{
    vn::DrawNode* node = vn::DrawNode::create();
    node->drawPolygon(square, 4, ColorRGBAF::red, 0.0f, noBorder);
    show(node);
    renderFrames(2);
    node->clear();
    vn::gl::CallDelta calls;
    const FrameImage frame = renderFrames(1);
    EXPECT_EQ(calls(vn::gl::Call::drawArrays), 1u);
    // The draw call is still made, but every pixel stays black, so the cleared polygon is really
    // gone.
    EXPECT_EQ(frame.countPixels(ColorRGBA::black), frame.width * frame.height);
}

TEST_F(DrawNodeDrawing, SolidRectanglesAndPolygonsDrawAtOnceInOneColour)
{
    // The first, third and fourth points lie on the line y = x - 100, so the filled area is the
    // triangle below it: (680, 450) is under the line, (550, 480) above it.
    const Point fan[] = {{500, 400}, {700, 400}, {700, 600}, {600, 500}};
    const Point line[] = {{0, 0}, {800, 600}};
    // Captured by reference and written when the command runs inside renderFrames, so it has to
    // outlive those frames. Each frame overwrites it, which leaves the count of the last one.
    uint32_t drawsCounted = 0;
    show(ImmediateShape::create([&] {
        const uint32_t before = vn::drawCallCounter;
        vn::DrawPrimitives::drawSolidRect(Point(100, 400), Point(300, 500), ColorRGBAF::green);
        vn::DrawPrimitives::drawSolidPoly(fan, 4, ColorRGBAF::magenta);
        vn::DrawPrimitives::drawSolidPoly(line, 2, ColorRGBAF::white); // not a shape: nothing
        drawsCounted = vn::drawCallCounter - before;
    }));
    const FrameImage frame = renderFrames(2);
    // One call for the rectangle and one for the fan; the two-point line must not add a third.
    EXPECT_EQ(drawsCounted, 2u);
    EXPECT_EQ(frame.pixel(200, 450), ColorRGBA::green);
    EXPECT_EQ(frame.pixel(105, 405), ColorRGBA::green);
    EXPECT_EQ(frame.pixel(200, 510), ColorRGBA::black);
    EXPECT_EQ(frame.pixel(310, 450), ColorRGBA::black);
    EXPECT_EQ(frame.pixel(680, 450), ColorRGBA::magenta);
    EXPECT_EQ(frame.pixel(550, 480), ColorRGBA::black); // above the fan's diagonal
    EXPECT_EQ(frame.countPixels(ColorRGBA::white), 0);
    EXPECT_TRUE(vn::DrawPrimitives::isShaderHeld());
}

TEST_F(DrawNodeDrawing, TheRectanglesCornersMayComeInAnyOrder)
{
    // The upper right corner comes first here, yet the same area from (100, 400) to (300, 500)
    // must be filled.
    show(ImmediateShape::create(
        [] { vn::DrawPrimitives::drawSolidRect(Point(300, 500), Point(100, 400), ColorRGBAF::yellow); }));
    const FrameImage frame = renderFrames(2);
    EXPECT_EQ(frame.pixel(200, 450), ColorRGBA::yellow);
    EXPECT_EQ(frame.pixel(200, 390), ColorRGBA::black);
}

TEST_F(DrawNodeDrawing, PrimitivesDrawInANodesSpaceWithItsMatrixPushed)
{
    // Declared before create() because the lambda captures the variable itself. It is still null
    // at that point and is read only when the command runs, after the assignment.
    ImmediateShape* shape = nullptr;
    shape = ImmediateShape::create([&shape] {
        vn::MatrixStack& modelView = vn::MatrixStack::get(vn::MatrixMode::modelView);
        // The primitives take their transform from the top of this shared stack, so the node's own
        // matrix has to be pushed first. The pop must match it, or later drawing would inherit the
        // node's position and scale.
        modelView.push(shape->modelViewTransform());
        vn::DrawPrimitives::drawSolidRect(Point(0, 0), Point(100, 100), ColorRGBAF::red);
        modelView.pop();
    });
    shape->setPosition(Point(400, 200));
    shape->setScale(2);
    show(shape);
    const FrameImage frame = renderFrames(2);
    EXPECT_EQ(frame.pixel(500, 300), ColorRGBA::red); // (50, 50) in the node
    // In the node this is (190 / 2, 190 / 2) = (95, 95), just inside the 100 x 100 rectangle;
    // without the scale it would be outside.
    EXPECT_EQ(frame.pixel(590, 390), ColorRGBA::red); // scaled by 2
    EXPECT_EQ(frame.pixel(50, 50), ColorRGBA::black); // not at the root's origin
    // The scaled rectangle ends at x = 400 + 2 * 100 = 600.
    EXPECT_EQ(frame.pixel(610, 300), ColorRGBA::black);
}

} // namespace
