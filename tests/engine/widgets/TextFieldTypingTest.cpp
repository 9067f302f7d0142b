// The whole road of typed text, from the X server to the widget: a small program shows a
// text field in a real window; xdotool clicks it and types as a user would (XTEST input
// through the X server, GLFW's callbacks, the GL view, the touch and text-input
// dispatchers), and the program reports what the field holds.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/X11Windows.h"

extern char** environ;

namespace {

constexpr double startSeconds = 30.0; // generous: the sanitizer build starts slowly
constexpr double stateSeconds = 30.0; // for each awaited state of the field
constexpr double exitSeconds = 30.0;

struct FieldState {
    bool attached = false;
    std::string text;
};

// Reads the program's state file: "attached" or "detached", a newline, then the text.
bool readState(const std::string& path, FieldState& state)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    const std::string content = all.str();
    const std::size_t newline = content.find('\n');
    if (newline == std::string::npos)
        return false;
    state.attached = content.compare(0, newline, "attached") == 0;
    state.text = content.substr(newline + 1);
    return true;
}

// Polls the file until the state satisfies done or the time is up; answers the last state read.
template <class Done> FieldState awaitState(const std::string& path, ChildProcess& program, Done done)
{
    FieldState state;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(stateSeconds);
    while (std::chrono::steady_clock::now() < deadline && program.running()) {
        if (readState(path, state) && done(state))
            return state;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    (void)readState(path, state);
    return state;
}

// Runs xdotool with these arguments (no shell) and answers its exit status, -1 when it
// could not be started.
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

ChildProcess::EnvChanges programEnvironment(const std::string& statePath)
{
    ChildProcess::EnvChanges env;
    env["LIBGL_ALWAYS_SOFTWARE"] = "1";
    env["VN_TYPED_TEXT_FILE"] = statePath;
    // As for the real program: the leak check's unwinder deadlocks in Mesa's code generator;
    // the engine's own leaks are checked by the unit suites.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
    return env;
}

TEST(TextFieldTyping, ClickedAndTypedThroughTheXServerTheFieldHoldsTheText)
{
    // Its own server: a window of a test running beside it would take the keyboard focus.
    vntest::PrivateXServer server;
    ASSERT_TRUE(server.started()) << server.failureReason();
    X11Windows x11;
    ASSERT_TRUE(x11.connected()) << "cannot connect to the private X server " << server.display();
    char pattern[] = "/tmp/vn-typing-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string directory = pattern;
    const std::string statePath = directory + "/field.txt";

    ChildProcess program(VN_BINARY_DIR "/tests/engine/widgets/text_field_typing_window", directory,
                         programEnvironment(statePath));
    ASSERT_TRUE(program.started());
    const auto window = x11.waitForWindow("Vennora text field", program.pid(), startSeconds);
    ASSERT_TRUE(window) << "no window; stderr: " << program.standardError();
    FieldState state = awaitState(statePath, program, [](const FieldState&) { return true; });
    ASSERT_FALSE(state.attached) << "the field is on screen, not yet attached; stderr: "
                                 << program.standardError();

    // The field sits in the middle of the 900 x 640 window. The pointer comes from outside
    // the window, so the view sees it move there. No --sync: xdotool then waits for a move
    // even when the pointer is already in place. The server takes each finished xdotool's
    // requests in order, so the click still comes after the moves.
    const std::string id = std::to_string(window->id);
    ASSERT_EQ(xdotool({"mousemove", "1270", "1010"}), 0);
    ASSERT_EQ(xdotool({"mousemove", "--window", id, "450", "320"}), 0);
    ASSERT_EQ(xdotool({"windowfocus", "--sync", id}), 0);
    ASSERT_EQ(xdotool({"click", "1"}), 0);
    state = awaitState(statePath, program, [](const FieldState& s) { return s.attached; });
    ASSERT_TRUE(state.attached) << "the click did not attach the field; stderr: " << program.standardError();

    ASSERT_EQ(xdotool({"type", "--delay", "30", "42"}), 0);
    state = awaitState(statePath, program, [](const FieldState& s) { return s.text == "42"; });
    EXPECT_EQ(state.text, "42");

    // Enter ends the input (GLFW has no character for it; the view types a newline), and so
    // does the keypad's Enter after a second click.
    ASSERT_EQ(xdotool({"key", "Return"}), 0);
    state = awaitState(statePath, program, [](const FieldState& s) { return !s.attached; });
    EXPECT_FALSE(state.attached) << "Enter did not detach the field";
    EXPECT_EQ(state.text, "42") << "the newline is not inserted";
    ASSERT_EQ(xdotool({"click", "1"}), 0);
    state = awaitState(statePath, program, [](const FieldState& s) { return s.attached; });
    ASSERT_TRUE(state.attached) << "the second click did not attach the field";
    ASSERT_EQ(xdotool({"type", "7"}), 0);
    ASSERT_EQ(xdotool({"key", "KP_Enter"}), 0);
    state =
        awaitState(statePath, program, [](const FieldState& s) { return !s.attached && s.text == "427"; });
    EXPECT_FALSE(state.attached) << "keypad Enter did not detach the field";
    EXPECT_EQ(state.text, "427");

    EXPECT_TRUE(x11.sendDeleteWindow(window->id));
    EXPECT_EQ(program.waitForExit(exitSeconds), 1) << program.standardError();
    ASSERT_TRUE(readState(statePath, state));
    EXPECT_EQ(state.text, "427") << "as the field held it at the end";

    std::remove(statePath.c_str());
    rmdir(directory.c_str());
}

} // namespace
