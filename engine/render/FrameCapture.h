// vn::FrameCapture: writes every K-th presented frame as DIR/frame-NNNNNN.png (N the frame's
// number, from 1), for screenshots and tests that need the picture exactly as drawn. The
// main thread reads the finished back buffer just before the swap; a writer thread of the
// capture's own compresses and writes the PNG files with libpng, so that the frame loop
// does not wait for compression. At most queueLimit frames wait for the writer; when it
// falls that far behind, the frame loop waits for it rather than lose a frame (the world
// is stepped per frame, so a slower frame changes no picture). A file that cannot be
// written (a full disk, a size limit, an I/O error) is reported once and ends the capture;
// the program goes on. Owned by whoever made it (main: an automatic object); captureFrame
// on the thread whose GL context draws the frames.
//
//     vn::FrameCapture capture("shots", 1, report);
//     if (capture.start())                    // the directory made and writable, or reported
//         view.setSwapHooks([&] { capture.captureFrame(n, w, h); }, nullptr);
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vn {

class FrameCapture {
public:
    static constexpr std::size_t queueLimit = 4; // frames read back and not yet written
    static constexpr int compressionLevel = 1;   // zlib's fastest: the writer keeps up with 60 frames/s
    using ProblemHandler = std::function<void(const std::string&)>;

    // every: 1 captures each frame, K each K-th (0 is taken as 1). onProblem receives one
    // line, on the main thread or the writer's.
    FrameCapture(std::string directory, uint32_t every, ProblemHandler onProblem);
    ~FrameCapture(); // writes the frames still waiting, then ends the writer
    FrameCapture(const FrameCapture&) = delete;
    FrameCapture& operator=(const FrameCapture&) = delete;

    // Makes the directory (and its parents) when it is missing and checks that a file can
    // be made in it; starts the writer. False after reporting, and nothing is captured.
    [[nodiscard]] bool start();
    // Frame frameNumber (from 1) of width x height pixels is finished in the back buffer:
    // read it back when it is a K-th frame. Does nothing before start() or after a failure.
    void captureFrame(uint64_t frameNumber, int width, int height);

    bool isCapturing() const;
    // The file name of a frame: "frame-000042.png".
    static std::string fileName(uint64_t frameNumber);
    const std::string& directory() const { return directory_; }
    uint64_t framesWritten() const;
    uint64_t waitsForWriter() const; // frames for which the loop waited on a full queue

private:
    struct Frame {
        uint64_t number = 0;
        int width = 0;
        int height = 0;
        std::vector<uint8_t> rgba; // rows from the bottom up, as GL reads them
    };

    void writerLoop();
    void fail(const std::string& problem);

    std::string directory_;
    uint32_t every_;
    ProblemHandler onProblem_;

    mutable std::mutex mutex_;
    std::condition_variable queued_;          // the writer waits for frames or the end
    std::condition_variable written_;         // the frame loop waits for room
    std::deque<Frame> queue_;                 // guarded by mutex_
    std::vector<std::vector<uint8_t>> spare_; // pixel buffers to reuse; guarded
    bool started_ = false;                    // guarded
    bool stopping_ = false;                   // guarded
    bool failed_ = false;                     // guarded
    uint64_t writtenCount_ = 0;               // guarded
    uint64_t waits_ = 0;                      // guarded
    std::thread writer_;
};

} // namespace vn
