/*
 * Checks the engine's plain value types, its matrix stacks, printf-style formatting and the log
 * without opening a view. The value types are built and compared directly, while the matrix stack
 * tests work on local stacks except where they fetch the shared ones by mode. The log's stream is
 * state that outlasts a test, so the last test puts it back to the default before it reads what
 * was captured.
 */
#include "engine/runtime/Types.h"

#include <gtest/gtest.h>

#include "engine/runtime/Log.h"
#include "engine/runtime/MatrixStack.h"

using namespace vn;

TEST(Geometry, PointsWithinEpsilonCompareEqual)
{
    EXPECT_EQ(Point(1.0f, 2.0f), Point(1.0f + 1e-8f, 2.0f));
    // Near 1 a float moves in steps of about 1.2e-7, so adding 1e-6 survives rounding as roughly
    // eight steps and has to count as a different point.
    EXPECT_NE(Point(1.0f, 2.0f), Point(1.0f + 1e-6f, 2.0f));
    EXPECT_EQ(Size(3.0f, 4.0f), Size(3.0f, 4.0f - 5e-8f));
}

TEST(Geometry, RectContainmentIsInclusiveOnAllEdges)
{
    const Rect r(10, 20, 30, 40);
    struct Case {
        float x, y;
        bool inside;
    };
    // The last two Rect arguments are width and height, so r spans x 10 to 40 and y 20 to 60. The
    // cases are the four corners, the centre, then a point 0.01 outside each side in turn.
    const Case cases[] = {{10, 20, true},      {40, 60, true},      {10, 60, true},
                          {40, 20, true},      {25, 40, true},      {9.99f, 30, false},
                          {40.01f, 30, false}, {20, 19.99f, false}, {20, 60.01f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(r.containsPoint({c.x, c.y}), c.inside);
    }
}

TEST(Colors, NamedConstantsHaveFullAlphaInTheFourComponentForms)
{
    EXPECT_EQ(ColorRGBA::orange, ColorRGBA(255, 127, 0, 255));
    EXPECT_EQ(ColorRGBA::gray, ColorRGBA(166, 166, 166, 255));
    // The three-component colour has no alpha, so the conversion has to supply 255.
    EXPECT_EQ(ColorRGBA(ColorRGB::magenta), ColorRGBA(255, 0, 255, 255));
    EXPECT_FLOAT_EQ(ColorRGBAF::black.a, 1.0f);
}

TEST(BlendFactorsTest, NamedPairsUseTheGlFactors)
{
    EXPECT_EQ(BlendFactors::disabled, (BlendFactors{1, 0}));
    EXPECT_EQ(BlendFactors::alphaPremultiplied, (BlendFactors{1, 0x0303}));
    EXPECT_EQ(BlendFactors::alphaNonPremultiplied, (BlendFactors{0x0302, 0x0303}));
    EXPECT_EQ(BlendFactors::additive, (BlendFactors{0x0302, 1}));
}

TEST(MatrixStacks, StartWithOneIdentityAndGrowByFifty)
{
    MatrixStack stack;
    EXPECT_EQ(stack.depth(), 1u);
    EXPECT_EQ(stack.top(), Matrix4::identity());
    EXPECT_EQ(stack.capacity(), 30u);
    // One matrix is there from the start, so 30 pushes need 31 places: the last one overflows the
    // capacity of 30 and adds 50, giving 80.
    for (int i = 0; i < 30; ++i)
        stack.push();
    EXPECT_EQ(stack.capacity(), 80u);
    stack.loadIdentity();
    stack.multiply(Matrix4::translation(1, 2, 3));
    // Matrices are column-major, so the translation sits in m[12] to m[14] and index 13 is y.
    EXPECT_FLOAT_EQ(stack.top().m[13], 2.0f);
    // Only the top was multiplied; the pop has to uncover an untouched identity below it.
    stack.pop();
    EXPECT_EQ(stack.top(), Matrix4::identity());
}

TEST(MatrixStacks, PoppingTheLastMatrixIsRefusedWithALogLine)
{
    MatrixStack stack;
    ScopedLogCapture log;
    stack.pop();
    EXPECT_EQ(stack.depth(), 1u);
    EXPECT_TRUE(log.contains("MatrixStack"));
}

TEST(MatrixStacks, ModesSelectThreeDistinctEngineStacks)
{
    EXPECT_EQ(&MatrixStack::get(0x1700), &MatrixStack::get(MatrixMode::modelView));
    EXPECT_NE(&MatrixStack::get(MatrixMode::modelView), &MatrixStack::get(MatrixMode::projection));
    EXPECT_NE(&MatrixStack::get(MatrixMode::projection), &MatrixStack::get(MatrixMode::texture));
}

TEST(FormatString, FormatsLikePrintf)
{
    EXPECT_EQ(formatString("<Layer | Tag = %d>", 7), "<Layer | Tag = 7>");
    EXPECT_EQ(formatString("%.3f", 0.0166f), "0.017");
}

// The log goes to standard error (standard output is a program's result), or to the stream
// a program names; a sink takes the lines from either.
TEST(EngineLog, LinesGoToStandardErrorUnlessAnotherStreamIsNamed)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    vn::engineLog("Log: first %d", 1);
    vn::setLogStream(stdout);
    vn::engineLog("Log: second");
    {
        // While the capture lives it takes the line, so "third" must appear in neither stream
        // although stdout is the named one.
        vn::ScopedLogCapture capture;
        vn::engineLog("Log: third");
        EXPECT_TRUE(capture.contains("third"));
    }
    // Null means standard error again, for this test's fourth line and for later tests.
    vn::setLogStream(nullptr);
    vn::engineLog("Log: fourth");
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(err, "Log: first 1\nLog: fourth\n");
    EXPECT_EQ(out, "Log: second\n");
}
