// Gradient layers: the vertex colours along a direction, with and without compression, and
// the picture they give.
#include "engine/scene/LayerGradient.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/SpriteTestSupport.h"

namespace vn::testing {
namespace {

using LayerGradientTest = SpriteSceneTest;

// The factor of the start colour in each vertex (strip order), read back from the red
// channel of a red-to-black gradient.
void expectStartFactors(LayerGradient* layer, const float (&factors)[4])
{
    // The end colour of the gradient is black, so it adds nothing to the red channel, and with a
    // start red of 255 the red of a vertex is its start factor itself. The comparison allows for
    // rounding, because the factors come from square roots and divisions.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(layer->squareColors()[i].r, factors[i], 1e-5f) << "vertex " << i;
}

// The vertices run bottom left, bottom right, top left, top right, so {0, 0, 1, 1} means that the
// top has the pure start colour and the bottom the pure end colour. The direction points from the
// start colour to the end colour: (1, 0) gives the two left vertices, 0 and 2, the factor 1.
TEST_F(LayerGradientTest, VertexColoursAlongTheDirection)
{
    // Without compression the gradient spans the full diagonal, from -sqrt(2) to sqrt(2) for
    // corners at -1 and 1. A top corner lies at 1 along the vertical, which gives (1.4142 + 1) /
    // 2.8284 = 0.8536, and a bottom corner gets the rest, 0.1464. Along the diagonal itself the
    // corners already reach both ends, so the two diagonal cases expect the same factors.
    const float top = (std::sqrt(2.0f) + 1) / (2 * std::sqrt(2.0f)); // 0.8536
    struct Case {
        const char* label;
        Point direction;
        bool compressed;
        float factors[4];
    };
    const Case cases[] = {
        {"down, compressed", Point(0, -1), true, {0, 0, 1, 1}},
        {"down, not compressed", Point(0, -1), false, {1 - top, 1 - top, top, top}},
        {"right, compressed", Point(1, 0), true, {1, 0, 1, 0}},
        {"diagonal, compressed", Point(1, 1), true, {1, 0.5f, 0.5f, 0}},
        {"diagonal, not compressed", Point(1, 1), false, {1, 0.5f, 0.5f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LayerGradient* layer =
            LayerGradient::create(ColorRGBA(255, 0, 0, 255), ColorRGBA(0, 0, 0, 255), c.direction);
        ASSERT_NE(layer, nullptr);
        layer->setCompressed(c.compressed);
        expectStartFactors(layer, c.factors);
    }
}

// With no direction there is nothing to interpolate along, so the four vertices must be equal: the
// start colour at full strength with the layer's own opacity. The end colour and the opacities 10
// and 20 given at creation must leave no trace, which is why they differ from 200.
TEST_F(LayerGradientTest, ZeroDirectionShowsThePlainColour)
{
    LayerGradient* layer =
        LayerGradient::create(ColorRGBA(0, 255, 0, 10), ColorRGBA(0, 0, 255, 20), Point(0, 0));
    ASSERT_NE(layer, nullptr);
    layer->setOpacity(200);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(layer->squareColors()[i], ColorRGBAF(0, 1, 0, 200.0f / 255.0f));
}

// The alpha of a vertex is the gradient's opacity at that place times the layer's displayed
// opacity. No direction is given here, and the default runs from top to bottom, so vertex 2 is
// pure start and vertex 0 pure end.
TEST_F(LayerGradientTest, OpacitiesScaleWithTheDisplayedOpacity)
{
    LayerGradient* layer = LayerGradient::create(ColorRGBA(255, 255, 255, 255), ColorRGBA(0, 0, 0, 0));
    ASSERT_NE(layer, nullptr);
    layer->setOpacity(51);                                // 0.2
    EXPECT_NEAR(layer->squareColors()[2].a, 0.2f, 1e-5f); // top: start opacity 255 x 0.2
    EXPECT_NEAR(layer->squareColors()[0].a, 0.0f, 1e-5f);
    // Setting the end colour and end opacity after creation must refresh the vertex colours at
    // once. Vertex 0 then holds full blue, and its alpha is 255/255 x 51/255 = 0.2, so the layer's
    // opacity still applies.
    layer->setEndColor(ColorRGB::blue);
    layer->setEndOpacity(255);
    EXPECT_NEAR(layer->squareColors()[0].b, 1.0f, 1e-5f);
    EXPECT_NEAR(layer->squareColors()[0].a, 0.2f, 1e-5f);
    EXPECT_EQ(layer->describe(), "<LayerGradient | Tag = -1>");
    LayerGradient* plain = LayerGradient::create();
    EXPECT_EQ(plain->squareColors()[0], ColorRGBAF(0, 0, 0, 1));
}

// The first layer covers x and y from 100 up to 200, so row 199 is its topmost row and row 100 its
// lowest. The centre of row 199 lies 0.5 of 100 points below the top edge, which takes about 1
// from red and gives it to blue, hence (254, 0, 1). Row 201 is outside the layer and must stay
// black.
TEST_F(LayerGradientTest, DrawsFromStartToEnd)
{
    LayerGradient* down = LayerGradient::create(ColorRGBA(255, 0, 0, 255), ColorRGBA(0, 0, 255, 255));
    down->setContentSize(Size(100, 100));
    down->setPosition(Point(100, 100));
    LayerGradient* across =
        LayerGradient::create(ColorRGBA(0, 255, 0, 255), ColorRGBA(0, 0, 0, 255), Point(1, 0));
    across->setContentSize(Size(100, 100));
    across->setPosition(Point(300, 100));
    // The second layer joins the scene before the frame is drawn, so one image serves for both
    // checks. The layers do not overlap: this one starts at x = 300.
    scene()->addChild(across);
    const vntest::FrameImage frame = drawWith(down);

    const ColorRGBA nearTop = frame.pixel(150, 199);
    const ColorRGBA middle = frame.pixel(150, 150);
    const ColorRGBA nearBottom = frame.pixel(150, 100);
    EXPECT_TRUE(near(nearTop, ColorRGBA(254, 0, 1, 255), 3)) << show(nearTop);
    EXPECT_TRUE(near(middle, ColorRGBA(128, 0, 127, 255), 3)) << show(middle);
    EXPECT_TRUE(near(nearBottom, ColorRGBA(1, 0, 254, 255), 3)) << show(nearBottom);
    EXPECT_EQ(frame.pixel(150, 201), ColorRGBA::black);

    const ColorRGBA left = frame.pixel(300, 150);
    const ColorRGBA right = frame.pixel(399, 150);
    EXPECT_GT(left.g, 250);
    EXPECT_LT(right.g, 5);
    EXPECT_TRUE(near(frame.pixel(350, 150), ColorRGBA(0, 128, 0, 255), 3));
}

} // namespace
} // namespace vn::testing
