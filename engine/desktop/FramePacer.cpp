#include "engine/desktop/FramePacer.h"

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

void FramePacer::start() { last_ = clock_(); }

bool FramePacer::frameDue()
{
    const int64_t now = clock_();
    if (now - last_ > intervalTicks_) {
        last_ = now;
        untilDue_ = intervalTicks_ + 1;
        return true;
    }
    untilDue_ = intervalTicks_ + 1 - (now - last_);
    return false;
}

void FramePacer::waitForFrame()
{
    if (sleep_ && untilDue_ > wakeMarginTicks)
        sleep_(untilDue_ - wakeMarginTicks);
    else
        std::this_thread::yield();
}

}  // namespace vn
