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
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/desktop/EGLView.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Types.h"

namespace vntest {

// An RGBA8 picture of the framebuffer as glReadPixels gives it: rows from the bottom up.
struct FrameImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes

    bool empty() const { return rgba.empty(); }
    // (0, 0) is the bottom-left pixel, as in GL; outside the picture: transparent black.
    vn::ColorRGBA pixel(int x, int y) const;
    // Pixels whose every channel is within tolerance of color.
    int countPixels(vn::ColorRGBA color, int tolerance = 0) const;
};

class GLTestContext {
public:
    static constexpr float frameWidth = 900.0f;   // points, the application's frame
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

}  // namespace vntest
