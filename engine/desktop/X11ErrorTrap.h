// vn::X11ErrorTrap: the process's Xlib error handler while the GL view has a window. Xlib's
// own handler ends the program on the first error; a window destroyed by another client
// (xdotool windowclose, a crashed window manager) makes every later draw fail with one.
// This handler notes errors that name the view's window instead, so the view can close as
// after the close box, and logs any other error and carries on. Owned by the EGLView from
// window creation until GLFW is terminated (errors of the window's destruction arrive
// late); at most one exists. Main thread only: Xlib calls the handler on the thread that
// made the failing request.
#pragma once

#include <cstdint>

typedef struct _XDisplay Display;

namespace vn {

class X11ErrorTrap {
public:
    // window and glxWindow are the X and GLX ids of the view's window (0: none).
    X11ErrorTrap(Display* display, unsigned long window, unsigned long glxWindow);
    // Puts back the handler that was installed before.
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // True once an error said that the window or its drawable no longer exists.
    bool windowGone() const { return windowGone_; }
    // Errors seen so far, the window's included.
    uint32_t errorCount() const { return errorCount_; }

    // What the handler does with one error; tests replay errors through it.
    void noteError(Display* display, unsigned long resourceId, int errorCode, int requestCode, int minorCode);

private:
    unsigned long window_;
    unsigned long glxWindow_;
    int glxErrorBase_ = -1; // -1: no GLX extension
    bool windowGone_ = false;
    uint32_t errorCount_ = 0;
};

} // namespace vn
