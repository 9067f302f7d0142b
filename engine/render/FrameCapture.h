// vn::FrameCapture: writes every K-th presented frame as DIR/frame-NNNNNN.png (N the frame's
// number, from 1), for screenshots and tests that need the picture exactly as drawn. The
// main thread reads the finished back buffer just before the swap; writer threads of the
// capture's own (a few, see defaultWriters) compress and write the PNG files with libpng,
// so that the frame loop does not wait for compression. Frames are compressed side by side
// but take their names in frame order, so the directory always holds frames 1..N without a
// gap. At most queueLimit() frames wait for the writers; when they fall that far behind,
// the frame loop waits for them rather than lose a frame (the world is stepped per frame,
// so a slower frame changes no picture). A file that cannot be written (a full disk, a
// size limit, an I/O error) is reported once and ends the capture for every writer; the
// program goes on. A file shows under its frame's name only once it is whole. Owned by
// whoever made it (main: an automatic object); captureFrame on the thread whose GL context
// draws the frames.
//
//     vn::FrameCapture capture("shots", 1, report);
//     if (capture.start())                    // the directory made and writable, or reported
//         view.setSwapHooks([&] { capture.captureFrame(n, w, h); }, nullptr);
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vn {

class FrameCapture {
public:
    static constexpr std::size_t framesWaitingPerWriter = 4; // read back, not yet taken by a writer
    static constexpr unsigned maxWriters = 3;  // more only compete with the frame loop for cores
    static constexpr int compressionLevel = 1; // zlib's fastest: the writers keep up with 60 frames/s
    using ProblemHandler = std::function<void(const std::string&)>;

    // The writers used when none are asked for: one core is left to the frame loop.
    static unsigned defaultWriters();

    // every: 1 captures each frame, K each K-th (0 is taken as 1). onProblem receives one
    // line, on the main thread or a writer's. writers: the writer threads (0 is taken as 1).
    FrameCapture(std::string directory, uint32_t every, ProblemHandler onProblem,
                 unsigned writers = defaultWriters());
    ~FrameCapture(); // writes the frames still waiting, then ends the writers
    FrameCapture(const FrameCapture&) = delete;
    FrameCapture& operator=(const FrameCapture&) = delete;

    // Makes the directory (and its parents) when it is missing and checks that a file can
    // be made in it; starts the writers. False after reporting, and nothing is captured.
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
    unsigned writers() const { return writerCount_; }
    std::size_t queueLimit() const { return framesWaitingPerWriter * writerCount_; }

private:
    struct Frame {
        uint64_t sequence = 0; // the order of capture, from 0: the order the files are named in
        uint64_t number = 0;
        int width = 0;
        int height = 0;
        std::vector<uint8_t> bgra; // rows from the bottom up, as GL reads them
    };
    // A frame a writer is done with, waiting for its predecessors to take their names.
    struct Finished {
        uint64_t number = 0;
        bool attempted = false; // false: the capture had ended when its turn came
        std::string problem;    // "" when its hidden file is whole
    };

    void writerLoop();
    void nameFinishedFrames(std::unique_lock<std::mutex>& lock);
    void fail(const std::string& problem);

    std::string directory_;
    uint32_t every_;
    ProblemHandler onProblem_;
    unsigned writerCount_;

    mutable std::mutex mutex_;
    std::condition_variable queued_;          // the writers wait for frames or the end
    std::condition_variable written_;         // the frame loop waits for room
    std::deque<Frame> queue_;                 // guarded by mutex_
    std::map<uint64_t, Finished> finished_;   // by sequence; guarded
    std::vector<std::vector<uint8_t>> spare_; // pixel buffers to reuse; guarded
    uint64_t nextSequence_ = 0;               // guarded
    uint64_t nextToName_ = 0;                 // the sequence whose file is renamed next; guarded
    bool naming_ = false;                     // a writer is renaming finished files; guarded
    bool started_ = false;                    // guarded
    bool stopping_ = false;                   // guarded
    bool failed_ = false;                     // guarded
    uint64_t writtenCount_ = 0;               // guarded
    uint64_t waits_ = 0;                      // guarded
    std::vector<std::thread> writers_;
};

} // namespace vn
