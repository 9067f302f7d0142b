/*
 * Appends whole lines to a file through a raw descriptor and gives up for good at the first
 * failure. The constructor opens the file and registers the object as the shared log; append
 * writes one line, and fail closes the descriptor, reports and withdraws the registration. From
 * then on shared() answers null and append answers false, so callers need no error handling of
 * their own.
 */
#include "app/EventLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "app/DiagnosticNotices.h"
#include "engine/runtime/Log.h"

namespace {
EventLog* sharedLog = nullptr;
// Set when the program's static objects are made, before main runs.
const std::chrono::steady_clock::time_point programStart = std::chrono::steady_clock::now();
} // namespace

EventLog::EventLog(std::string path) : path_(std::move(path))
{
    // O_APPEND keeps earlier content and puts each write at the file's current end; O_CLOEXEC
    // keeps the descriptor out of programs started with exec.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        fail("cannot be opened", errno);
        return;
    }
    sharedLog = this;
}

EventLog::~EventLog()
{
    if (sharedLog == this)
        sharedLog = nullptr;
    if (fd_ >= 0)
        ::close(fd_);
}

EventLog* EventLog::shared()
{
    return sharedLog;
}

double EventLog::secondsSinceStart()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - programStart).count();
}

bool EventLog::append(const std::string& line)
{
    if (fd_ < 0)
        return false;
    const std::string text = line + "\n";
    // Where the line starts, so that a line the failure cut short can be taken back.
    struct stat before {};
    // Only a regular file has a size to cut back to; a pipe or terminal keeps what it got.
    const bool regular = ::fstat(fd_, &before) == 0 && S_ISREG(before.st_mode);
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so EIO stands in. With 30 of 80 bytes written
            // to a 200-byte file, the file is cut back to 200. This must come before fail, which
            // closes the descriptor.
            const int error = n < 0 ? errno : EIO;
            if (written > 0 && regular && ::ftruncate(fd_, before.st_size) != 0)
                vn::engineLog("EventLog: the cut line at the end of '%s' stays (%s)", path_.c_str(),
                              std::strerror(errno));
            fail("cannot be written", error);
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    ++lines_;
    return true;
}

void EventLog::fail(const char* what, int error)
{
    // An open descriptor means a write failed; otherwise the constructor could not open the file.
    // The error comes in as a parameter because close may change errno.
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        DiagnosticNotices::report(vn::formatString(
            "the event log \"%s\" %s (%s) after %llu lines; it ends there and the program goes on",
            path_.c_str(), what, std::strerror(error), static_cast<unsigned long long>(lines_)));
    } else {
        DiagnosticNotices::report(
            vn::formatString("the event log \"%s\" %s (%s); the program goes on without it", path_.c_str(),
                             what, std::strerror(error)));
    }
    if (sharedLog == this)
        sharedLog = nullptr;
}
