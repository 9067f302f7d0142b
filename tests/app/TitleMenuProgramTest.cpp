// The whole road through the real vennora under an X server of the test's own, as a user
// takes it: the window opens into the title menu, the count is typed and edited with
// Backspace through the X server (xdotool: XTEST input, GLFW's callbacks, the GL view, the
// text field), the start button does nothing for 0, -3 or abc and opens the simulation
// with 12 agents for 12, and the close button ends the program with status 1. The window's
// pictures, read back from the X server, show the form, the title and the statistics.
// Every step waits for the state it checks: a line of the program's log or a picture.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/X11Windows.h"

extern char** environ;

namespace {

constexpr double startSeconds = 30.0; // generous: the sanitizer build starts slowly
constexpr double stateSeconds = 30.0; // for each awaited state
constexpr double exitSeconds = 30.0;

// Where the form puts things, in window pixels from the top-left corner: the form is
// 380 x 248 points scaled 1.5 and centred in the 900 x 640 window.
struct ScreenRect {
    int left, top, right, bottom;
};
constexpr ScreenRect card{165, 134, 735, 506};
constexpr int fieldX = 450, fieldY = 332; // the count's text field
constexpr int startX = 450, startY = 437; // the start button
constexpr ScreenRect startButton{345, 420, 555, 455};
constexpr int closeX = 880, closeY = 620; // the close button in the lower right corner
constexpr ScreenRect title{380, 8, 520, 52};
constexpr ScreenRect statistics{0, 540, 120, 640};

std::string vennoraPath()
{
    return VN_BINARY_DIR "/app/vennora";
}

ChildProcess::EnvChanges softwareGL()
{
    ChildProcess::EnvChanges env;
    env["LIBGL_ALWAYS_SOFTWARE"] = "1";
    // As for the other program tests: the leak check's unwinder deadlocks in Mesa's code
    // generator; the engine's own leaks are checked by the unit suites.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
    return env;
}

// Runs xdotool with these arguments (no shell); its exit status, -1 when it did not run.
int xdotool(const std::vector<std::string>& args)
{
    std::vector<std::string> words = {"xdotool"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

using Picture = X11Windows::Picture;

// Share of the rectangle's pixels for which the test holds.
double share(const Picture& picture, const ScreenRect& r, const std::function<bool(const uint8_t*)>& test)
{
    int n = 0, hits = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x, ++n)
            hits += test(picture.at(x, y));
    return n ? double(hits) / n : 0.0;
}
bool navy(const uint8_t* p)
{
    return p[2] >= 50 && p[2] > p[0] + 20;
}
bool bright(const uint8_t* p)
{
    return std::max({p[0], p[1], p[2]}) >= 200;
}
bool grey(const uint8_t* p)
{
    return p[0] >= 90 && std::abs(int(p[2]) - int(p[0])) < 50 && p[0] < 200;
}
bool orange(const uint8_t* p)
{
    return p[0] >= 200 && p[1] >= 110 && p[2] < 120;
}

// The menu with its form: the card, the title, the start button in the look asked for.
bool showsMenu(const Picture& p, bool (*buttonLook)(const uint8_t*))
{
    const ScreenRect inner{card.left + 20, card.top + 20, card.right - 20, card.top + 110};
    return share(p, inner, navy) > 0.9 && share(p, title, bright) > 0.05 &&
           share(p, startButton, buttonLook) > 0.6;
}

// The simulation: no card, the white mood image in the middle, the statistics.
bool showsSimulation(const Picture& p)
{
    const ScreenRect middle{400, 270, 500, 370};
    const ScreenRect cardCorner{card.left, card.top, card.left + 60, card.top + 40};
    return share(p, cardCorner, navy) < 0.05 && share(p, middle, bright) > 0.5 &&
           share(p, statistics, bright) > 0.02;
}

class TitleMenuProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.started()) << server.failureReason();
        ASSERT_TRUE(x11.connected()) << "cannot connect to the private X server " << server.display();
    }

    // Starts vennora in the folder (resources/ unless given) and waits for its window.
    void start(const std::string& folder = VN_SOURCE_DIR "/resources")
    {
        program.emplace(vennoraPath(), folder, softwareGL());
        ASSERT_TRUE(program->started());
        const auto found = x11.waitForWindow("Vennora", program->pid(), startSeconds);
        ASSERT_TRUE(found) << "no window titled Vennora; stderr: " << program->standardError();
        window = found->id;
    }
    // The first picture for which done holds, or the last one read when the time is up.
    Picture awaitPicture(const std::function<bool(const Picture&)>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(stateSeconds);
        Picture last;
        while (std::chrono::steady_clock::now() < deadline && program->running()) {
            if (auto p = x11.picture(window)) {
                last = *p;
                if (done(last))
                    return last;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return last;
    }
    // Waits for a log line holding fragment that the program writes after the last one awaited.
    bool awaitLog(const std::string& fragment)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(stateSeconds);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string out = program->standardOutput();
            const std::size_t at = out.find(fragment, logSeen);
            if (at != std::string::npos) {
                logSeen = at + fragment.size();
                return true;
            }
            if (!program->running())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "no log line with \"" << fragment << "\"; log since the last step:\n"
                      << program->standardOutput().substr(logSeen)
                      << "\nstderr: " << program->standardError();
        return false;
    }
    void clickAt(int x, int y)
    {
        const std::string id = std::to_string(window);
        ASSERT_EQ(xdotool({"mousemove", "--window", id, std::to_string(x), std::to_string(y)}), 0);
        ASSERT_EQ(xdotool({"click", "1"}), 0);
    }
    // Types the text into the field and waits for the menu to count it.
    void typeCount(const std::string& text, const std::string& counted)
    {
        ASSERT_EQ(xdotool({"type", "--delay", "30", "--", text}), 0); // "--": "-3" is no option
        ASSERT_TRUE(awaitLog(counted));
    }
    void backspace(int times)
    {
        for (int i = 0; i < times; ++i)
            ASSERT_EQ(xdotool({"key", "BackSpace"}), 0);
    }

    vntest::PrivateXServer server; // first: DISPLAY points at it for all that follows
    X11Windows x11;
    std::optional<ChildProcess> program;
    unsigned long window = 0;
    std::size_t logSeen = 0;
};

TEST_F(TitleMenuProgram, TypingTwelveAndStartingOpensTheSimulationWithTwelveAgents)
{
    start();
    ASSERT_FALSE(HasFatalFailure());
    Picture menu = awaitPicture([](const Picture& p) { return showsMenu(p, grey); });
    ASSERT_TRUE(showsMenu(menu, grey)) << "the menu with its form and a grey (inert) start button";

    // The pointer comes from outside the window, so the view sees it arrive (as in the
    // typing test); the click on the field attaches it.
    const std::string id = std::to_string(window);
    ASSERT_EQ(xdotool({"mousemove", "1270", "1010"}), 0);
    ASSERT_EQ(xdotool({"mousemove", "--window", id, std::to_string(fieldX), std::to_string(fieldY)}), 0);
    ASSERT_EQ(xdotool({"windowfocus", "--sync", id}), 0);
    ASSERT_EQ(xdotool({"click", "1"}), 0);

    // 0, -3 and abc: the count is not above 0 and the start button does nothing.
    struct Inert {
        const char* typed;
        const char* counted;
    };
    for (const Inert& c : {Inert{"0", "\"0\" gives the count 0 (start does nothing)"},
                           Inert{"-3", "\"-3\" gives the count -3 (start does nothing)"},
                           Inert{"abc", "\"abc\" gives the count 0 (start does nothing)"}}) {
        SCOPED_TRACE(c.typed);
        typeCount(c.typed, c.counted);
        clickAt(startX, startY);
        ASSERT_TRUE(awaitLog("start released without a number of agents above 0; nothing happens"));
        backspace(static_cast<int>(std::string(c.typed).size()));
        ASSERT_TRUE(awaitLog("\"\" gives the count 0 (start does nothing)"));
    }
    EXPECT_TRUE(program->running());

    // 125, then Backspace: 12.
    typeCount("125", "\"125\" gives the count 125 (start can be pressed)");
    backspace(1);
    ASSERT_TRUE(awaitLog("\"12\" gives the count 12 (start can be pressed)"));
    menu = awaitPicture([](const Picture& p) { return showsMenu(p, orange); });
    EXPECT_TRUE(showsMenu(menu, orange)) << "the start button lit once the count is valid";

    clickAt(startX, startY);
    ASSERT_TRUE(awaitLog("zoMenu: starting the simulation with 12 agents"));
    ASSERT_TRUE(awaitLog("HelloWorld: 12 agents made"));
    const Picture world = awaitPicture(showsSimulation);
    EXPECT_TRUE(showsSimulation(world)) << "the simulation with its statistics, the form gone";
    EXPECT_GT(share(world, title, bright), 0.03) << "the simulation's title";

    clickAt(closeX, closeY);
    EXPECT_EQ(program->waitForExit(exitSeconds), 1) << program->standardError();
    EXPECT_FALSE(x11.exists(window));
}

TEST_F(TitleMenuProgram, TheMenusCloseButtonEndsTheProgramWithStatusOne)
{
    start();
    ASSERT_FALSE(HasFatalFailure());
    const Picture menu = awaitPicture([](const Picture& p) { return showsMenu(p, grey); });
    ASSERT_TRUE(showsMenu(menu, grey));
    EXPECT_GT(share(menu, statistics, bright), 0.02) << "the statistics show in the menu too";

    ASSERT_EQ(xdotool({"mousemove", "1270", "1010"}), 0);
    clickAt(closeX, closeY);
    EXPECT_EQ(program->waitForExit(exitSeconds), 1) << program->standardError();
    EXPECT_FALSE(x11.exists(window));
    EXPECT_EQ(program->standardError(), "") << "nothing went wrong";
}

// A resource folder of the test's own: links to the program's files except those left out.
class OwnResources {
public:
    explicit OwnResources(const std::vector<std::string>& leftOut)
    {
        char pattern[] = "/tmp/vn-menu-program-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        path_ = pattern;
        const std::string resources = VN_SOURCE_DIR "/resources";
        for (const auto& entry : std::filesystem::directory_iterator(resources)) {
            const std::string name = entry.path().filename().string();
            if (std::find(leftOut.begin(), leftOut.end(), name) == leftOut.end())
                std::filesystem::create_symlink(entry.path(), path_ + "/" + name);
        }
    }
    ~OwnResources()
    {
        if (!path_.empty())
            std::filesystem::remove_all(path_);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

bool red(const uint8_t* p)
{
    return p[0] >= 150 && p[1] < 80 && p[2] < 80;
}

TEST_F(TitleMenuProgram, FilesThatCannotBeUsedAreNamedOnScreenAndTheCloseButtonStillWorks)
{
    const OwnResources folder({"zoUI", "vnr_pattern.svp"});
    ASSERT_FALSE(folder.path().empty());
    start(folder.path());
    ASSERT_FALSE(HasFatalFailure());
    const ScreenRect middle{0, 300, 900, 340};
    const ScreenRect lowerRight{450, 560, 900, 592};
    const Picture menu = awaitPicture(
        [&](const Picture& p) { return share(p, middle, red) > 0.002 && share(p, lowerRight, red) > 0.002; });
    EXPECT_GT(share(menu, middle, red), 0.002) << "the form's line in the middle";
    EXPECT_GT(share(menu, lowerRight, red), 0.002) << "the emotion files' line above the close button";
    EXPECT_GT(share(menu, title, bright), 0.05) << "the title";
    EXPECT_EQ(share(menu, ScreenRect{card.left + 20, card.top + 20, card.right - 20, card.top + 110}, navy),
              0.0)
        << "no form";

    const std::string err = program->standardError();
    EXPECT_NE(err.find("vennora: zoUI/DemoLogin/DemoLogin.json: the title menu's form cannot be found.\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("vennora: vnr_pattern.svp: Unable to open file! Is it placed where it should be? The "
                       "world runs without evaluations.\n"),
              std::string::npos)
        << err;

    ASSERT_EQ(xdotool({"mousemove", "1270", "1010"}), 0);
    clickAt(closeX, closeY);
    EXPECT_EQ(program->waitForExit(exitSeconds), 1) << program->standardError();
}

TEST_F(TitleMenuProgram, AFatalConditionValueEndsItWithItsStatus)
{
    const OwnResources folder({"vnr.svc"});
    ASSERT_FALSE(folder.path().empty());
    std::ifstream in(VN_SOURCE_DIR "/resources/vnr.svc");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string good = "0.5,0.3,0.15;";
    ASSERT_NE(text.find(good), std::string::npos);
    text.replace(text.find(good), good.size(), "1.5,0.3,0.15;");
    std::ofstream(folder.path() + "/vnr.svc") << text;

    ChildProcess vennora(vennoraPath(), folder.path(), softwareGL());
    ASSERT_TRUE(vennora.started());
    EXPECT_EQ(vennora.waitForExit(exitSeconds), 256 - 5)
        << "exit status -5; stderr: " << vennora.standardError();
    EXPECT_NE(vennora.standardError().find("vnr.svc"), std::string::npos) << vennora.standardError();
}

} // namespace
