// vn::EGLView: the desktop GL view: the one GLFW window with its OpenGL context, the
// OpenGL start-up checks, and the input callbacks that turn the mouse, the keyboard and
// typed characters into engine events. A plain automatic object of main (not
// reference-counted): constructing it registers it as instance() and initialises GLFW;
// destroying it terminates GLFW. Main thread only; every callback runs inside pollEvents().
//
//     vn::EGLView view;
//     if (!view.createWindow("Vennora", 900.0f, 640.0f, 1.0f))
//         return 2;                             // the reason is on stderr and in the log
//     vn::Director::instance()->setGLView(&view);
//     view.setCharacterHandler(handler);        // where typed text goes
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "engine/desktop/EGLViewProtocol.h"
#include "engine/desktop/KeyTable.h"
#include "engine/desktop/X11ErrorTrap.h"
#include "engine/runtime/EventMouse.h"

struct GLFWwindow;

namespace vn {

class EGLView : public EGLViewProtocol {
public:
    // Receives the UTF-8 bytes of one typed character (1 to 4 bytes, not terminated).
    using CharacterHandler = std::function<void(const char* text, std::size_t length)>;
    // Called around every buffer swap.
    using SwapHook = std::function<void()>;

    static constexpr double minimumGLVersion = 1.5;
    static constexpr int requestedStencilBits = 8; // one per nesting level of clipping layouts

    EGLView();
    ~EGLView() override;

    // The registered view, or null.
    static EGLView* instance();

    // Opens the window (width x height points, times zoomFactor pixels), makes its context
    // current, installs the input callbacks and checks OpenGL: version 1.5 or later, GLEW,
    // OpenGL 2.0 (which the renderer needs), framebuffer objects. The window asks for the
    // stencil bits of setStencilBits (8 unless set) and no depth buffer; what it got is
    // recorded in the GL state cache, with a log line when it is less. True at once if the
    // window exists. On failure the reason goes to stderr and the log (as the desktop's
    // message box would show it), no window is left open and the answer is false.
    [[nodiscard]] bool createWindow(const std::string& title, float width, float height,
                                    float zoomFactor = 1.0f);

    // The stencil bits the window asks for, before createWindow: clipping layouts take one per
    // nesting level. A program that clips nothing may ask for 0 and get a framebuffer with
    // neither stencil nor depth (the window asks for no depth, as nothing is drawn with the
    // depth test, but Mesa pairs a stencil buffer with one), which Mesa's software renderer
    // fills faster for some primitives. Negative counts as 0.
    //     view.setStencilBits(0);
    //     view.createWindow("Pixels", 900, 640);
    void setStencilBits(int bits) { stencilBits_ = bits > 0 ? bits : 0; }
    int stencilBits() const { return stencilBits_; }

    // The depth bits the window asks for, before createWindow: none unless set, since the
    // engine draws nothing with the depth test. Frames clear the depth buffer only when one
    // was asked for: Mesa pairs a stencil buffer with depth all the same, and clearing that
    // depth alone, keeping the stencil, costs its software renderer a pass over the frame.
    // A program that turns the depth test on asks for the bits it needs. Negative counts as 0.
    void setDepthBits(int bits) { depthBits_ = bits > 0 ? bits : 0; }
    int depthBits() const { return depthBits_; }

    // Buffer swaps to wait for: 1 waits for the display's vertical refresh, 0 swaps at once
    // (frames as fast as they are drawn, for benchmarks and tools); the driver's own choice
    // until set. Taken at once while the window exists, otherwise when it is created.
    void setSwapInterval(int interval);

    // GLFW's close flag; true while there is no window.
    bool windowShouldClose() const;
    // Runs the window system's pending events; the input callbacks run inside. A window
    // that another client destroyed is closed here, as by its close box.
    void pollEvents();

    void end() override;
    bool isOpenGLReady() override { return window_ != nullptr; }
    void swapBuffers() override;
    void setIMEKeyboardState(bool) override {} // no on-screen keyboard on the desktop

    void setFrameSize(float width, float height) override;
    // As the base, then from frame points to framebuffer pixels (frameFit()).
    void setViewPortInPoints(float x, float y, float width, float height) override;
    void setScissorInPoints(float x, float y, float width, float height) override;
    // The scissor box back in design units, through frameFit() and then as the base.
    Rect scissorRect() const override;

    // Where the frame lies in the drawable: pixels per frame point, the same on both axes,
    // and the offset of its lower left corner in pixels. A window resized from outside to
    // another shape (no window manager need honour "not resizable") shows the whole frame
    // at its own proportions, centred, with the cleared colour in the bars beside it.
    struct FrameFit {
        float scale = 1.0f;
        float offsetX = 0.0f;
        float offsetY = 0.0f;
    };
    // The largest fit of frame into a drawable of that many pixels; scale 1 and no offset
    // while either is still empty.
    static FrameFit fitFrame(const Size& frame, int drawableWidth, int drawableHeight);
    FrameFit frameFit() const { return fitFrame(frameSize_, framebufferWidth_, framebufferHeight_); }

    GLFWwindow* window() const { return window_; }
    float frameZoomFactor() const { return frameZoomFactor_; }
    // The drawable's size in pixels as GLFW reports it; the viewport follows it, and cursor
    // positions are taken back through the window's size and frameFit().
    int framebufferWidth() const { return framebufferWidth_; }
    int framebufferHeight() const { return framebufferHeight_; }
    // The window's size in screen coordinates, in which the cursor is reported.
    int windowWidth() const { return windowWidth_; }
    int windowHeight() const { return windowHeight_; }
    const KeyTable& keyTable() const { return keyTable_; }

    // Last cursor position in frame units (y down), and whether the left button is held.
    float mouseX() const { return mouseX_; }
    float mouseY() const { return mouseY_; }
    bool isCaptured() const { return captured_; }

    // The one place typed characters go (the text-input dispatcher installs itself here).
    // Without a handler characters are dropped. Enter and keypad Enter give it a newline.
    void setCharacterHandler(CharacterHandler handler) { characterHandler_ = std::move(handler); }
    // For tools and tests: before runs just ahead of the swap (the back buffer holds the
    // finished frame), after once the frame is presented. Either may be empty.
    void setSwapHooks(SwapHook before, SwapHook after);

    // The window callbacks, public so that input can be replayed without a window system.
    // Button and action numbers are GLFW's; positions are window pixels (y down).
    void onMouseButton(int button, int action);
    void onCursorPosition(double x, double y);
    void onScroll(double xOffset, double yOffset);
    void onKey(int key, int scancode, int action, int mods);
    void onCharacter(unsigned int codePoint);
    void onWindowPosition(int x, int y);
    void onWindowSize(int width, int height);
    void onFramebufferSize(int width, int height);

private:
    void installCallbacks();

    int stencilBits_ = requestedStencilBits;
    int depthBits_ = 0;
    int swapInterval_ = -1; // -1: as the driver sets it
    // The GL checks after the context is current; false after reporting the failure.
    bool checkOpenGL();
    // mouseX_, mouseY_ from the last cursor position in the window.
    void convertCursor();
    void dispatchMouse(EventMouse::MouseEventType type, int button, float scrollX, float scrollY);
    void destroyWindow();

    bool glfwReady_ = false;
    int framebufferWidth_ = 0;
    int framebufferHeight_ = 0;
    int windowWidth_ = 0;
    int windowHeight_ = 0;
    float frameZoomFactor_ = 1.0f;
    GLFWwindow* window_ = nullptr;
    KeyTable keyTable_;
    double cursorX_ = 0.0; // window coordinates, as GLFW reported them
    double cursorY_ = 0.0;
    float mouseX_ = 0.0f;
    float mouseY_ = 0.0f;
    bool captured_ = false;
    CharacterHandler characterHandler_;
    SwapHook beforeSwap_;
    SwapHook afterSwap_;
    // From window creation until GLFW is terminated: Xlib reports the destroyed window's
    // errors late, up to the display's closing.
    std::unique_ptr<X11ErrorTrap> errorTrap_;
};

// The desktop's stand-in for a message box: one line "caption: text" on stderr and the
// same line in the engine log.
void showMessageBox(const std::string& text, const std::string& caption);

} // namespace vn
