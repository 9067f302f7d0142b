// Colour layers: size and vertex colours, and their pixels drawn by one custom command.
#include "engine/scene/LayerColor.h"

#include <gtest/gtest.h>

#include "engine/render/Renderer.h"
#include "tests/support/SpriteTestSupport.h"

namespace vn::testing {
namespace {

using LayerColorTest = SpriteSceneTest;

// Checks a colour layer first through its four vertices and their colours, then through the pixels
// of a rendered frame. Size, colour and opacity set on the layer or cascaded from its parent must
// all reach the vertex data.
TEST_F(LayerColorTest, CreatedPlainItIsTransparentBlackOverTheWindow)
{
    LayerColor* layer = LayerColor::create();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->contentSize(), Size(900, 640));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(layer->squareColors()[i], ColorRGBAF(0, 0, 0, 0));
    // Vertex 3 is the corner opposite the origin, so it equals the layer's size.
    EXPECT_EQ(layer->squareVertices()[3], Point(900, 640));
    EXPECT_EQ(layer->blendFunc(), BlendFactors::alphaNonPremultiplied);
    EXPECT_EQ(layer->describe(), "<LayerColor | Tag = -1>");
}

TEST_F(LayerColorTest, SizeAndColourReachTheSquare)
{
    LayerColor* layer = LayerColor::create(ColorRGBA(255, 0, 51, 102), 50, 40);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->squareVertices()[0], Point(0, 0));
    EXPECT_EQ(layer->squareVertices()[1], Point(50, 0));
    EXPECT_EQ(layer->squareVertices()[2], Point(0, 40));
    EXPECT_EQ(layer->squareVertices()[3], Point(50, 40));
    // Bytes become fractions of 255: 51 gives 0.2 and 102 gives 0.4.
    EXPECT_EQ(layer->squareColors()[2], ColorRGBAF(1, 0, 0.2f, 0.4f));
    layer->changeWidth(70);
    EXPECT_EQ(layer->squareVertices()[3], Point(70, 40));

    // Opacity cascades from a parent into the vertex colours.
    Node* parent = Node::create();
    parent->setOpacityCascaded(true);
    parent->addChild(layer);
    parent->setOpacity(127);
    // The product is cut to the whole byte 50 before it is divided by 255.
    EXPECT_FLOAT_EQ(layer->squareColors()[0].a, 50.0f / 255.0f); // 102 x 127 / 255 = 50.8
    layer->setColor(ColorRGB::green);
    // A new colour must keep the opacity that came from the parent.
    EXPECT_EQ(layer->squareColors()[1], ColorRGBAF(0, 1, 0, 50.0f / 255.0f));
}

TEST_F(LayerColorTest, DrawsItsRectangleBlendedInOneCall)
{
    LayerColor* layer = LayerColor::create(ColorRGBA(255, 0, 0, 128), 50, 40);
    layer->setPosition(Point(100, 100)); // the corner: layers ignore their anchor
    scene()->addChild(layer);
    // One frame is drawn before the counter is reset, so only the second frame's calls are
    // counted.
    renderFrames(1);
    drawCallCounter = 0;
    const vntest::FrameImage frame = renderFrames(1);
    EXPECT_EQ(drawCallCounter, 1u);
    // The first two points are opposite corner pixels: 100 + 50 - 1 is 149 and 100 + 40 - 1 is
    // 139.
    for (const Point& inside : {Point(100, 100), Point(149, 139), Point(125, 120)}) {
        const ColorRGBA c = frame.pixel(static_cast<int>(inside.x), static_cast<int>(inside.y));
        EXPECT_TRUE(near(c, ColorRGBA(128, 0, 0, 255))) << show(c);
    }
    // These pixels lie just outside the left, right and top edges.
    EXPECT_EQ(frame.pixel(99, 120), ColorRGBA::black);
    EXPECT_EQ(frame.pixel(150, 120), ColorRGBA::black);
    EXPECT_EQ(frame.pixel(125, 140), ColorRGBA::black);
}

} // namespace
} // namespace vn::testing
