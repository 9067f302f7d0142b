#include "engine/desktop/EGLView.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#define GLFW_EXPOSE_NATIVE_GLX
#include <GLFW/glfw3native.h>

#include <algorithm>
#include <cstdio>

#include "engine/desktop/OpenGLChecks.h"
#include "engine/render/GLStateCache.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/EventKeyboard.h"
#include "engine/runtime/Log.h"

namespace vn {

namespace {
EGLView* registeredView = nullptr;

constexpr char versionTooOldCaption[] = "OpenGL version too old";
constexpr char openGLErrorCaption[] = "OpenGL error";
constexpr char windowErrorCaption[] = "Window error";

// The view's window callbacks do nothing while no view is registered.
void mouseButtonCallback(GLFWwindow*, int button, int action, int)
{
    if (EGLView* view = EGLView::instance())
        view->onMouseButton(button, action);
}
void cursorPositionCallback(GLFWwindow*, double x, double y)
{
    if (EGLView* view = EGLView::instance())
        view->onCursorPosition(x, y);
}
void scrollCallback(GLFWwindow*, double x, double y)
{
    if (EGLView* view = EGLView::instance())
        view->onScroll(x, y);
}
void keyCallback(GLFWwindow*, int key, int scancode, int action, int mods)
{
    if (EGLView* view = EGLView::instance())
        view->onKey(key, scancode, action, mods);
}
void characterCallback(GLFWwindow*, unsigned int codePoint)
{
    if (EGLView* view = EGLView::instance())
        view->onCharacter(codePoint);
}
void windowPositionCallback(GLFWwindow*, int x, int y)
{
    if (EGLView* view = EGLView::instance())
        view->onWindowPosition(x, y);
}
void windowSizeCallback(GLFWwindow*, int width, int height)
{
    if (EGLView* view = EGLView::instance())
        view->onWindowSize(width, height);
}
void framebufferSizeCallback(GLFWwindow*, int width, int height)
{
    if (EGLView* view = EGLView::instance())
        view->onFramebufferSize(width, height);
}

// UTF-8 bytes of a Unicode scalar value; 0 for surrogates and values past U+10FFFF.
std::size_t encodeUtf8(unsigned int c, char out[4])
{
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c >= 0xD800 && c <= 0xDFFF)
        return 0;
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    if (c <= 0x10FFFF) {
        out[0] = static_cast<char>(0xF0 | (c >> 18));
        out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[3] = static_cast<char>(0x80 | (c & 0x3F));
        return 4;
    }
    return 0;
}

// GLFW's description of its last error, for messages of our own.
std::string lastGlfwError()
{
    const char* description = nullptr;
    glfwGetError(&description);
    return description ? description : "no reason given";
}
} // namespace

void showMessageBox(const std::string& text, const std::string& caption)
{
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    engineLog("%s: %s", caption.c_str(), text.c_str());
}

EGLView::EGLView()
{
    if (registeredView)
        engineLog("EGLView: a second view replaces the registered one");
    registeredView = this;
    // Until the window exists, createWindow reads the last error itself and reports it in
    // its message; after that nobody asks, so each error is logged as it happens.
    glfwSetErrorCallback([](int code, const char* description) {
        if (registeredView && registeredView->window_)
            engineLog("EGLView: GLFW error 0x%x: %s", static_cast<unsigned>(code),
                      description ? description : "no reason given");
    });
    glfwReady_ = glfwInit() == GLFW_TRUE;
}

EGLView::~EGLView()
{
    if (registeredView == this)
        registeredView = nullptr;
    window_ = nullptr; // glfwTerminate destroys it
    if (glfwReady_)
        glfwTerminate();
    errorTrap_.reset();
}

EGLView* EGLView::instance()
{
    return registeredView;
}

bool EGLView::createWindow(const std::string& title, float width, float height, float zoomFactor)
{
    if (window_)
        return true;

    setViewName(title);
    setFrameSize(width, height);
    frameZoomFactor_ = zoomFactor;

    // The director's first use creates it; it has no view yet, so this projection is
    // applied again once the view is bound.
    Director* director = Director::instance();
    director->setProjection(director->projection());

    if (!glfwReady_) {
        glfwReady_ = glfwInit() == GLFW_TRUE; // the display may have appeared since
        if (!glfwReady_) {
            showMessageBox("Cannot open the window system (" + lastGlfwError() +
                               "). Is an X display available (DISPLAY)?",
                           windowErrorCaption);
            return false;
        }
    }

    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    glfwWindowHint(GLFW_STENCIL_BITS, stencilBits_);
    // None unless asked for: nothing is drawn with the depth test. (Mesa's windows pair a
    // stencil buffer with a depth buffer all the same; without stencil there is neither.)
    glfwWindowHint(GLFW_DEPTH_BITS, depthBits_);
    const int pixelWidth = static_cast<int>(frameSize_.width * frameZoomFactor_);
    const int pixelHeight = static_cast<int>(frameSize_.height * frameZoomFactor_);
    window_ = glfwCreateWindow(pixelWidth, pixelHeight, viewName_.c_str(), nullptr, nullptr);
    if (!window_) {
        showMessageBox(formatString("Cannot create a window of %d x %d pixels with an OpenGL context (%s).",
                                    pixelWidth, pixelHeight, lastGlfwError().c_str()),
                       windowErrorCaption);
        return false;
    }
    glfwMakeContextCurrent(window_);
    // After GLFW's own window set-up, which puts Xlib's default handler back when done.
    errorTrap_ = std::make_unique<X11ErrorTrap>(glfwGetX11Display(), glfwGetX11Window(window_),
                                                glfwGetGLXWindow(window_));
    glfwGetFramebufferSize(window_, &framebufferWidth_, &framebufferHeight_);
    glfwGetWindowSize(window_, &windowWidth_, &windowHeight_);
    installCallbacks();

    if (!checkOpenGL()) {
        destroyWindow();
        return false;
    }
    glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
    // A window without the stencil bits still runs; only clipping is lost.
    const int stencilBits = defaultFramebufferStencilBits();
    GLStateCache::setStencilBits(stencilBits);
    if (stencilBits_ > 0)
        (void)stencilBitsSuffice(stencilBits, stencilBits_);
    if (swapInterval_ >= 0)
        glfwSwapInterval(swapInterval_);
    return true;
}

void EGLView::setSwapInterval(int interval)
{
    swapInterval_ = interval > 0 ? interval : 0;
    if (window_ && glfwGetCurrentContext() == window_)
        glfwSwapInterval(swapInterval_);
}

void EGLView::installCallbacks()
{
    glfwSetMouseButtonCallback(window_, mouseButtonCallback);
    glfwSetCursorPosCallback(window_, cursorPositionCallback);
    glfwSetScrollCallback(window_, scrollCallback);
    glfwSetCharCallback(window_, characterCallback);
    glfwSetKeyCallback(window_, keyCallback);
    glfwSetWindowPosCallback(window_, windowPositionCallback);
    glfwSetWindowSizeCallback(window_, windowSizeCallback);
    glfwSetFramebufferSizeCallback(window_, framebufferSizeCallback);
}

bool EGLView::checkOpenGL()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!openGLVersionAtLeast(version, minimumGLVersion)) {
        showMessageBox(
            formatString("OpenGL 1.5 or higher is required (your version is %s). Please upgrade the "
                         "driver of your video card.",
                         version ? version : "unknown"),
            versionTooOldCaption);
        return false;
    }

    const GLenum glewStatus = glewInit();
    if (glewStatus != GLEW_OK) {
        showMessageBox(reinterpret_cast<const char*>(glewGetErrorString(glewStatus)), openGLErrorCaption);
        return false;
    }

    engineLog(GLEW_ARB_vertex_shader && GLEW_ARB_fragment_shader ? "Ready for GLSL" : "Not totally ready :(");
    engineLog(GLEW_VERSION_2_0 ? "Ready for OpenGL 2.0" : "OpenGL 2.0 not supported");
    // The renderer is built on OpenGL 2.0 shaders: below it the shader cache would crash.
    if (!GLEW_VERSION_2_0) {
        showMessageBox(
            formatString("OpenGL 2.0 or higher is required (your version is %s). Please upgrade the "
                         "driver of your video card.",
                         version ? version : "unknown"),
            versionTooOldCaption);
        return false;
    }

    if (!ensureFramebufferSupport()) {
        showMessageBox("No OpenGL framebuffer support. Please upgrade the driver of your video card.",
                       openGLErrorCaption);
        return false;
    }
    return true;
}

void EGLView::destroyWindow()
{
    if (!window_)
        return;
    glfwMakeContextCurrent(nullptr);
    glfwDestroyWindow(window_);
    window_ = nullptr;
    framebufferWidth_ = framebufferHeight_ = 0;
    windowWidth_ = windowHeight_ = 0;
}

bool EGLView::windowShouldClose() const
{
    return window_ ? glfwWindowShouldClose(window_) == GLFW_TRUE : true;
}

void EGLView::pollEvents()
{
    if (glfwReady_)
        glfwPollEvents();
    if (window_ && errorTrap_ && errorTrap_->windowGone())
        glfwSetWindowShouldClose(window_, GLFW_TRUE);
}

void EGLView::end()
{
    if (window_)
        glfwSetWindowShouldClose(window_, GLFW_TRUE);
}

void EGLView::swapBuffers()
{
    if (beforeSwap_)
        beforeSwap_();
    if (window_)
        glfwSwapBuffers(window_);
    if (afterSwap_)
        afterSwap_();
}

void EGLView::setSwapHooks(SwapHook before, SwapHook after)
{
    beforeSwap_ = std::move(before);
    afterSwap_ = std::move(after);
}

void EGLView::setFrameSize(float width, float height)
{
    EGLViewProtocol::setFrameSize(width, height);
}

EGLView::FrameFit EGLView::fitFrame(const Size& frame, int drawableWidth, int drawableHeight)
{
    FrameFit fit;
    if (frame.width <= 0.0f || frame.height <= 0.0f || drawableWidth <= 0 || drawableHeight <= 0)
        return fit;
    fit.scale = std::min(drawableWidth / frame.width, drawableHeight / frame.height);
    fit.offsetX = (drawableWidth - frame.width * fit.scale) / 2.0f;
    fit.offsetY = (drawableHeight - frame.height * fit.scale) / 2.0f;
    return fit;
}

void EGLView::setViewPortInPoints(float x, float y, float width, float height)
{
    const FrameFit fit = frameFit();
    glViewport(static_cast<GLint>((x * scaleX_ + viewPortRect_.origin.x) * fit.scale + fit.offsetX),
               static_cast<GLint>((y * scaleY_ + viewPortRect_.origin.y) * fit.scale + fit.offsetY),
               static_cast<GLsizei>(width * scaleX_ * fit.scale),
               static_cast<GLsizei>(height * scaleY_ * fit.scale));
}

void EGLView::setScissorInPoints(float x, float y, float width, float height)
{
    const FrameFit fit = frameFit();
    glScissor(static_cast<GLint>((x * scaleX_ + viewPortRect_.origin.x) * fit.scale + fit.offsetX),
              static_cast<GLint>((y * scaleY_ + viewPortRect_.origin.y) * fit.scale + fit.offsetY),
              static_cast<GLsizei>(width * scaleX_ * fit.scale),
              static_cast<GLsizei>(height * scaleY_ * fit.scale));
}

Rect EGLView::scissorRect() const
{
    GLfloat box[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetFloatv(GL_SCISSOR_BOX, box);
    const FrameFit fit = frameFit();
    const float x = (box[0] - fit.offsetX) / fit.scale, y = (box[1] - fit.offsetY) / fit.scale;
    return Rect((x - viewPortRect_.origin.x) / scaleX_, (y - viewPortRect_.origin.y) / scaleY_,
                box[2] / fit.scale / scaleX_, box[3] / fit.scale / scaleY_);
}

void EGLView::onMouseButton(int button, int action)
{
    if (button == GLFW_MOUSE_BUTTON_LEFT) {
        const intptr_t id = 0; // the left button is touch 0
        const bool inView =
            viewPortRect_ == Rect::zero || viewPortRect_.containsPoint(Point(mouseX_, mouseY_));
        if (action == GLFW_PRESS) {
            captured_ = true;
            if (inView)
                handleTouchesBegin(1, &id, &mouseX_, &mouseY_);
        } else if (action == GLFW_RELEASE) {
            captured_ = false;
            // Released outside the view, the touch is cancelled rather than left open:
            // a touch that never ends would keep slot 0 and block every later press.
            if (inView)
                handleTouchesEnd(1, &id, &mouseX_, &mouseY_);
            else
                handleTouchesCancel(1, &id, &mouseX_, &mouseY_);
        }
    }

    if (action == GLFW_PRESS)
        dispatchMouse(EventMouse::MouseEventType::down, button, 0.0f, 0.0f);
    else if (action == GLFW_RELEASE)
        dispatchMouse(EventMouse::MouseEventType::up, button, 0.0f, 0.0f);
}

void EGLView::convertCursor()
{
    // Screen coordinates to drawable pixels (more of them on a high-density screen), then
    // into the frame where frameFit() shows it; y stays downwards, the bars are equal.
    const FrameFit fit = frameFit();
    const double pixelsX =
        windowWidth_ > 0 && framebufferWidth_ > 0 ? double(framebufferWidth_) / windowWidth_ : 1.0;
    const double pixelsY =
        windowHeight_ > 0 && framebufferHeight_ > 0 ? double(framebufferHeight_) / windowHeight_ : 1.0;
    mouseX_ = static_cast<float>((cursorX_ * pixelsX - fit.offsetX) / fit.scale);
    mouseY_ = static_cast<float>((cursorY_ * pixelsY - fit.offsetY) / fit.scale);
}

void EGLView::onCursorPosition(double x, double y)
{
    cursorX_ = x;
    cursorY_ = y;
    convertCursor();
    if (captured_ && (viewPortRect_ == Rect::zero ||
                      viewPortRect_.containsPoint(Point(mouseX_, frameSize_.height - mouseY_)))) {
        const intptr_t id = 0;
        handleTouchesMove(1, &id, &mouseX_, &mouseY_);
    }
    dispatchMouse(EventMouse::MouseEventType::move, 0, 0.0f, 0.0f);
}

void EGLView::onScroll(double xOffset, double yOffset)
{
    dispatchMouse(EventMouse::MouseEventType::scroll, 0, static_cast<float>(xOffset),
                  -static_cast<float>(yOffset));
}

void EGLView::onKey(int key, int, int action, int)
{
    const bool pressed = action == GLFW_PRESS || action == GLFW_REPEAT;
    EventKeyboard event(keyTable_.keyCodeFor(key), pressed);
    dispatchToDirector(&event);
    // GLFW gives no character for Enter, yet a newline is what ends the input of a text
    // field: typed text gets one for each press (and repeat), as for any other character.
    if (pressed && (key == GLFW_KEY_ENTER || key == GLFW_KEY_KP_ENTER) && characterHandler_)
        characterHandler_("\n", 1);
}

void EGLView::onCharacter(unsigned int codePoint)
{
    // The whole UTF-8 sequence: the text fields count characters by their lead bytes.
    char bytes[4];
    const std::size_t length = encodeUtf8(codePoint, bytes);
    if (length > 0 && characterHandler_)
        characterHandler_(bytes, length);
}

void EGLView::onWindowPosition(int, int)
{
    if (Director::exists())
        Director::instance()->setViewport();
}

void EGLView::onWindowSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return; // minimised: the cursor cannot be over it
    windowWidth_ = width;
    windowHeight_ = height;
    // The cursor stays where it was in the window, which now shows another point.
    convertCursor();
}

void EGLView::onFramebufferSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return; // minimised: nothing is drawn, and the old size comes back with the window
    framebufferWidth_ = width;
    framebufferHeight_ = height;
    if (Director::exists())
        Director::instance()->setViewport();
}

void EGLView::dispatchMouse(EventMouse::MouseEventType type, int button, float scrollX, float scrollY)
{
    EventMouse event(type);
    event.setMouseButton(button);
    event.setCursorPosition(mouseX_, viewPortRect_.size.height - mouseY_);
    if (type == EventMouse::MouseEventType::scroll)
        event.setScrollData(scrollX, scrollY);
    dispatchToDirector(&event);
}

} // namespace vn
