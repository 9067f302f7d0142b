/*
 * Runs a program through fork and execve with its output sent to two temporary files, which can be
 * read as plain text without draining a pipe. The constructor prepares the environment and the
 * files and then forks; waitForExit polls running(), which collects the exit status through
 * waitpid. Once reaped_ is set, the pid is no longer signalled or waited for. The destructor
 * removes the files, so output has to be read while the object lives.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A new empty file, open for writing; its path goes to path.
int makeTempFile(std::string& path)
{
    char pattern[] = "/tmp/vennora-test-XXXXXX";
    const int fd = mkstemp(pattern);
    path = pattern;
    return fd;
}
} // namespace

ChildProcess::ChildProcess(const std::string& program, const std::string& workingDirectory,
                           const EnvChanges& env)
{
    // Everything the child needs is prepared before fork: only async-signal-safe calls after.
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        const auto eq = entry.find('=');
        if (eq != std::string::npos)
            vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : env) {
        if (value)
            vars[name] = *value;
        else
            vars.erase(name);
    }
    std::vector<std::string> entries;
    for (const auto& [name, value] : vars)
        entries.push_back(name + "=" + value);
    // These pointers lead into the strings of entries, which must be complete by now: a later
    // push_back could move them. The null at the end is how execve finds the array's length.
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string programCopy = program;
    char* argv[] = {programCopy.data(), nullptr};

    const int out = makeTempFile(outPath_);
    const int err = makeTempFile(errPath_);
    // Returning before fork leaves pid_ at -1, so started() is false and waitForExit answers
    // nullopt at once.
    if (out < 0 || err < 0) {
        if (out >= 0)
            close(out);
        if (err >= 0)
            close(err);
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        // A failed chdir shows up as exit status 126 and a failed execve as 127. _exit leaves out
        // the exit handlers and stdio buffers copied from the parent, which exit would run and
        // flush a second time.
        if (chdir(workingDirectory.c_str()) != 0)
            _exit(126);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    close(out);
    close(err);
}

ChildProcess::~ChildProcess()
{
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::remove(outPath_.c_str());
    std::remove(errPath_.c_str());
}

std::optional<int> ChildProcess::waitForExit(double seconds)
{
    if (pid_ <= 0)
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (running()) {
        // The limit is checked only after running() has looked, so a child that has already ended
        // gives its status even with a limit of 0.
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
            reaped_ = true;
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!WIFEXITED(status_))
        return std::nullopt;
    return WEXITSTATUS(status_);
}

bool ChildProcess::running()
{
    if (pid_ <= 0 || reaped_)
        return false;
    // With WNOHANG, waitpid answers 0 at once while the child still runs.
    if (waitpid(pid_, &status_, WNOHANG) != pid_)
        return true;
    reaped_ = true;
    return false;
}

std::string ChildProcess::standardOutput() const
{
    return readFile(outPath_);
}
std::string ChildProcess::standardError() const
{
    return readFile(errPath_);
}
