// vn::Action: the base of everything that changes a node over time. FiniteTimeAction adds
// a duration. An action is created unstarted, handed to the ActionManager (through
// Node::runAction), which retains it, starts it on its target and steps it every frame
// until it is done. An action does not retain its target: the manager's entry does.
// Main thread only.
//
//     auto* move = MoveBy::create(0.5f, Point(100, 0));
//     auto* seq = Sequence::create(move, DelayTime::create(1.0f), move->reverse(), nullptr);
//     seq->setTag(7);
//     sprite->runAction(EaseSineInOut::create(seq));
//     sprite->actionManager()->removeActionByTag(7, sprite);
#pragma once

#include <cstdint>
#include <string>

#include "engine/runtime/Clonable.h"
#include "engine/runtime/Object.h"

namespace vn {

class Node;

class Action : public Object, public Clonable {
public:
    static constexpr int32_t invalidTag = -1;

    // Progress: t runs from 0 (start) to 1 (end). Does nothing in the base.
    void update(float t) override;

    // "<Action | Tag = %d" (no closing bracket: subclasses may append).
    virtual std::string description() const;
    Action* clone() const override = 0;
    // A new autoreleased action doing the opposite, or null when the action has none.
    virtual Action* reverse() const = 0;
    virtual bool isDone() const;
    // Remembers target as the initial and current target; subclasses read the node's start
    // state here. Running the same action again restarts it.
    virtual void startWithTarget(Node* target);
    // Clears the current target; the action no longer touches the node.
    virtual void stop();
    // Advances by dt seconds (called once per frame by the manager).
    virtual void step(float dt);

    Node* target() const { return target_; }
    Node* initialTarget() const { return initialTarget_; }
    int32_t tag() const { return tag_; }
    void setTag(int32_t tag) { tag_ = tag; }

protected:
    Action() = default;

    Node* initialTarget_ = nullptr; // not retained
    Node* target_ = nullptr;        // not retained; null while not running
    int32_t tag_ = invalidTag;
};

class FiniteTimeAction : public Action {
public:
    float duration() const { return duration_; }
    void setDuration(float duration) { duration_ = duration; }

    FiniteTimeAction* clone() const override = 0;
    FiniteTimeAction* reverse() const override = 0;

protected:
    FiniteTimeAction() = default;

    float duration_ = 0.0f; // seconds
};

} // namespace vn
