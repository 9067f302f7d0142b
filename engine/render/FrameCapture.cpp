#include "engine/render/FrameCapture.h"

#include <GL/glew.h>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
// the picture's rows from the top down, BGRA; the file gets RGB.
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
    png_set_bgr(png);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::string hiddenPath(const std::string& directory, const std::string& name)
{
    return directory + "/." + name + ".part";
}

// Writes the picture whole under its hidden name; "" when it is written, else why not (and
// the hidden file is gone). It takes the frame's name by renameWhole only, so that a reader
// of the directory (or a kill) never finds half a picture under a frame's name.
std::string writeHidden(const std::string& directory, const std::string& name, int width, int height,
                        std::vector<uint8_t>& bgra)
{
    const std::string path = hiddenPath(directory, name);
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) // GL's rows run from the bottom up
        rows[static_cast<std::size_t>(y)] = bgra.data() + stride * static_cast<std::size_t>(height - 1 - y);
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

// The whole hidden file takes the frame's name; "" when it has, else why not (and it is gone).
std::string renameWhole(const std::string& directory, const std::string& name)
{
    const std::string path = hiddenPath(directory, name);
    if (std::rename(path.c_str(), (directory + "/" + name).c_str()) == 0)
        return {};
    const std::string problem = std::strerror(errno);
    std::remove(path.c_str());
    return problem;
}

} // namespace

unsigned FrameCapture::defaultWriters()
{
    const unsigned cores = std::thread::hardware_concurrency(); // 0 when it cannot tell
    return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, maxWriters);
}

FrameCapture::FrameCapture(std::string directory, uint32_t every, ProblemHandler onProblem, unsigned writers)
    : directory_(std::move(directory)), every_(every == 0 ? 1 : every), onProblem_(std::move(onProblem)),
      writerCount_(writers == 0 ? 1 : writers)
{
}

FrameCapture::~FrameCapture()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    for (std::thread& writer : writers_)
        writer.join();
    if (started_)
        engineLog("FrameCapture: %llu frames written to '%s' by %u writers; the frame loop waited for "
                  "them %llu times",
                  static_cast<unsigned long long>(writtenCount_), directory_.c_str(), writerCount_,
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
    writers_.reserve(writerCount_);
    for (unsigned i = 0; i < writerCount_; ++i)
        writers_.emplace_back([this] { writerLoop(); });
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
        if (queue_.size() >= queueLimit()) {
            ++waits_;
            written_.wait(lock, [this] { return queue_.size() < queueLimit() || failed_; });
            if (failed_)
                return;
        }
        if (!spare_.empty()) {
            pixels = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4); // rows of four bytes a pixel are whole words anyway
    // BGRA is the window buffer's own order on Mesa's software renderer: a plain copy there,
    // four times faster than RGBA; libpng turns it into RGB on the writer.
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(Frame{nextSequence_++, frameNumber, width, height, std::move(pixels)});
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
        written_.notify_all(); // room for the frame loop
        Finished finished{frame.number, !failed_, {}};
        lock.unlock();
        if (finished.attempted)
            finished.problem =
                writeHidden(directory_, fileName(frame.number), frame.width, frame.height, frame.bgra);
        lock.lock();
        spare_.push_back(std::move(frame.bgra));
        finished_.emplace(frame.sequence, std::move(finished));
        nameFinishedFrames(lock);
    }
}

// Renames the finished frames in the order they were captured, so that the first problem in
// that order is the one told and no later frame shows. One writer at a time does it; the
// others go on compressing and leave their frames in finished_ for it.
void FrameCapture::nameFinishedFrames(std::unique_lock<std::mutex>& lock)
{
    if (naming_)
        return;
    naming_ = true;
    for (auto next = finished_.find(nextToName_); next != finished_.end();
         next = finished_.find(nextToName_)) {
        const Finished frame = std::move(next->second);
        finished_.erase(next);
        // Only this loop sets failed_ once the writers run, so it holds while unlocked.
        const bool failedBefore = failed_;
        lock.unlock();
        const std::string name = fileName(frame.number);
        std::string problem = frame.problem;
        if (frame.attempted && failedBefore && problem.empty())
            std::remove(hiddenPath(directory_, name).c_str()); // whole, but after the end
        else if (frame.attempted && !failedBefore && problem.empty())
            problem = renameWhole(directory_, name);
        if (frame.attempted && !failedBefore && !problem.empty())
            fail(formatString("the frame capture into \"%s\" stops: %s cannot be written (%s)",
                              directory_.c_str(), name.c_str(), problem.c_str()));
        lock.lock();
        if (frame.attempted && !failedBefore && problem.empty())
            ++writtenCount_;
        ++nextToName_;
    }
    naming_ = false;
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
