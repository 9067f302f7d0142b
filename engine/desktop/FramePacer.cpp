/*
 * Paces frames through alternating calls: frameDue() reads the clock and stores the reading and
 * the time left, and waitForFrame() plans its sleep from those two values. The next frameDue()
 * measures how late that sleep ended and adjusts the margin.
 */
#include "engine/desktop/FramePacer.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace vn {

int64_t FramePacer::steadyTicks()
{
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

int64_t FramePacer::ticksPerSecond()
{
    using Period = std::chrono::steady_clock::period;
    return Period::den / Period::num;
}

namespace {
void sleepSteadyTicks(int64_t ticks)
{
    std::this_thread::sleep_for(std::chrono::steady_clock::duration(ticks));
}
} // namespace

FramePacer::FramePacer() : clock_(&FramePacer::steadyTicks), sleep_(&sleepSteadyTicks) {}

FramePacer::FramePacer(Clock clock, Sleep sleep)
    : clock_(clock ? std::move(clock) : Clock(&FramePacer::steadyTicks)), sleep_(std::move(sleep))
{
}

void FramePacer::start()
{
    last_ = clock_();
}

bool FramePacer::frameDue()
{
    const int64_t now = clock_();
    if (wakeAt_ >= 0) {
        // A sleep ended: its lateness, smoothed over the last few, sets the next margin.
        const int64_t late = std::clamp<int64_t>(now - wakeAt_, 0, maximumWakeMarginTicks);
        // From the initial 450000, a wake 50000 ticks late gives 400000, and the margin becomes 2
        // * 400000 + 100000 = 900000.
        lateness_ += (late - lateness_) / 8;
        margin_ = std::clamp<int64_t>(2 * lateness_ + minimumWakeMarginTicks, minimumWakeMarginTicks,
                                      maximumWakeMarginTicks);
        wakeAt_ = -1;
    }
    reading_ = now;
    if (now - last_ > intervalTicks_) {
        last_ = now;
        // The extra tick matches the strict comparison: with an interval of 100, a frame is due at
        // 101.
        untilDue_ = intervalTicks_ + 1;
        return true;
    }
    untilDue_ = intervalTicks_ + 1 - (now - last_);
    return false;
}

void FramePacer::waitForFrame()
{
    if (sleep_ && untilDue_ > margin_) {
        // With 16000000 ticks left and a margin of 1000000 it sleeps 15000000.
        const int64_t ticks = untilDue_ - margin_;
        wakeAt_ = reading_ + ticks;
        sleep_(ticks);
    } else {
        std::this_thread::yield();
    }
}

} // namespace vn
