#include "engine/runtime/Timer.h"

#include "engine/runtime/Scheduler.h"

namespace vn {

Timer::Timer(Scheduler* owner, Object* target, ScheduleSelector callback, float interval, uint32_t repeat,
             float delay)
    : target_(target), runForever_(repeat == repeatForever), useDelay_(delay > 0.0f), repeat_(repeat),
      delay_(delay), interval_(interval), callback_(callback), owner_(owner)
{
}

void Timer::update(float dt)
{
    if (elapsed_ == -1.0f) {
        // The first update only starts the clock, whatever dt is.
        elapsed_ = 0.0f;
        timesExecuted_ = 0;
        return;
    }
    elapsed_ += dt;

    if (runForever_ && !useDelay_) {
        if (elapsed_ >= interval_) {
            fire();
            elapsed_ = 0.0f;
        }
        return;
    }

    if (useDelay_) {
        if (elapsed_ >= delay_) {
            fire();
            elapsed_ -= delay_; // the remainder beyond the delay carries over
            ++timesExecuted_;
            useDelay_ = false;
        }
    } else if (elapsed_ >= interval_) {
        fire();
        elapsed_ = 0.0f;
        ++timesExecuted_;
    }

    // The owner salvages this timer while it runs, so removing it here is safe.
    if (!runForever_ && timesExecuted_ > repeat_ && owner_)
        owner_->unscheduleCallback(callback_, target_);
}

} // namespace vn
