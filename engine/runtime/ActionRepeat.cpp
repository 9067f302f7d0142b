/*
 * Plays one inner action over and over, driven in two different ways. Repeat gets a t that spans
 * all its rounds, works out which rounds have ended and gives the inner action its own share from
 * 0 to 1. RepeatForever passes the frame time on, so the inner action keeps its own clock and is
 * restarted once it reports that it is done. In both, startWithTarget has to run before stepping,
 * because it is what starts the first round.
 */
#include "engine/runtime/ActionRepeat.h"

#include <cmath>

#include "engine/runtime/Log.h"

namespace vn {

// ---------------------------------------------------------------------------------------
// Repeat

Repeat* Repeat::create(FiniteTimeAction* action, uint32_t times)
{
    return createAutoreleased<Repeat>([&](Repeat* repeat) { return repeat->initWithAction(action, times); });
}

bool Repeat::initWithAction(FiniteTimeAction* action, uint32_t times)
{
    if (action == nullptr) {
        engineLog("Repeat: cannot repeat a null action");
        return false;
    }
    if (times == 0) {
        engineLog("Repeat: times must be at least 1");
        return false;
    }
    // The duration covers all rounds: a 0.5 second action repeated 3 times lasts 1.5 seconds, and
    // update splits t back into rounds.
    if (!initWithDuration(action->duration() * static_cast<float>(times)))
        return false;
    inner_ = action;
    times_ = times;
    return true;
}

void Repeat::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    completed_ = 0;
    inner_->startWithTarget(target);
}

void Repeat::stop()
{
    // After the last round update has already stopped the inner action and not restarted it, so it
    // must not be stopped twice.
    if (completed_ < times_)
        inner_->stop();
    ActionInterval::stop();
}

void Repeat::update(float t)
{
    // t over the whole repeat, in rounds: 2.25 is a quarter into the third round.
    const float rounds = t * static_cast<float>(times_);
    // Finish every round that ended by now (a long frame may end several), then carry the
    // rest into the current one.
    while (completed_ < times_ && rounds >= static_cast<float>(completed_ + 1)) {
        // With 4 rounds and none completed, t = 0.5625 gives rounds = 2.25: two passes bring
        // rounds one and two to their exact end, then the update after the loop puts round three
        // at 0.25.
        inner_->update(1.0f);
        inner_->stop();
        ++completed_;
        if (completed_ < times_)
            inner_->startWithTarget(target_);
    }
    if (completed_ < times_)
        inner_->update(rounds - static_cast<float>(completed_));
}

Repeat* Repeat::clone() const
{
    // The copy needs its own inner action, since an action holds the progress of its run.
    FiniteTimeAction* inner = inner_->clone();
    return inner == nullptr ? nullptr : create(inner, times_);
}

Repeat* Repeat::reverse() const
{
    FiniteTimeAction* inner = inner_->reverse();
    if (inner == nullptr) {
        engineLog("Repeat: cannot reverse, the action has no reverse");
        return nullptr;
    }
    return create(inner, times_);
}

// ---------------------------------------------------------------------------------------
// RepeatForever

RepeatForever* RepeatForever::create(ActionInterval* action)
{
    return createAutoreleased<RepeatForever>(
        [&](RepeatForever* repeat) { return repeat->initWithAction(action); });
}

bool RepeatForever::initWithAction(ActionInterval* action)
{
    if (action == nullptr) {
        engineLog("RepeatForever: cannot repeat a null action");
        return false;
    }
    if (!initWithDuration(action->duration()))
        return false;
    inner_ = action;
    return true;
}

bool RepeatForever::isDone() const
{
    return false;
}

void RepeatForever::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::stop()
{
    inner_->stop();
    ActionInterval::stop();
}

// Only the inner action's time advances here; the base class step is bypassed.
void RepeatForever::step(float dt)
{
    inner_->step(dt);
    if (!inner_->isDone())
        return;
    // An elapsed time of 3.25 on a 1 second action overshoots by 2.25; fmod leaves 0.25 to play in
    // the new round.
    float overshoot = inner_->elapsed() - inner_->duration();
    // One restart per frame: a frame longer than a whole round skips the rounds it covered.
    if (overshoot > inner_->duration())
        overshoot = std::fmod(overshoot, inner_->duration());
    inner_->startWithTarget(target_);
    inner_->step(0.0f); // the first tick of a start takes no time
    inner_->step(overshoot);
}

RepeatForever* RepeatForever::clone() const
{
    ActionInterval* inner = inner_->clone();
    return inner == nullptr ? nullptr : create(inner);
}

RepeatForever* RepeatForever::reverse() const
{
    ActionInterval* inner = inner_->reverse();
    if (inner == nullptr) {
        engineLog("RepeatForever: cannot reverse, the action has no reverse");
        return nullptr;
    }
    return create(inner);
}

} // namespace vn
