// The window's stencil buffer: the view asks for 8 bits, the GL state cache records what the
// window got, and drawing through the real view is really masked by all eight bits; a
// window with fewer bits is reported.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/desktop/EGLView.h"
#include "engine/desktop/OpenGLChecks.h"
#include "engine/render/GLStateCache.h"
#include "engine/runtime/Log.h"
#include "engine/scene/LayerColor.h"
#include "tests/support/RunningSceneTest.h"

using namespace vn;

namespace {

class StencilBuffer : public vn::testing::RunningSceneTest {};

TEST_F(StencilBuffer, TheWindowHasEightBitsAndTheStateCacheKnowsThem)
{
    EXPECT_EQ(defaultFramebufferStencilBits(), EGLView::requestedStencilBits);
    EXPECT_EQ(GLStateCache::stencilBits(), EGLView::requestedStencilBits);
    for (const std::string& line : context().creationLog())
        EXPECT_EQ(line.find("stencil"), std::string::npos) << line;

    GLStateCache::invalidateState(); // what the director does at its end
    EXPECT_EQ(GLStateCache::stencilBits(), EGLView::requestedStencilBits) << "the window's bits are no state";
}

TEST_F(StencilBuffer, DrawingIsMaskedByTheHighestOfTheEightBits)
{
    constexpr GLint topBit = 1 << (EGLView::requestedStencilBits - 1);
    scene()->addChild(LayerColor::create(ColorRGBA::red));
    // The top bit set in one rectangle only; frames clear colour and depth, not the stencil.
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(100, 100, 200, 150);
    glClearStencil(topBit);
    glClear(GL_STENCIL_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glClearStencil(0);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, topBit, topBit);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);

    const vntest::FrameImage frame = renderFrames(1);
    glDisable(GL_STENCIL_TEST);
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(frame.pixel(100, 100), ColorRGBA::red);
    EXPECT_EQ(frame.pixel(299, 249), ColorRGBA::red);
    EXPECT_EQ(frame.pixel(99, 150), ColorRGBA::black);
    EXPECT_EQ(frame.pixel(300, 150), ColorRGBA::black);
    EXPECT_EQ(frame.pixel(200, 250), ColorRGBA::black);
    EXPECT_EQ(frame.countPixels(ColorRGBA::red), 200 * 150);
}

TEST(StencilBitsCheck, AWindowWithFewerBitsThanAskedForIsReported)
{
    struct Case {
        int bits;
        const char* line; // null: nothing is logged
    };
    const Case cases[] = {
        {8, nullptr},
        {16, nullptr},
        {0,
         "EGLView: the window has no stencil buffer (8 bits were asked for); clipping layouts cannot clip"},
        {3, "EGLView: the window's stencil buffer has 3 bits, not the 8 asked for; clipping layouts nest at "
            "most "
            "3 deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        ScopedLogCapture log;
        EXPECT_EQ(stencilBitsSuffice(c.bits, 8), c.line == nullptr);
        if (c.line) {
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_EQ(log.lines()[0], c.line);
        } else {
            EXPECT_TRUE(log.lines().empty());
        }
    }
}

} // namespace
