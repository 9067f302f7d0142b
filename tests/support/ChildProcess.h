// ChildProcess: starts a program in a working directory with a changed environment, its
// standard output and error going to files, and waits for its exit with a time limit
// (killing it past the limit). For tests that run the real executable. One thread.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

class ChildProcess {
public:
    // Environment changes: a value sets the variable, nullopt removes it.
    using EnvChanges = std::map<std::string, std::optional<std::string>>;

    ChildProcess(const std::string& program, const std::string& workingDirectory, const EnvChanges& env);
    ~ChildProcess(); // kills a child that still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // The exit status, or nullopt when the child did not exit by itself within the limit
    // (it is then killed) or ended by a signal. Asking again answers the same.
    std::optional<int> waitForExit(double seconds);
    // False once the child has ended (it is then reaped and its status kept).
    bool running();

    std::string standardOutput() const;
    std::string standardError() const;

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0; // valid once reaped
    std::string outPath_, errPath_;
};
