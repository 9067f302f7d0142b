// The engine's one log function. Every engine message goes through it, so a test can
// capture messages by installing a sink. Lines are formatted into a buffer of 16,385 bytes
// (longer ones are cut) and written to standard error.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace vn {

constexpr std::size_t logBufferSize = 16385;           // bytes, including the terminating zero
constexpr std::size_t formatStringBufferSize = 102400; // bytes for one formatString call

#if defined(__GNUC__)
#define VN_PRINTF_LIKE(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define VN_PRINTF_LIKE(fmt, args)
#endif

void engineLog(const char* format, ...) VN_PRINTF_LIKE(1, 2);

// printf-style formatting into a heap buffer of 102400 bytes, answered as a string.
std::string formatString(const char* format, ...) VN_PRINTF_LIKE(1, 2);

// Receives every log line (without the newline). An empty sink restores the stream.
using LogSink = std::function<void(const std::string& line)>;
void setLogSink(LogSink sink);

// Where lines go while no sink is installed: standard error unless set (null restores it).
// A program whose standard error is only for its user's messages may keep its log apart:
//     vn::setLogStream(stdout);
void setLogStream(std::FILE* stream);

// Installs a sink for its lifetime and collects the lines; restores the previous sink after.
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    bool contains(const std::string& fragment) const;

private:
    std::vector<std::string> lines_;
    LogSink previous_;
};

} // namespace vn
