// Interval actions: they run for a duration and map the time passed onto a progress
// t in [0, 1]. Sequences and spawns compose other actions (and retain them); the others
// change one property of their target. Each create() answers a new autoreleased, unstarted
// action (null on bad input, with a log line). Ownership as for every action (Action.h).
#pragma once

#include <initializer_list>
#include <vector>

#include "engine/runtime/Action.h"
#include "engine/runtime/Types.h"

namespace vn {

class ActionInterval : public FiniteTimeAction {
public:
    // A duration of exactly 0 becomes the float epsilon, so t never divides by zero.
    bool initWithDuration(float duration);

    float elapsed() const { return elapsed_; }
    bool isDone() const override;
    // The first step after a start ignores its dt (elapsed stays 0).
    void step(float dt) override;
    void startWithTarget(Node* target) override;

    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override = 0;

protected:
    ActionInterval() = default;

    float elapsed_ = 0.0f;
    bool firstTick_ = true;
};

class Sequence : public ActionInterval {
public:
    // Runs the actions one after another. A null ends the list (so a trailing nullptr is
    // allowed); a null first action gives null; a single action is followed by a no-op.
    template <class... Rest> static Sequence* create(FiniteTimeAction* first, Rest... rest)
    {
        return createFromList({first, static_cast<FiniteTimeAction*>(rest)...});
    }
    // Null for an empty array or one holding a null.
    static Sequence* createWithArray(const std::vector<FiniteTimeAction*>& actions);
    static Sequence* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Sequence* clone() const override;
    // The second action's reverse, then the first's; null if either has none.
    Sequence* reverse() const override;

private:
    template <class U, class Init> friend U* createAutoreleased(Init);
    Sequence() = default;
    static Sequence* createFromList(std::initializer_list<FiniteTimeAction*> actions);
    bool initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    RefPtr<FiniteTimeAction> actions_[2];
    float split_ = 0.0f;     // the share of the duration taken by the first action
    int32_t lastIndex_ = -1; // the action updated last: -1 none yet, 0 or 1
};

class Spawn : public ActionInterval {
public:
    // Runs the actions together; the shorter of a pair is padded with a delay. List rules
    // as for Sequence::create.
    template <class... Rest> static Spawn* create(FiniteTimeAction* first, Rest... rest)
    {
        return createFromList({first, static_cast<FiniteTimeAction*>(rest)...});
    }
    static Spawn* createWithArray(const std::vector<FiniteTimeAction*>& actions);
    static Spawn* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Spawn* clone() const override;
    // Null if either part has no reverse.
    Spawn* reverse() const override;

private:
    template <class U, class Init> friend U* createAutoreleased(Init);
    Spawn() = default;
    static Spawn* createFromList(std::initializer_list<FiniteTimeAction*> actions);
    bool initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    RefPtr<FiniteTimeAction> first_;
    RefPtr<FiniteTimeAction> second_;
};

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);

    void update(float t) override;
    DelayTime* clone() const override;
    DelayTime* reverse() const override;

private:
    template <class U, class Init> friend U* createAutoreleased(Init);
    DelayTime() = default;
};

// Moves by a delta; moves made by others while it runs add up with it.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Point& delta);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    MoveBy* clone() const override;
    MoveBy* reverse() const override;

protected:
    template <class U, class Init> friend U* createAutoreleased(Init);
    MoveBy() = default;
    bool initWithDuration(float duration, const Point& delta);

    Point positionDelta_;
    Point startPosition_;
    Point previousPosition_;
};

class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Point& position);

    void startWithTarget(Node* target) override;
    MoveTo* clone() const override;
    // A MoveBy of the negated delta of the last start ((0,0) before any).
    MoveBy* reverse() const override;

private:
    template <class U, class Init> friend U* createAutoreleased(Init);
    MoveTo() = default;
    bool initWithDuration(float duration, const Point& position);

    Point endPosition_;
};

class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float deltaAngle);
    static RotateBy* create(float duration, float deltaAngleX, float deltaAngleY);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    RotateBy* clone() const override;
    RotateBy* reverse() const override;

private:
    template <class U, class Init> friend U* createAutoreleased(Init);
    RotateBy() = default;
    bool initWithDuration(float duration, float deltaAngleX, float deltaAngleY);

    float deltaAngleX_ = 0.0f; // degrees
    float startAngleX_ = 0.0f;
    float deltaAngleY_ = 0.0f;
    float startAngleY_ = 0.0f;
};

// Turns the short way round (at most 180 degrees either way).
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float angle);
    static RotateTo* create(float duration, float angleX, float angleY);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    RotateTo* clone() const override;
    RotateTo* reverse() const override; // null: not reversible

private:
    template <class U, class Init> friend U* createAutoreleased(Init);
    RotateTo() = default;
    bool initWithDuration(float duration, float angleX, float angleY);

    float targetAngleX_ = 0.0f; // degrees
    float startAngleX_ = 0.0f;
    float diffAngleX_ = 0.0f;
    float targetAngleY_ = 0.0f;
    float startAngleY_ = 0.0f;
    float diffAngleY_ = 0.0f;
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    ScaleTo* clone() const override;
    ScaleTo* reverse() const override; // null: not reversible

private:
    template <class U, class Init> friend U* createAutoreleased(Init);
    ScaleTo() = default;
    bool initWithDuration(float duration, float scaleX, float scaleY);

    float startScaleX_ = 1.0f;
    float startScaleY_ = 1.0f;
    float endScaleX_ = 1.0f;
    float endScaleY_ = 1.0f;
    float deltaX_ = 0.0f;
    float deltaY_ = 0.0f;
};

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    FadeTo* clone() const override;
    FadeTo* reverse() const override; // null: not reversible

private:
    template <class U, class Init> friend U* createAutoreleased(Init);
    FadeTo() = default;
    bool initWithDuration(float duration, uint8_t opacity);

    uint8_t toOpacity_ = 255;
    uint8_t fromOpacity_ = 255;
};

class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, uint8_t red, uint8_t green, uint8_t blue);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    TintTo* clone() const override;
    TintTo* reverse() const override; // null: not reversible

private:
    template <class U, class Init> friend U* createAutoreleased(Init);
    TintTo() = default;
    bool initWithDuration(float duration, ColorRGB color);

    ColorRGB toColor_;
    ColorRGB fromColor_;
};

} // namespace vn
