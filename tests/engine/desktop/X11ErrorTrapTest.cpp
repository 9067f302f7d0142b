// Which X errors mean that the view's window is gone: only those that name the window or
// its GLX drawable as a window or drawable that does not exist; others are logged and let
// pass.
#include "engine/desktop/X11ErrorTrap.h"

#include <gtest/gtest.h>
// After gtest: X's headers define names such as None as macros.
#include <X11/X.h>

#include "engine/runtime/Log.h"

namespace {

constexpr unsigned long window = 0x200007;
constexpr unsigned long glxWindow = 0x200009;

TEST(X11ErrorTrap, OnlyAMissingWindowOrDrawableOfTheViewMeansTheWindowIsGone)
{
    struct Case {
        const char* name;
        unsigned long resource;
        int code;
        bool gone;
    };
    const Case cases[] = {
        {"the window is no window any more", window, BadWindow, true},
        {"the GLX drawable is no drawable any more", glxWindow, BadDrawable, true},
        {"another client's window", 0x400001, BadWindow, false},
        {"the window, but another error", window, BadMatch, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vn::ScopedLogCapture log;
        vn::X11ErrorTrap trap(nullptr, window, glxWindow);
        trap.noteError(nullptr, c.resource, c.code, 14, 0);
        EXPECT_EQ(trap.windowGone(), c.gone);
        EXPECT_EQ(trap.errorCount(), 1u);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].find(c.gone ? "X11ErrorTrap: the window was destroyed from outside"
                                             : "X11ErrorTrap: X error ignored"),
                  0u)
            << log.lines()[0];
    }
}

} // namespace
