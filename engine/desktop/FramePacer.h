// vn::FramePacer: decides when the application loop runs the next frame. A frame is due
// only when strictly more than one interval has passed since the last frame started; the
// new frame starts at the moment that was seen, so a late frame does not make the next
// ones come sooner (no catch-up). Ticks are the steady clock's nanoseconds unless another
// clock is installed (tests do). Owned by the Application; main thread only.
#pragma once

#include <cstdint>
#include <functional>

namespace vn {

class FramePacer {
public:
    using Clock = std::function<int64_t()>;  // monotonic ticks

    // The steady clock, in its own ticks (nanoseconds on Linux).
    static int64_t steadyTicks();
    static int64_t ticksPerSecond();

    FramePacer();
    explicit FramePacer(Clock clock);

    // Ticks between frames; 0 until set, so every pass with any elapsed time runs a frame.
    void setIntervalTicks(int64_t ticks) { intervalTicks_ = ticks; }
    int64_t intervalTicks() const { return intervalTicks_; }

    // Takes the clock's reading as the start of the previous frame.
    void start();
    // Reads the clock once; if a frame is due, it starts now and the answer is true.
    bool frameDue();

    int64_t lastFrameTicks() const { return last_; }

private:
    Clock clock_;
    int64_t intervalTicks_ = 0;
    int64_t last_ = 0;
};

}  // namespace vn
