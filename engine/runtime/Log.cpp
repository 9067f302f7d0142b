/*
 * Formats printf-style messages and passes each one to the installed sink or, without one, to a
 * stream. Sink and stream are shared by all threads under one mutex, which engineLog holds while
 * the sink runs; a sink must therefore neither log nor replace the sink, or it would lock the
 * mutex twice. ScopedLogCapture swaps its sink in and the previous one back, so nested captures
 * must end in reverse order.
 */
#include "engine/runtime/Log.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

namespace vn {

namespace {
// The loader thread logs too, so the sink is guarded.
std::mutex& sinkMutex()
{
    // Made on first use, so that static constructors in other files can log already.
    static std::mutex m;
    return m;
}
LogSink& currentSink()
{
    static LogSink sink;
    return sink;
}
std::FILE*& currentStream()
{
    static std::FILE* stream = nullptr; // null: standard error
    return stream;
}
LogSink exchangeSink(LogSink sink)
{
    std::lock_guard<std::mutex> lock(sinkMutex());
    // The old sink is handed out rather than destroyed here, so its destructor runs after the lock
    // is released.
    LogSink old = std::move(currentSink());
    currentSink() = std::move(sink);
    return old;
}
} // namespace

void engineLog(const char* format, ...)
{
    char buffer[logBufferSize];
    va_list args;
    va_start(args, format);
    // Formatting touches only the local buffer, so it needs no lock.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);

    std::lock_guard<std::mutex> lock(sinkMutex());
    if (currentSink()) {
        currentSink()(buffer);
        return;
    }
    // Standard error by default: standard output is for what a program prints as its result.
    std::FILE* stream = currentStream() ? currentStream() : stderr;
    std::fputs(buffer, stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

std::string formatString(const char* format, ...)
{
    auto buffer = std::make_unique<char[]>(formatStringBufferSize);
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer.get(), formatStringBufferSize, format, args);
    va_end(args);
    return std::string(buffer.get());
}

void setLogSink(LogSink sink)
{
    exchangeSink(std::move(sink));
}

void setLogStream(std::FILE* stream)
{
    std::lock_guard<std::mutex> lock(sinkMutex());
    currentStream() = stream;
}

ScopedLogCapture::ScopedLogCapture()
{
    // The sink holds this object's address, which is why the class cannot be copied.
    previous_ = exchangeSink([this](const std::string& line) { lines_.push_back(line); });
}

ScopedLogCapture::~ScopedLogCapture()
{
    exchangeSink(std::move(previous_));
}

bool ScopedLogCapture::contains(const std::string& fragment) const
{
    for (const std::string& line : lines_)
        if (line.find(fragment) != std::string::npos)
            return true;
    return false;
}

} // namespace vn
