/*
 * Runs an Xvfb process for the lifetime of one object. The constructor spawns the server with the
 * write end of a pipe, and the server reports through it which display number it took. Only when
 * that number has arrived are the process id and display stored and DISPLAY changed, so every
 * earlier failure leaves the environment alone and just sets a reason. The destructor undoes a
 * successful start.
 */
#include "tests/support/PrivateXServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace vntest {

namespace {

constexpr int startMilliseconds = 30000; // Xvfb answers in well under a second; CI may be slow

// Reads the display number Xvfb writes to its -displayfd descriptor once it accepts
// connections: digits and a newline.
std::string readDisplayNumber(int fd)
{
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(startMilliseconds);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd wait{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The cast drops fractions of a millisecond, so 0.4 ms left would become a poll of 0;
        // adding one makes it wait 1 ms instead of spinning until the deadline.
        const int ready = poll(&wait, 1, static_cast<int>(left.count()) + 1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[16];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break; // the server ended before it was ready
        for (ssize_t i = 0; i < got; ++i) {
            // The number may arrive in pieces, so it counts as complete only at the newline;
            // without one the digits are dropped and the result is empty.
            if (buffer[i] == '\n')
                return number;
            number += buffer[i];
        }
    }
    return {};
}

} // namespace

PrivateXServer::PrivateXServer()
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        failureReason_ = std::string("PrivateXServer: no pipe: ") + std::strerror(errno);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    // The server's own chatter would clutter the test's output.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> words = {"Xvfb",      "-displayfd", std::to_string(pipeEnds[1]),
                                      "-screen",   "0",          "1280x1024x24",
                                      "-nolisten", "tcp",        "-noreset"};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end: otherwise the pipe never reports end of file when
    // Xvfb dies early, and the read waits out the whole timeout.
    close(pipeEnds[1]);
    // posix_spawnp returns the error number itself, so the message uses that and not errno.
    if (spawned != 0) {
        close(pipeEnds[0]);
        failureReason_ = std::string("PrivateXServer: cannot start Xvfb: ") + std::strerror(spawned);
        return;
    }
    const std::string number = readDisplayNumber(pipeEnds[0]);
    close(pipeEnds[0]);
    if (number.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        failureReason_ = "PrivateXServer: Xvfb did not say which display it took";
        return;
    }
    pid_ = pid;
    display_ = ":" + number;
    // The old value is copied because the pointer from getenv may not survive the setenv below.
    if (const char* previous = std::getenv("DISPLAY")) {
        hadDisplay_ = true;
        previousDisplay_ = previous;
    }
    setenv("DISPLAY", display_.c_str(), 1);
}

PrivateXServer::~PrivateXServer()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    // Reaps the child, so no zombie stays behind and the server is gone before DISPLAY changes
    // back.
    waitpid(pid_, nullptr, 0);
    if (hadDisplay_)
        setenv("DISPLAY", previousDisplay_.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

} // namespace vntest
