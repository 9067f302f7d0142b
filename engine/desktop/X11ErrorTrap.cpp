/*
 * Installs a process-wide Xlib error handler and passes what it receives to the one active trap
 * object. Xlib gives its handler no user pointer, so handleError finds the object through
 * activeTrap, which the constructor sets and the destructor clears. noteError then sorts the
 * error: the loss of the view's window raises a flag that windowGone() reports, and anything else
 * is logged.
 */
#include "engine/desktop/X11ErrorTrap.h"

#include <X11/Xlib.h>

#include "engine/runtime/Log.h"

namespace vn {

namespace {
X11ErrorTrap* activeTrap = nullptr;
XErrorHandler previousHandler = nullptr; // the active trap's predecessor

// GLX's own codes for a drawable or window that is gone (offsets from its first error).
constexpr int glxBadDrawable = 2;
constexpr int glxBadCurrentWindow = 11;
constexpr int glxBadWindow = 12;

int handleError(Display* display, XErrorEvent* error)
{
    // Xlib forbids requests in here: the trap only notes and logs.
    if (activeTrap && error)
        activeTrap->noteError(display, error->resourceid, error->error_code, error->request_code,
                              error->minor_code);
    return 0;
}
} // namespace

X11ErrorTrap::X11ErrorTrap(Display* display, unsigned long window, unsigned long glxWindow)
    : window_(window), glxWindow_(glxWindow)
{
    int opcode = 0, firstEvent = 0, firstError = 0;
    if (display && XQueryExtension(display, "GLX", &opcode, &firstEvent, &firstError))
        glxErrorBase_ = firstError;
    // While a trap is active, handleError is already installed. Installing it again would return
    // handleError itself as the predecessor and lose the handler that has to be put back.
    if (activeTrap)
        engineLog("X11ErrorTrap: a second trap replaces the active one");
    else
        previousHandler = XSetErrorHandler(handleError);
    activeTrap = this;
}

X11ErrorTrap::~X11ErrorTrap()
{
    // A trap that a later one replaced leaves the handler alone, since the later one still needs
    // it.
    if (activeTrap == this) {
        XSetErrorHandler(previousHandler);
        previousHandler = nullptr;
        activeTrap = nullptr;
    }
}

void X11ErrorTrap::noteError(Display* display, unsigned long resourceId, int errorCode, int requestCode,
                             int minorCode)
{
    ++errorCount_;
    const bool ours = resourceId != 0 && (resourceId == window_ || resourceId == glxWindow_);
    // With a first GLX error of 150, code 162 gives 12, glxBadWindow. Without GLX the -1 matches
    // none of the constants.
    const int glxCode = glxErrorBase_ >= 0 ? errorCode - glxErrorBase_ : -1;
    const bool gone = errorCode == BadWindow || errorCode == BadDrawable || glxCode == glxBadDrawable ||
                      glxCode == glxBadCurrentWindow || glxCode == glxBadWindow;
    if (ours && gone) {
        if (!windowGone_)
            engineLog("X11ErrorTrap: the window was destroyed from outside; closing");
        windowGone_ = true;
        return;
    }
    char text[256] = "";
    if (display)
        XGetErrorText(display, errorCode, text, sizeof text);
    engineLog("X11ErrorTrap: X error ignored: %s (code %d, request %d.%d, resource 0x%lx)", text, errorCode,
              requestCode, minorCode, resourceId);
}

} // namespace vn
