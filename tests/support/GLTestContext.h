// vntest::GLTestContext: the one real window and OpenGL context of a test process, for
// every test that draws or needs GL. It is made on first use through the real vn::EGLView
// (hidden, 900 x 640 like the application's, under Xvfb with Mesa's software renderer) with
// a stand-in application object, lives until the process ends, and keeps itself bound to
// whatever director is current (a purge leaves a new, unbound one). Main thread only.
//
//     class SpriteDrawing : public vntest::GLTest {};
//     TEST_F(SpriteDrawing, ShowsItsTextureAtItsPosition) {
//         director()->startWithScene(sceneWithASprite());
//         vntest::FrameImage frame = renderFrames(2);   // the second frame, as it was drawn
//         EXPECT_EQ(frame.pixel(450, 320), vn::ColorRGBA::red);
//     }
//
// Tests of the GL layers below the director (state cache, programs, renderer) derive from
// PlainGLTest instead: the same window, a known GL state and a 256 x 256 area to draw in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "engine/desktop/EGLView.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Types.h"

namespace vntest {

// An RGBA8 picture of the framebuffer as glReadPixels gives it: rows from the bottom up.
struct FrameImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // width * height * 4 bytes

    bool empty() const { return rgba.empty(); }
    // (0, 0) is the bottom-left pixel, as in GL; outside the picture: transparent black.
    vn::ColorRGBA pixel(int x, int y) const;
    // Pixels whose every channel is within tolerance of color.
    int countPixels(vn::ColorRGBA color, int tolerance = 0) const;
};

class GLTestContext {
public:
    static constexpr float frameWidth = 900.0f; // points, the application's frame
    static constexpr float frameHeight = 640.0f;

    // The process's context, made on first call; null when no window could be made (no
    // display, OpenGL unusable), with the reason in failureReason().
    static GLTestContext* instance();
    static const std::string& failureReason();

    vn::EGLView& view() { return *view_; }
    // The current director (made if needed) with this view bound to it; the window's close
    // flag, which a purge sets, is cleared again.
    vn::Director* director();

    // Runs n (>= 1) director frames and answers the last one as it was drawn, read just
    // before its buffer swap. Empty when that frame drew nothing (frames stopped, or no
    // scene started yet).
    FrameImage renderFrames(int n);
    // The back buffer as it is now.
    FrameImage readBackBuffer() const;

    // The engine log lines written while the window was made (the OpenGL checks' lines).
    const std::vector<std::string>& creationLog() const { return creationLog_; }

private:
    GLTestContext() = default;
    bool open();

    vn::EGLView* view_ = nullptr;
    std::vector<std::string> creationLog_;
};

// Base of GL tests: the context and a bound director in every test, or a clear failure.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override;

    GLTestContext& context() { return *context_; }
    vn::EGLView& view() { return context_->view(); }
    vn::Director* director() { return context_->director(); }
    FrameImage renderFrames(int n) { return context_->renderFrames(n); }

private:
    GLTestContext* context_ = nullptr;
};

// The drawing area of PlainGLTest: the window's bottom-left corner, in pixels.
constexpr int glTestWidth = 256;
constexpr int glTestHeight = 256;

// Base of tests that call OpenGL, the state cache or the renderer themselves: each test
// starts from a known state (no program, texture, blending or vertex arrays; the viewport
// on the drawing area; black framebuffer; identity matrix stacks), matched by the state cache.
class PlainGLTest : public GLTest {
protected:
    void SetUp() override;
};

// Wait for drawing to finish, then read the back buffer; (0, 0) is the bottom-left pixel.
vn::ColorRGBA readPixel(int x, int y);
std::vector<vn::ColorRGBA> readPixels(int x, int y, int width, int height);

// A w x h RGBA8 texture of the given texels (row 0 at the bottom), nearest filtering,
// clamped. Made with plain OpenGL calls; the unit-0 binding is left as it was.
GLuint makeTexture(int width, int height, const std::vector<vn::ColorRGBA>& texels);

// Channels within tolerance of each other; alpha is compared only when checkAlpha is set
// (the window's framebuffer may have no alpha channel).
::testing::AssertionResult colorNear(const vn::ColorRGBA& actual, const vn::ColorRGBA& expected,
                                     int tolerance = 2, bool checkAlpha = false);

} // namespace vntest
