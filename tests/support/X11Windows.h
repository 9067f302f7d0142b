// X11Windows: what a test needs of the X server to treat a program's window as a user
// would: find the top-level window of a process by title, read its size and protocols, and
// ask it to close with a WM_DELETE_WINDOW client message, which a window manager would
// send for the close box (no window manager runs under Xvfb). One connection per object.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

class X11Windows {
public:
    struct Window {
        unsigned long id = 0;
        int width = 0;
        int height = 0;
        bool viewable = false;
        bool acceptsDeleteWindow = false; // WM_DELETE_WINDOW is among its WM_PROTOCOLS
    };

    // A window's pixels as the X server holds them, as a user sees them: rows from the top, RGB.
    struct Picture {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> rgb;

        // Brightness at (x, y) counted from the bottom-left corner, like the scene.
        int brightnessFromBottom(int x, int y) const;
        // The pixel at (x, y) counted from the top-left corner, like the cursor.
        const uint8_t* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
    };

    X11Windows(); // connects to $DISPLAY
    ~X11Windows();
    X11Windows(const X11Windows&) = delete;
    X11Windows& operator=(const X11Windows&) = delete;

    bool connected() const { return display_ != nullptr; }

    // The window titled exactly title whose _NET_WM_PID is pid, polled until it is
    // viewable or the time is up.
    std::optional<Window> waitForWindow(const std::string& title, pid_t pid, double seconds);
    // Whether the window still exists.
    bool exists(unsigned long id);
    // The close box's message: WM_PROTOCOLS / WM_DELETE_WINDOW.
    bool sendDeleteWindow(unsigned long id);
    // The window's whole picture at its current size; nullopt when it cannot be read.
    std::optional<Picture> picture(unsigned long id);
    // A left click at (x, y) from the window's top-left corner: the pointer moves there, the
    // button goes down and up. Sent to the window itself, so no other window that the
    // server stacks above it (another test's) can take it.
    bool click(unsigned long id, int x, int y);

private:
    std::optional<Window> find(unsigned long parent, const std::string& title, pid_t pid);

    Display* display_ = nullptr;
};
