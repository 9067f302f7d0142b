// The real vennora executable under the X display, run from the resource folder as a user
// runs it: its window, closing it, the director's end, and start-up failures.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/ChildProcess.h"
#include "tests/support/X11Windows.h"

namespace {

constexpr double startSeconds = 30.0; // generous: the sanitizer build starts slowly
constexpr double exitSeconds = 30.0;

std::string vennoraPath()
{
    return VN_BINARY_DIR "/app/vennora";
}

// The program runs from resources/; the tree may not have one yet.
std::string workingDirectory()
{
    const std::string resources = VN_SOURCE_DIR "/resources";
    struct stat info {};
    if (stat(resources.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return resources;
    return VN_SOURCE_DIR;
}

ChildProcess::EnvChanges softwareGL(ChildProcess::EnvChanges more = {})
{
    more["LIBGL_ALWAYS_SOFTWARE"] = "1";
    // Under the sanitizers the whole program's leak check is off: Mesa keeps a one-time
    // allocation in a driver it unloads at exit, and the full unwinder that would attribute
    // it deadlocks inside the software renderer's code generator. The engine's own leaks are
    // checked by the unit suites. Harmless in a build without sanitizers.
    const char* asan = std::getenv("ASAN_OPTIONS");
    more["ASAN_OPTIONS"] = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
    return more;
}

// xdotool with the arguments, on the test's display; its exit status.
int xdotool(const std::string& arguments)
{
    const int status = std::system(("xdotool " + arguments).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether the program's standard output holds text by the deadline; false at once when the
// program has ended without it.
bool waitForOutput(ChildProcess& program, const std::string& text, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (program.standardOutput().find(text) == std::string::npos) {
        if (!program.running() || std::chrono::steady_clock::now() >= deadline)
            return program.standardOutput().find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class VennoraProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!x11_.connected())
            GTEST_FAIL() << "no X display: these tests run under Xvfb (DISPLAY)";
    }
    X11Windows x11_;
};

TEST_F(VennoraProgram, ClosingItsWindowEndsTheProgramWithStatusOne)
{
    ChildProcess vennora(vennoraPath(), workingDirectory(), softwareGL());
    ASSERT_TRUE(vennora.started());
    const auto window = x11_.waitForWindow("Vennora", vennora.pid(), startSeconds);
    ASSERT_TRUE(window) << "no window titled Vennora; stderr: " << vennora.standardError();
    EXPECT_EQ(window->width, 900);
    EXPECT_EQ(window->height, 640);
    EXPECT_TRUE(window->acceptsDeleteWindow);
    EXPECT_TRUE(vennora.running()) << "the program waits for the user";

    ASSERT_TRUE(x11_.sendDeleteWindow(window->id));
    EXPECT_EQ(vennora.waitForExit(exitSeconds), 1) << vennora.standardError();
    EXPECT_FALSE(x11_.exists(window->id));
    EXPECT_NE(vennora.standardOutput().find("Ready for OpenGL 2.0"), std::string::npos);
}

TEST_F(VennoraProgram, TheDirectorsEndClosesTheWindowTheSameWay)
{
    // After 120 frames (2 s at 60 per second) the program ends through the director.
    ChildProcess vennora(vennoraPath(), workingDirectory(),
                         softwareGL({{"VENNORA_END_AFTER_FRAMES", "120"}}));
    ASSERT_TRUE(vennora.started());
    const auto window = x11_.waitForWindow("Vennora", vennora.pid(), startSeconds);
    ASSERT_TRUE(window) << vennora.standardError();

    EXPECT_EQ(vennora.waitForExit(exitSeconds), 1) << vennora.standardError();
    EXPECT_FALSE(x11_.exists(window->id));
    EXPECT_NE(vennora.standardOutput().find("vennora: frame 120 presented at "), std::string::npos);
}

TEST_F(VennoraProgram, WithoutUsableOpenGLItSaysWhyAndStopsBeforeTheLoop)
{
    struct Case {
        const char* name;
        ChildProcess::EnvChanges env;
        const char* message;
    };
    const Case cases[] = {
        {"no display", softwareGL({{"DISPLAY", std::nullopt}}),
         "Window error: Cannot open the window system (X11: The DISPLAY environment variable is missing). "
         "Is an X display available (DISPLAY)?\n"},
        {"OpenGL 1.4", softwareGL({{"MESA_GL_VERSION_OVERRIDE", "1.4"}}),
         "OpenGL version too old: OpenGL 1.5 or higher is required (your version is 1.4 Mesa "},
        // Past the 1.5 check, but the renderer's shaders need 2.0.
        {"OpenGL 1.5", softwareGL({{"MESA_GL_VERSION_OVERRIDE", "1.5"}}),
         "OpenGL version too old: OpenGL 2.0 or higher is required (your version is 1.5 Mesa "},
        {"no framebuffer objects",
         softwareGL({{"MESA_GL_VERSION_OVERRIDE", "2.1"},
                     {"MESA_EXTENSION_OVERRIDE", "-GL_ARB_framebuffer_object -GL_EXT_framebuffer_object"}}),
         "OpenGL error: No OpenGL framebuffer support. Please upgrade the driver of your video card.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess vennora(vennoraPath(), workingDirectory(), c.env);
        ASSERT_TRUE(vennora.started());
        EXPECT_EQ(vennora.waitForExit(exitSeconds), 2);
        const std::string err = vennora.standardError();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

TEST_F(VennoraProgram, OnlyTheExtFramebufferExtensionIsEnoughToRun)
{
    ChildProcess vennora(vennoraPath(), workingDirectory(),
                         softwareGL({{"MESA_GL_VERSION_OVERRIDE", "2.1"},
                                     {"MESA_EXTENSION_OVERRIDE", "-GL_ARB_framebuffer_object"},
                                     {"VENNORA_END_AFTER_FRAMES", "2"}}));
    ASSERT_TRUE(vennora.started());
    EXPECT_EQ(vennora.waitForExit(exitSeconds), 1) << vennora.standardError();
    const std::string out = vennora.standardOutput();
    EXPECT_NE(out.find("OpenGL: glGenFramebuffers is NULL, try to detect an extension\n"
                       "OpenGL: EXT_framebuffer_object is supported\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("vennora: frame 2 presented at "), std::string::npos) << out;
}

TEST_F(VennoraProgram, AWindowDestroyedFromOutsideEndsItAsAClose)
{
    ChildProcess vennora(vennoraPath(), workingDirectory(), softwareGL());
    ASSERT_TRUE(vennora.started());
    const auto window = x11_.waitForWindow("Vennora", vennora.pid(), startSeconds);
    ASSERT_TRUE(window) << vennora.standardError();
    // The window shows while GLFW still sets it up with Xlib's own error handler, which ends
    // any program whose window goes then; the view's trap takes over before the OpenGL
    // checks write this line.
    ASSERT_TRUE(waitForOutput(vennora, "Ready for OpenGL 2.0", startSeconds)) << vennora.standardOutput();

    ASSERT_EQ(xdotool("windowclose " + std::to_string(window->id)), 0);
    EXPECT_EQ(vennora.waitForExit(exitSeconds), 1) << vennora.standardError();
    // Not Xlib's default handler, which also exits with 1 but says why on stderr.
    EXPECT_EQ(vennora.standardError().find("X Error"), std::string::npos) << vennora.standardError();
    EXPECT_NE(vennora.standardOutput().find("X11ErrorTrap: the window was destroyed from outside; closing"),
              std::string::npos)
        << vennora.standardOutput();
}

TEST_F(VennoraProgram, AWindowResizedFromOutsideShowsTheWholeFrameAndTakesClicksWhereItDraws)
{
    struct Case {
        const char* name;
        int width, height;
        int frameX, frameY, frameWidth, frameHeight; // where the frame is drawn, from the top left
        int screenX, screenY;                        // where the window is moved to
    };
    // The frame keeps its proportions: half its size in each, with black bars beside or
    // above and below it when the window has another shape. Each window lies wholly on the
    // 1280 x 1024 screen, below or right of the other tests' windows at the top left (the
    // picture of a window that another one covers shows the other one).
    const Case cases[] = {
        {"half the size", 450, 320, 0, 0, 450, 320, 830, 704},
        {"wider", 900, 320, 225, 0, 450, 320, 380, 704},
        {"taller", 450, 380, 0, 30, 450, 320, 830, 644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess vennora(vennoraPath(), workingDirectory(), softwareGL());
        ASSERT_TRUE(vennora.started());
        const auto window = x11_.waitForWindow("Vennora", vennora.pid(), startSeconds);
        ASSERT_TRUE(window) << vennora.standardError();
        const std::string id = std::to_string(window->id);
        ASSERT_EQ(xdotool("windowsize --sync " + id + " " + std::to_string(c.width) + " " +
                          std::to_string(c.height)),
                  0);
        ASSERT_EQ(xdotool("windowmove --sync " + id + " " + std::to_string(c.screenX) + " " +
                          std::to_string(c.screenY)),
                  0);

        // The close button (red, 40 points wide, in the frame's lower right corner) is drawn
        // half as large in the lower right corner of the frame's new place, once a frame after
        // the resize is shown; outside that place there is nothing but black.
        const int buttonX = c.frameX + c.frameWidth - 10, buttonY = c.frameY + c.frameHeight - 10;
        auto redAroundButton = [&](const X11Windows::Picture& p) {
            int red = 0;
            for (int y = buttonY - 8; y <= buttonY + 8; ++y)
                for (int x = buttonX - 8; x <= buttonX + 8; ++x) {
                    const uint8_t* rgb = p.at(x, y);
                    red += rgb[0] > 150 && rgb[1] < 110 && rgb[2] < 110;
                }
            return red;
        };
        auto litOutsideTheFrame = [&](const X11Windows::Picture& p) {
            int lit = 0;
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x) {
                    const bool inFrame = x >= c.frameX && x < c.frameX + c.frameWidth && y >= c.frameY &&
                                         y < c.frameY + c.frameHeight;
                    const uint8_t* rgb = p.at(x, y);
                    lit += !inFrame && rgb[0] + rgb[1] + rgb[2] > 0;
                }
            return lit;
        };
        int red = 0, lit = -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(startSeconds);
        while ((red < 60 || lit != 0) && std::chrono::steady_clock::now() < deadline && vennora.running()) {
            const std::optional<X11Windows::Picture> picture = x11_.picture(window->id);
            ASSERT_TRUE(picture);
            ASSERT_EQ(picture->width, c.width);
            ASSERT_EQ(picture->height, c.height);
            red = redAroundButton(*picture);
            lit = litOutsideTheFrame(*picture);
            if (red < 60 || lit != 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_GE(red, 60) << "the close button in the lower right corner of the frame";
        EXPECT_EQ(lit, 0) << "pixels drawn outside the frame's place";

        // A click there is a click on the button: the program ends as after the close box.
        ASSERT_TRUE(x11_.click(window->id, buttonX, buttonY));
        EXPECT_EQ(vennora.waitForExit(exitSeconds), 1) << vennora.standardError();
    }
}

} // namespace
