#include "engine/desktop/FramePacer.h"

#include <chrono>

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

FramePacer::FramePacer() : clock_(&FramePacer::steadyTicks) {}

FramePacer::FramePacer(Clock clock) : clock_(clock ? std::move(clock) : Clock(&FramePacer::steadyTicks)) {}

void FramePacer::start() { last_ = clock_(); }

bool FramePacer::frameDue()
{
    const int64_t now = clock_();
    if (now - last_ > intervalTicks_) {
        last_ = now;
        return true;
    }
    return false;
}

}  // namespace vn
