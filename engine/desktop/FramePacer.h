// vn::FramePacer: decides when the application loop runs the next frame, and lets the loop
// wait for it without spinning a core. A frame is due only when strictly more than one
// interval has passed since the last frame started; the new frame starts at the moment
// that was seen, so a late frame does not make the next ones come sooner (no catch-up).
// Between frames the loop sleeps until shortly before the next one is due and yields the
// processor for the rest; how long before follows how late the sleeps wake, so a loaded
// machine spins a little longer and an idle one hardly at all. Ticks are the steady clock's
// nanoseconds unless another clock is installed (tests do). Owned by the Application; main
// thread only.
#pragma once

#include <cstdint>
#include <functional>

namespace vn {

class FramePacer {
public:
    using Clock = std::function<int64_t()>;           // monotonic ticks
    using Sleep = std::function<void(int64_t ticks)>; // gives up the processor for that long

    // How long before a frame is due a sleep ends (the loop yields from then on, so a sleep
    // that wakes late by less still gives a punctual frame): twice the smoothed lateness
    // of the sleeps so far plus 0.1 ms, within these bounds; 1 ms at first.
    static constexpr int64_t minimumWakeMarginTicks = 100000;  // 0.1 ms
    static constexpr int64_t maximumWakeMarginTicks = 2000000; // 2 ms
    static constexpr int64_t initialWakeMarginTicks = 1000000; // 1 ms

    // The steady clock, in its own ticks (nanoseconds on Linux).
    static int64_t steadyTicks();
    static int64_t ticksPerSecond();

    // The steady clock, with real sleeps.
    FramePacer();
    // Another clock; sleep sleeps in its ticks (empty: the loop only yields between frames).
    explicit FramePacer(Clock clock, Sleep sleep = {});

    // Ticks between frames; 0 until set, so every pass with any elapsed time runs a frame.
    void setIntervalTicks(int64_t ticks) { intervalTicks_ = ticks; }
    int64_t intervalTicks() const { return intervalTicks_; }

    // Takes the clock's reading as the start of the previous frame.
    void start();
    // Reads the clock once; if a frame is due, it starts now and the answer is true.
    bool frameDue();
    // After frameDue() said no: sleeps until wakeMarginTicks() before the next frame is
    // due, or only yields the processor once it is nearer than that. Does not read the
    // clock; the next frameDue() sees how late the sleep woke.
    void waitForFrame();
    int64_t wakeMarginTicks() const { return margin_; }
    // Ticks from the last frameDue() reading until a frame is due (at least 1 after a no).
    int64_t ticksUntilDue() const { return untilDue_; }

    int64_t lastFrameTicks() const { return last_; }

private:
    Clock clock_;
    Sleep sleep_;
    int64_t intervalTicks_ = 0;
    int64_t last_ = 0;
    int64_t untilDue_ = 0;
    int64_t reading_ = 0; // the last frameDue() reading
    int64_t wakeAt_ = -1; // when the pending sleep should end; -1: none
    int64_t lateness_ = (initialWakeMarginTicks - minimumWakeMarginTicks) / 2; // smoothed
    int64_t margin_ = initialWakeMarginTicks;
};

} // namespace vn
