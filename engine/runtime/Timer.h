// vn::Timer: one scheduled member-function call of a target, owned by the scheduler's
// timer record of that target (the record's array holds the only reference). The timer
// does not retain its target: the scheduler's record does. Main thread only.
#pragma once

#include <cstdint>

#include "engine/runtime/Object.h"

namespace vn {

class Scheduler;

// A member function of an engine object taking the seconds since its last call. Pointers
// to members compare equal exactly when they name the same function, which is what lets
// the scheduler find "the same callback" again.
using ScheduleSelector = void (Object::*)(float);
#define VN_SCHEDULE_SELECTOR(memberFunction) static_cast<::vn::ScheduleSelector>(&memberFunction)

class Timer : public Object {
public:
    static constexpr uint32_t repeatForever = 0xFFFFFFFEu;

    // owner: the scheduler that holds the timer; it is asked to remove the timer once the
    // repeats are used up.
    Timer(Scheduler* owner, Object* target, ScheduleSelector callback, float interval, uint32_t repeat,
          float delay);

    // -1 elapsed: the first update only starts the clock. Afterwards the callback gets the
    // time accumulated since its last call.
    void update(float dt) override;

    Object* target() const { return target_; }
    ScheduleSelector callback() const { return callback_; }
    float interval() const { return interval_; }
    void setInterval(float interval) { interval_ = interval; }
    float elapsed() const { return elapsed_; }
    float delay() const { return delay_; }
    uint32_t repeat() const { return repeat_; }
    uint32_t timesExecuted() const { return timesExecuted_; }
    bool runsForever() const { return runForever_; }

private:
    void fire() { (target_->*callback_)(elapsed_); }

    Object* target_;
    float elapsed_ = -1.0f;
    bool runForever_;
    bool useDelay_;
    uint32_t timesExecuted_ = 0;
    uint32_t repeat_;
    float delay_;
    float interval_;
    ScheduleSelector callback_;
    Scheduler* owner_; // not retained: the scheduler outlives its timers
};

} // namespace vn
