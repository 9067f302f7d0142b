// Repeating actions. Repeat runs an action a given number of times back to back (and is
// itself an interval action, so it nests in sequences and eases); RepeatForever restarts
// its action whenever it ends and is never done, so it runs until removed. Time that
// overshoots the end of one round is carried into the next. Both retain their inner
// action. Ownership as for every action (Action.h).
#pragma once

#include <cstdint>

#include "engine/runtime/ActionInterval.h"

namespace vn {

class Repeat : public ActionInterval {
public:
    // Null (with a log line) for a null action or zero times.
    static Repeat* create(FiniteTimeAction* action, uint32_t times);

    FiniteTimeAction* innerAction() const { return inner_.get(); }
    uint32_t times() const { return times_; }
    // Rounds finished since the last start.
    uint32_t completedRounds() const { return completed_; }

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Repeat* clone() const override;
    Repeat* reverse() const override;

private:
    template <class U, class Init> friend U* createAutoreleased(Init);
    Repeat() = default;
    bool initWithAction(FiniteTimeAction* action, uint32_t times);

    RefPtr<FiniteTimeAction> inner_;
    uint32_t times_ = 1;
    uint32_t completed_ = 0;
};

class RepeatForever : public ActionInterval {
public:
    // Null (with a log line) for a null action.
    static RepeatForever* create(ActionInterval* action);

    ActionInterval* innerAction() const { return inner_.get(); }

    bool isDone() const override; // never
    void startWithTarget(Node* target) override;
    void stop() override;
    // Steps the inner action; when it ends, restarts it with the time left over.
    void step(float dt) override;
    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;

private:
    template <class U, class Init> friend U* createAutoreleased(Init);
    RepeatForever() = default;
    bool initWithAction(ActionInterval* action);

    RefPtr<ActionInterval> inner_;
};

} // namespace vn
