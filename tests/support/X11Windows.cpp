/*
 * Looks at and drives another process's windows through one Xlib connection. waitForWindow polls
 * find, which walks the window tree from the root, and the id it yields is what the other calls
 * take. Windows can vanish between two requests, so the constructor installs an error handler that
 * swallows X errors, and the calls report failure through their return values. Without a
 * connection the public calls return false or nullopt.
 */
#include "tests/support/X11Windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {
// A window's _NET_WM_PID, or 0.
pid_t windowPid(Display* display, ::Window window)
{
    // With True the atom is looked up but not created: None means that no client has ever named
    // this property, so no window can carry it.
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom == None)
        return 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    // Asks for one 32-bit item. Xlib hands format 32 data over as an array of longs, even where a
    // long has 64 bits, hence the cast to unsigned long.
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && count == 1 && format == 32)
        pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

// Errors for windows that vanish while we look at them are expected, not fatal.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

X11Windows::X11Windows()
{
    display_ = XOpenDisplay(nullptr);
    // The handler belongs to the whole process, not to this connection. Xlib's default one prints
    // the error and exits, which would end the test as soon as a window disappeared during a
    // query.
    if (display_)
        XSetErrorHandler(ignoreErrors);
}

X11Windows::~X11Windows()
{
    if (display_)
        XCloseDisplay(display_);
}

// Depth-first search below parent that stops at the first match. Going below the top level also
// finds a window that has been placed inside another one. The callers check display_ first.
std::optional<X11Windows::Window> X11Windows::find(unsigned long parent, const std::string& title, pid_t pid)
{
    ::Window root = 0, parentOut = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, parent, &root, &parentOut, &children, &count))
        return std::nullopt;
    std::optional<Window> found;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        const bool named = XFetchName(display_, children[i], &name) && name;
        // The title is compared first, so the property request for the pid goes out only for
        // windows that already bear the right name.
        const bool match = named && title == name && windowPid(display_, children[i]) == pid;
        if (name)
            XFree(name);
        if (match) {
            XWindowAttributes attributes;
            // The window went away after its name was read; the search goes on with its siblings.
            if (!XGetWindowAttributes(display_, children[i], &attributes))
                continue;
            Window w;
            w.id = children[i];
            w.width = attributes.width;
            w.height = attributes.height;
            w.viewable = attributes.map_state == IsViewable;
            Atom* protocols = nullptr;
            int protocolCount = 0;
            const Atom deleteWindow = XInternAtom(display_, "WM_DELETE_WINDOW", False);
            // Fails for a window without WM_PROTOCOLS, and acceptsDeleteWindow then stays false.
            if (XGetWMProtocols(display_, children[i], &protocols, &protocolCount)) {
                for (int p = 0; p < protocolCount; ++p)
                    w.acceptsDeleteWindow = w.acceptsDeleteWindow || protocols[p] == deleteWindow;
                XFree(protocols);
            }
            found = w;
        } else {
            found = find(children[i], title, pid);
        }
    }
    if (children)
        XFree(children);
    return found;
}

std::optional<X11Windows::Window> X11Windows::waitForWindow(const std::string& title, pid_t pid,
                                                            double seconds)
{
    if (!display_)
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        XSync(display_, False);
        std::optional<Window> w = find(DefaultRootWindow(display_), title, pid);
        // A window that exists but is not mapped yet counts as not found, so the polling goes on;
        // if it never becomes viewable, the result is nullopt.
        if (w && w->viewable)
            return w;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

bool X11Windows::exists(unsigned long id)
{
    if (!display_)
        return false;
    XSync(display_, False);
    XWindowAttributes attributes;
    // For a destroyed window the server answers with an error, which the installed handler
    // ignores, and the call returns 0.
    return XGetWindowAttributes(display_, id, &attributes) != 0;
}

bool X11Windows::sendDeleteWindow(unsigned long id)
{
    if (!display_)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events it selected. A true result means the message was sent, not that the
    // window has closed; exists can tell that later.
    const Status sent = XSendEvent(display_, id, False, NoEventMask, &event);
    XFlush(display_);
    return sent != 0;
}

int X11Windows::Picture::brightnessFromBottom(int x, int y) const
{
    // Rows are stored from the top, so y is flipped: with a height of 640, y = 0 reads row 639.
    const uint8_t* p = at(x, height - 1 - y);
    return std::max({p[0], p[1], p[2]});
}

std::optional<X11Windows::Picture> X11Windows::picture(unsigned long id)
{
    if (!display_)
        return std::nullopt;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, id, &attributes))
        return std::nullopt;
    // Yields null when the server refuses, for example because the window is not viewable or has
    // shrunk since its size was read.
    XImage* image = XGetImage(display_, id, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image)
        return std::nullopt;
    // Shifts the mask down to bit 0 and scales the channel to 0..255. With mask 0xf800 the shift
    // is 11 and the mask becomes 31, so a value of 31 gives 255 and 16 gives 131. A zero mask
    // gives 0, and the divisor 1 avoids dividing by zero.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return static_cast<uint8_t>(((pixel >> shift) & mask) * 255 / (mask ? mask : 1));
    };
    Picture picture;
    picture.width = attributes.width;
    picture.height = attributes.height;
    picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            uint8_t* out = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
            out[0] = channel(pixel, image->red_mask);
            out[1] = channel(pixel, image->green_mask);
            out[2] = channel(pixel, image->blue_mask);
        }
    }
    XDestroyImage(image);
    return picture;
}

bool X11Windows::click(unsigned long id, int x, int y)
{
    if (!display_)
        return false;
    XEvent motion{};
    motion.xmotion.type = MotionNotify;
    motion.xmotion.window = id;
    motion.xmotion.root = DefaultRootWindow(display_);
    motion.xmotion.x = x;
    motion.xmotion.y = y;
    motion.xmotion.same_screen = True;
    bool sent = XSendEvent(display_, id, False, PointerMotionMask, &motion) != 0;
    for (const int type : {ButtonPress, ButtonRelease}) {
        XEvent button{};
        button.xbutton.type = type;
        button.xbutton.window = id;
        button.xbutton.root = DefaultRootWindow(display_);
        button.xbutton.x = x;
        button.xbutton.y = y;
        button.xbutton.button = Button1;
        // The state field holds the buttons down just before the event: none for the press, the
        // left one for the release.
        button.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        button.xbutton.same_screen = True;
        // XSendEvent stands left of && so that the release still goes out when an earlier event
        // failed; the result is true only if all three were sent.
        sent = XSendEvent(display_, id, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
                          &button) &&
               sent;
    }
    XFlush(display_);
    return sent;
}
