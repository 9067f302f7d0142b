// The director with the real GL view (Xvfb, Mesa): binding the view, the frame's clear and
// swap, and the purge's end of the window.
#include "engine/runtime/Director.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "engine/desktop/EGLView.h"
#include "engine/runtime/MatrixStack.h"
#include "engine/scene/Scene.h"
#include "tests/support/GLTestContext.h"

namespace {

class DirectorWithView : public vntest::GLTest {};

TEST_F(DirectorWithView, BindingTheViewTakesItsSizeAndProjection)
{
    vn::Director* director = this->director();
    EXPECT_EQ(director->glView(), &view());
    EXPECT_EQ(director->winSize(), vn::Size(900, 640));
    EXPECT_EQ(director->visibleSize(), vn::Size(900, 640));
    director->setProjection(vn::Projection::twoD);
    const vn::Matrix4& p = vn::MatrixStack::get(vn::MatrixMode::projection).top();
    EXPECT_FLOAT_EQ(p.m[0], 2.0f / 900.0f);
    const vn::Point scene = director->convertToGL(vn::Point(0, 0));
    EXPECT_NEAR(scene.y, 640.0f, 0.01f);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], view().framebufferWidth());
    EXPECT_EQ(viewport[3], view().framebufferHeight());
}

TEST_F(DirectorWithView, TheGLDefaultsMakeEveryFrameClearToOpaqueBlack)
{
    vn::Director* director = this->director();
    director->startWithScene(vn::Scene::create());
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f); // a red back buffer and a red clear colour
    glClear(GL_COLOR_BUFFER_BIT);
    director->onDesignResolutionChanged(); // sets the GL defaults again
    GLboolean depthTest = GL_TRUE;
    glGetBooleanv(GL_DEPTH_TEST, &depthTest);
    EXPECT_EQ(depthTest, GL_FALSE);
    const vntest::FrameImage frame = renderFrames(1);
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(frame.pixel(450, 320), vn::ColorRGBA::black);
    EXPECT_EQ(frame.countPixels(vn::ColorRGBA::black), frame.width * frame.height);
}

// The window asks for no depth buffer, so frames leave the one Mesa pairs with the stencil
// buffer alone; a view that asked for depth bits has it cleared every frame.
TEST_F(DirectorWithView, FramesClearTheDepthBufferOnlyWhenTheViewAskedForOne)
{
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    if (depthBits == 0)
        GTEST_SKIP() << "the window has no depth buffer to look at";
    vn::Director* director = this->director();
    director->startWithScene(vn::Scene::create());
    const auto depthAfterFrame = [&] {
        renderFrames(1);
        GLfloat depth = -1.0f;
        glReadPixels(450, 320, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        return depth;
    };
    ASSERT_EQ(view().depthBits(), 0);
    glClearDepth(0.25);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
    EXPECT_NEAR(depthAfterFrame(), 0.25f, 1e-4f);

    view().setDepthBits(24);
    const float cleared = depthAfterFrame();
    view().setDepthBits(0);
    EXPECT_NEAR(cleared, 1.0f, 1e-4f);
}

TEST_F(DirectorWithView, ThePurgeAsksTheWindowToClose)
{
    vn::Director* director = this->director();
    director->end();
    director->frameStep();
    EXPECT_FALSE(vn::Director::exists());
    EXPECT_TRUE(glfwWindowShouldClose(view().window()));
}

} // namespace
