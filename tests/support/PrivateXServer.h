// vntest::PrivateXServer: an Xvfb server of a test's own, for tests that type or click into a
// real window. Keyboard focus and the pointer belong to the whole server, so on a display
// shared with other tests running in parallel, any window that shows itself can take the
// focus away between a click and the keys. Starting one points DISPLAY at it for the rest of
// the process (the child programs, xdotool and X connections made afterwards); the server
// ends with the object. One per test process, main thread only.
//
//     vntest::PrivateXServer server;
//     ASSERT_TRUE(server.started()) << server.failureReason();
//     X11Windows x11;   // connects to the private server
#pragma once

#include <sys/types.h>

#include <string>

namespace vntest {

class PrivateXServer {
public:
    PrivateXServer();
    ~PrivateXServer(); // stops the server and puts the caller's DISPLAY back
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool started() const { return pid_ > 0; }
    const std::string& display() const { return display_; } // e.g. ":17"
    const std::string& failureReason() const { return failureReason_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string previousDisplay_;
    bool hadDisplay_ = false;
    std::string failureReason_;
};

} // namespace vntest
