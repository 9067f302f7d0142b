/*
 * Keeps one hidden window for the whole test process, draws frames through it and reads their
 * pixels back. The first instance() call runs open(), which makes the application object, the view
 * and the window and leaves any failure text in reason(). Afterwards director() is the way in: it
 * binds the view to the current director again, and both test setup and frame rendering go through
 * it. Pixels are read from the back buffer, so a frame has to be caught before its swap.
 * PlainGLTest first sets plain GL state and then invalidates the state cache, so that the two
 * agree.
 */
#include "tests/support/GLTestContext.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cstdlib>
#include <memory>

#include "engine/desktop/Application.h"
#include "engine/render/GLStateCache.h"
#include "engine/runtime/Log.h"

namespace vntest {

namespace {
// The director hands its frame interval to the application; tests have no delegate of
// their own, so this one stands in for it.
class TestApplication : public vn::Application {
public:
    bool onLaunchFinished() override { return true; }
    void onEnterBackground() override {}
    void onEnterForeground() override {}
};

std::string& reason()
{
    static std::string text;
    return text;
}
} // namespace

vn::ColorRGBA FrameImage::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return vn::ColorRGBA(0, 0, 0, 0);
    // The row is widened to size_t before multiplying. In a 900 pixel wide image, pixel (450, 320)
    // starts at byte (320 * 900 + 450) * 4 = 1153800.
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
    return vn::ColorRGBA(rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]);
}

int FrameImage::countPixels(vn::ColorRGBA color, int tolerance) const
{
    auto near = [tolerance](uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)) <= tolerance; };
    int count = 0;
    for (std::size_t at = 0; at + 3 < rgba.size(); at += 4)
        if (near(rgba[at], color.r) && near(rgba[at + 1], color.g) && near(rgba[at + 2], color.b) &&
            near(rgba[at + 3], color.a))
            ++count;
    return count;
}

GLTestContext* GLTestContext::instance()
{
    // Made once and never destroyed: the director may keep pointing at the view until exit.
    static GLTestContext* context = [] {
        // When open() fails, the context is deleted and the static stays null, so later calls
        // answer null without a second try and the reason text remains.
        auto made = std::unique_ptr<GLTestContext>(new GLTestContext());
        return made->open() ? made.release() : nullptr;
    }();
    return context;
}

const std::string& GLTestContext::failureReason()
{
    return reason();
}

bool GLTestContext::open()
{
    if (!std::getenv("DISPLAY")) {
        reason() = "DISPLAY is not set: GL tests need an X display (Xvfb)";
        return false;
    }
    static TestApplication application;
    view_ = new vn::EGLView();
    // Hints last until reset, and createWindow only sets its own: this one hides the window.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    bool made = false;
    {
        // The capture covers the window's creation alone, so creationLog_ holds no lines from
        // later tests.
        vn::ScopedLogCapture capture;
        made = view_->createWindow("Vennora tests", frameWidth, frameHeight, 1.0f);
        creationLog_ = capture.lines();
    }
    if (!made) {
        reason() = "the test window could not be made:";
        for (const std::string& line : creationLog_)
            reason() += " " + line;
        return false;
    }
    director();
    return true;
}

vn::Director* GLTestContext::director()
{
    vn::Director* current = vn::Director::instance();
    // A director that already has this view is left as it is; only a new one gets it bound.
    if (current->glView() != view_)
        current->setGLView(view_);
    glfwSetWindowShouldClose(view_->window(), GLFW_FALSE);
    return current;
}

FrameImage GLTestContext::renderFrames(int n)
{
    FrameImage image;
    for (int i = 0; i < n; ++i) {
        // Only the last frame is read: renderFrames(3) draws two frames without a hook and copies
        // the third. If no swap happens in that frame, the hook does not run and the image stays
        // empty.
        if (i == n - 1)
            view_->setSwapHooks([this, &image] { image = readBackBuffer(); }, nullptr);
        // The director is asked for anew each time, because the frame before may have replaced it.
        director()->frameStep();
    }
    // The hook refers to the local image, so it must be gone before this function returns.
    view_->setSwapHooks(nullptr, nullptr);
    return image;
}

FrameImage GLTestContext::readBackBuffer() const
{
    FrameImage image;
    image.width = view_->framebufferWidth();
    image.height = view_->framebufferHeight();
    // glReadPixels writes through a bare pointer, so the vector needs its full size beforehand.
    image.rgba.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0);
    // Rows of RGBA8 are 4-byte aligned, so the default pack alignment fits.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    return image;
}

void GLTest::SetUp()
{
    context_ = GLTestContext::instance();
    // The assertion returns from SetUp when it fails, which keeps the line below from using a null
    // context.
    ASSERT_NE(context_, nullptr) << GLTestContext::failureReason();
    context_->director();
}

std::vector<vn::ColorRGBA> readPixels(int x, int y, int width, int height)
{
    std::vector<vn::ColorRGBA> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    glFinish();
    // The alignment stays at 1 afterwards. That does not disturb readBackBuffer, since RGBA8 rows
    // are laid out alike with 1 and 4.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    // The bytes land directly in the colour objects, which relies on vn::ColorRGBA being four
    // bytes in the order r, g, b, a.
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

vn::ColorRGBA readPixel(int x, int y)
{
    return readPixels(x, y, 1, 1)[0];
}

GLuint makeTexture(int width, int height, const std::vector<vn::ColorRGBA>& texels)
{
    // Leaves the binding as it found it, so the state cache stays right.
    GLint previous = 0;
    // The binding query below answers for the active unit, so unit 0 is selected first. It also
    // stays selected afterwards.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL's default minifying filter expects mipmaps; with level 0 alone the texture would be
    // incomplete and would not sample its texels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return name;
}

::testing::AssertionResult colorNear(const vn::ColorRGBA& actual, const vn::ColorRGBA& expected,
                                     int tolerance, bool checkAlpha)
{
    auto near = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    // The limit is inclusive: with a tolerance of 2, a red of 253 matches 255 and 252 does not.
    if (near(actual.r, expected.r) && near(actual.g, expected.g) && near(actual.b, expected.b) &&
        (!checkAlpha || near(actual.a, expected.a)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "colour (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b) << ", "
           << int(actual.a) << ") is not within " << tolerance << " of (" << int(expected.r) << ", "
           << int(expected.g) << ", " << int(expected.b) << ", " << int(expected.a) << ")";
}

void PlainGLTest::SetUp()
{
    GLTest::SetUp();
    // A failed assertion in the base returns only from the base's SetUp, so it is checked here
    // before any GL call is made without a context.
    if (HasFatalFailure())
        return;
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_DEPTH_TEST);
    for (GLuint i = 0; i < 3; ++i)
        glDisableVertexAttribArray(i);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glViewport(0, 0, glTestWidth, glTestHeight);
    // The clear colour has to be set before glClear uses it. The viewport does not limit glClear,
    // so black reaches beyond the 256 x 256 area.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Also resets the matrix stacks; the real state now matches what the cache assumes.
    vn::GLStateCache::invalidateState();
}

} // namespace vntest
