// The draw node's geometry without a GL context: vertex counts, where fill and border
// vertices go, colours, texture coordinates, growth and clearing. Pixels are in
// DrawNodeGLTest.cpp.
#include "engine/scene/DrawNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/runtime/Director.h"

namespace {

using vn::ColorRGBAF;
using vn::DrawNode;
using vn::Point;

const Point square[] = {{100, 100}, {300, 100}, {300, 300}, {100, 300}}; // counter-clockwise
const Point triangle[] = {{0, 0}, {60, 0}, {30, 50}};
const Point segment[] = {{10, 10}, {50, 10}};
const Point single[] = {{5, 5}};
const ColorRGBAF noBorder(0, 0, 0, 0);

class DrawNodeGeometry : public ::testing::Test {
protected:
    void SetUp() override { vn::Director::instance(); }
    void TearDown() override
    {
        vn::Director::instance()->end();
        vn::Director::instance()->frameStep();
    }
};

bool allFinite(const DrawNode* node)
{
    for (int i = 0; i < node->bufferCount(); ++i) {
        const vn::Vertex2DColorTex& v = node->vertices()[i];
        if (!std::isfinite(v.vertices.x) || !std::isfinite(v.vertices.y) || !std::isfinite(v.texCoords.u) ||
            !std::isfinite(v.texCoords.v))
            return false;
    }
    return true;
}

TEST_F(DrawNodeGeometry, StartsEmptyWithRoomFor512VerticesAndTheDrawNodeBlend)
{
    DrawNode* node = DrawNode::create();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->bufferCount(), 0);
    EXPECT_EQ(node->bufferCapacity(), 512);
    EXPECT_TRUE(node->isDirty());
    EXPECT_EQ(node->blendFactors(), vn::BlendFactors::alphaPremultiplied);
}

TEST_F(DrawNodeGeometry, VertexCountsFollowThePointCount)
{
    struct Case {
        const char* what;
        const Point* points;
        int count;
        float borderWidth;
        ColorRGBAF border;
        int vertices;
    };
    const Case cases[] = {
        {"square without border", square, 4, 0.0f, noBorder, 30},
        {"square with border", square, 4, 3.0f, ColorRGBAF::white, 30},
        {"border of zero width", square, 4, 0.0f, ColorRGBAF::white, 30},
        {"triangle", triangle, 3, 1.0f, ColorRGBAF::white, 21},
        {"two points: edges only", segment, 2, 1.0f, ColorRGBAF::white, 12},
        {"one point: its edge only", single, 1, 0.0f, noBorder, 6},
        {"no points", square, 0, 1.0f, ColorRGBAF::white, 0},
        {"null points", nullptr, 4, 1.0f, ColorRGBAF::white, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawNode* node = DrawNode::create();
        node->drawPolygon(c.points, c.count, ColorRGBAF::red, c.borderWidth, c.border);
        EXPECT_EQ(node->bufferCount(), c.vertices);
        EXPECT_TRUE(allFinite(node)); // degenerate outlines must not put NaN into the buffer
    }
}

TEST_F(DrawNodeGeometry, FillAndBorderVerticesSitOnEitherSideOfTheOutline)
{
    DrawNode* node = DrawNode::create();
    node->drawPolygon(square, 4, ColorRGBAF(0.5f, 0.25f, 1.0f, 1.0f), 4.0f, ColorRGBAF::white);
    const vn::Vertex2DColorTex* v = node->vertices();

    // Fill: two triangles on the outline itself (not inset when outlined), colour truncated.
    const Point fill[] = {{100, 100}, {300, 100}, {300, 300}, {100, 100}, {300, 300}, {100, 300}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[i].vertices, fill[i]);
        EXPECT_EQ(v[i].colors, vn::ColorRGBA(127, 63, 255, 255));
        EXPECT_EQ(v[i].texCoords.u, 0.0f);
        EXPECT_EQ(v[i].texCoords.v, 0.0f);
    }

    // First edge (100,100) -> (300,100): each corner moves 4 units both ways along its miter
    // ((1, 1) at the first corner, (-1, 1) at the second); the edge normal (0, 1) goes to the
    // outer vertices, its opposite to the inner ones. The perpendiculars point into a
    // counter-clockwise polygon, so here "outer" lies inside: the band straddles the outline.
    const vn::Vertex2DColorTex* edge = v + 6;
    const Point inner0(96, 96), inner1(304, 96), outer0(104, 104), outer1(296, 104);
    const Point expected[] = {inner0, inner1, outer1, inner0, outer0, outer1};
    const float expectedV[] = {-1, -1, 1, -1, 1, 1};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(edge[i].vertices.x, expected[i].x, 1e-4f);
        EXPECT_NEAR(edge[i].vertices.y, expected[i].y, 1e-4f);
        EXPECT_EQ(edge[i].colors, vn::ColorRGBA::white);
        EXPECT_FLOAT_EQ(edge[i].texCoords.u, 0.0f);
        EXPECT_FLOAT_EQ(edge[i].texCoords.v, expectedV[i]);
    }
}

TEST_F(DrawNodeGeometry, WithoutABorderTheFillIsInsetAndTheFringeIsInTheFillColour)
{
    DrawNode* node = DrawNode::create();
    node->drawPolygon(square, 4, ColorRGBAF::blue, 5.0f, noBorder); // invisible border: none
    const vn::Vertex2DColorTex* v = node->vertices();
    // The fill moves half a unit against the miter, the fringe spans half a unit either way
    // (not the width 5), all in the fill colour.
    EXPECT_NEAR(v[0].vertices.x, 99.5f, 1e-4f);
    EXPECT_NEAR(v[0].vertices.y, 99.5f, 1e-4f);
    const vn::Vertex2DColorTex* edge = v + 6;
    EXPECT_NEAR(edge[4].vertices.x, 100.5f, 1e-4f); // outer0
    EXPECT_NEAR(edge[4].vertices.y, 100.5f, 1e-4f);
    for (int i = 0; i < node->bufferCount(); ++i)
        EXPECT_EQ(v[i].colors, vn::ColorRGBA::blue);
    // Inner fringe vertices carry no coordinate; outer ones the edge normal.
    EXPECT_EQ(edge[0].texCoords.v, 0.0f);
    EXPECT_EQ(edge[4].texCoords.v, 1.0f);
}

TEST_F(DrawNodeGeometry, PolygonsAppendAndTheBufferGrowsKeepingThem)
{
    DrawNode* node = DrawNode::create();
    node->drawPolygon(triangle, 3, ColorRGBAF::green, 0.0f, noBorder);
    const vn::Vertex2DColorTex first = node->vertices()[0];
    for (int i = 0; i < 17; ++i)
        node->drawPolygon(square, 4, ColorRGBAF::red, 1.0f, ColorRGBAF::white);
    EXPECT_EQ(node->bufferCount(), 21 + 17 * 30); // 531: past the first 512
    EXPECT_EQ(node->bufferCapacity(), 1024);      // grown by its own size, the larger step
    EXPECT_EQ(node->vertices()[0].vertices, first.vertices);
    EXPECT_EQ(node->vertices()[0].colors, vn::ColorRGBA::green);
}

TEST_F(DrawNodeGeometry, ClearForgetsEveryPolygonButKeepsTheRoom)
{
    DrawNode* node = DrawNode::create();
    for (int i = 0; i < 20; ++i)
        node->drawPolygon(square, 4, ColorRGBAF::red, 0.0f, noBorder);
    node->clear();
    EXPECT_EQ(node->bufferCount(), 0);
    EXPECT_EQ(node->bufferCapacity(), 1024);
    EXPECT_TRUE(node->isDirty());
    node->drawPolygon(triangle, 3, ColorRGBAF::red, 0.0f, noBorder);
    EXPECT_EQ(node->bufferCount(), 21);
}

} // namespace
