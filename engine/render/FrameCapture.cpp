#include "engine/render/FrameCapture.h"

#include <GL/glew.h>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/runtime/Log.h"

namespace vn {

namespace {

// What went wrong inside libpng's calls, kept for the report.
struct PngTrouble {
    std::string message;
};

void onPngError(png_structp png, png_const_charp message)
{
    auto* trouble = static_cast<PngTrouble*>(png_get_error_ptr(png));
    if (trouble->message.empty())
        trouble->message = message;
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

struct PngOutput {
    FILE* file;
    PngTrouble* trouble;
};

void writePngData(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, out->file) != length) {
        out->trouble->message = std::strerror(errno);
        png_error(png, "write failed");
    }
}

void flushPngData(png_structp png)
{
    auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
    if (std::fflush(out->file) != 0) {
        out->trouble->message = std::strerror(errno);
        png_error(png, "flush failed");
    }
}

// libpng's part, apart so that nothing with a destructor lives across its setjmp. rows are
// the picture's rows from the top down, RGBA; the file gets RGB.
bool encodePng(FILE* file, int width, int height, png_bytep* rows, PngTrouble& trouble)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &trouble, onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        trouble.message = "libpng cannot start";
        return false;
    }
    PngOutput out{file, &trouble};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, writePngData, flushPngData);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, FrameCapture::compressionLevel);
    // No row filter: with the fastest level it gives the smaller files of these screens too.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    png_set_filler(png, 0, PNG_FILLER_AFTER); // the rows' fourth byte is left out
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Writes the file whole or not at all; "" when it is written, else why not.
std::string writePng(const std::string& path, int width, int height, std::vector<uint8_t>& rgba)
{
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) // GL's rows run from the bottom up
        rows[static_cast<std::size_t>(y)] = rgba.data() + stride * static_cast<std::size_t>(height - 1 - y);
    FILE* file = std::fopen(path.c_str(), "wbe");
    if (!file)
        return std::strerror(errno);
    PngTrouble trouble;
    const bool encoded = encodePng(file, width, height, rows.data(), trouble);
    if (std::fclose(file) != 0 && encoded)
        trouble.message = std::strerror(errno);
    if (!encoded || !trouble.message.empty()) {
        std::remove(path.c_str()); // no half picture stays behind
        return trouble.message.empty() ? std::string("libpng failed") : trouble.message;
    }
    return {};
}

} // namespace

FrameCapture::FrameCapture(std::string directory, uint32_t every, ProblemHandler onProblem)
    : directory_(std::move(directory)), every_(every == 0 ? 1 : every), onProblem_(std::move(onProblem))
{
}

FrameCapture::~FrameCapture()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    if (writer_.joinable())
        writer_.join();
    if (started_)
        engineLog(
            "FrameCapture: %llu frames written to '%s'; the frame loop waited for the writer %llu times",
            static_cast<unsigned long long>(writtenCount_), directory_.c_str(),
            static_cast<unsigned long long>(waits_));
}

bool FrameCapture::start()
{
    if (started_)
        return true;
    std::error_code error;
    std::filesystem::create_directories(directory_, error);
    if (!std::filesystem::is_directory(directory_)) {
        fail(formatString("the capture directory \"%s\" cannot be made (%s); nothing is captured",
                          directory_.c_str(), error ? error.message().c_str() : "it is not a directory"));
        return false;
    }
    // A file of our own made and taken away again: what a permission check cannot tell (a
    // read-only or full file system) shows here.
    const std::string probe = directory_ + "/.frame-capture-probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        fail(formatString("the capture directory \"%s\" cannot be written (%s); nothing is captured",
                          directory_.c_str(), std::strerror(errno)));
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        started_ = true;
    }
    writer_ = std::thread([this] { writerLoop(); });
    return true;
}

void FrameCapture::captureFrame(uint64_t frameNumber, int width, int height)
{
    if (frameNumber % every_ != 0 || width <= 0 || height <= 0)
        return;
    std::vector<uint8_t> pixels;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!started_ || failed_ || stopping_)
            return;
        if (queue_.size() >= queueLimit) {
            ++waits_;
            written_.wait(lock, [this] { return queue_.size() < queueLimit || failed_; });
            if (failed_)
                return;
        }
        if (!spare_.empty()) {
            pixels = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4); // RGBA rows are whole words anyway
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(Frame{frameNumber, width, height, std::move(pixels)});
    }
    queued_.notify_one();
}

void FrameCapture::writerLoop()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        queued_.wait(lock, [this] { return !queue_.empty() || stopping_; });
        if (queue_.empty())
            return; // stopping, and everything is written
        Frame frame = std::move(queue_.front());
        queue_.pop_front();
        const bool failedBefore = failed_;
        lock.unlock();
        std::string problem;
        if (!failedBefore) {
            const std::string name = fileName(frame.number);
            problem = writePng(directory_ + "/" + name, frame.width, frame.height, frame.rgba);
            if (!problem.empty())
                fail(formatString("the frame capture into \"%s\" stops: %s cannot be written (%s)",
                                  directory_.c_str(), name.c_str(), problem.c_str()));
        }
        lock.lock();
        if (!failedBefore && problem.empty())
            ++writtenCount_;
        spare_.push_back(std::move(frame.rgba));
        written_.notify_all();
    }
}

void FrameCapture::fail(const std::string& problem)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (failed_)
            return;
        failed_ = true;
    }
    written_.notify_all();
    engineLog("FrameCapture: %s", problem.c_str());
    if (onProblem_)
        onProblem_(problem);
}

bool FrameCapture::isCapturing() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return started_ && !failed_;
}

std::string FrameCapture::fileName(uint64_t frameNumber)
{
    return formatString("frame-%06llu.png", static_cast<unsigned long long>(frameNumber));
}

uint64_t FrameCapture::framesWritten() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return writtenCount_;
}

uint64_t FrameCapture::waitsForWriter() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return waits_;
}

} // namespace vn
