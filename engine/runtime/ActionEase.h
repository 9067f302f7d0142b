// Easing actions: each wraps an interval action (retained) and reshapes its progress curve
// with e(t) before passing it on. The ease runs for its inner action's duration. Each
// create() answers a new autoreleased, unstarted ease, or null (with a log line) for a null
// inner action. Ownership as for every action (Action.h).
#pragma once

#include "engine/runtime/ActionInterval.h"

namespace vn {

class ActionEase : public ActionInterval {
public:
    static ActionEase* create(ActionInterval* action);

    virtual ActionInterval* innerAction() const { return inner_.get(); }

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override; // e(t) = t
    ActionEase* clone() const override;
    ActionEase* reverse() const override;

protected:
    template <class U, class Init> friend U* createAutoreleased(Init);
    ActionEase() = default;
    bool initWithAction(ActionInterval* action);
    // Passes e(t) to the inner action.
    void updateInner(float easedTime);

    RefPtr<ActionInterval> inner_;
};

// Declares one ease class: create(), update() with its curve, clone() and reverse().
#define VN_DECLARE_EASE(Name, Base)                                                                          \
    class Name : public Base {                                                                               \
    public:                                                                                                  \
        static Name* create(ActionInterval* action);                                                         \
        void update(float t) override;                                                                       \
        Name* clone() const override;                                                                        \
        ActionEase* reverse() const override;                                                                \
                                                                                                             \
    private:                                                                                                 \
        template <class U, class Init> friend U* createAutoreleased(Init);                                   \
        Name() = default;                                                                                    \
    };

VN_DECLARE_EASE(EaseExponentialIn, ActionEase)
VN_DECLARE_EASE(EaseExponentialOut, ActionEase)
VN_DECLARE_EASE(EaseExponentialInOut, ActionEase)
VN_DECLARE_EASE(EaseSineIn, ActionEase)
VN_DECLARE_EASE(EaseSineOut, ActionEase)
VN_DECLARE_EASE(EaseSineInOut, ActionEase)
VN_DECLARE_EASE(EaseBackIn, ActionEase)
VN_DECLARE_EASE(EaseBackOut, ActionEase)
VN_DECLARE_EASE(EaseBackInOut, ActionEase)

// Adds the bounce curve.
class EaseBounce : public ActionEase {
public:
    // The bouncing curve from 0 to 1 that the three bounce eases are built from.
    static float bounceTime(float t);

protected:
    EaseBounce() = default;
};

VN_DECLARE_EASE(EaseBounceIn, EaseBounce)
VN_DECLARE_EASE(EaseBounceOut, EaseBounce)
VN_DECLARE_EASE(EaseBounceInOut, EaseBounce)

#undef VN_DECLARE_EASE

// Adds the oscillation period (seconds of progress per swing, 0.3 by default).
class EaseElastic : public ActionEase {
public:
    static constexpr float defaultPeriod = 0.3f;

    float period() const { return period_; }
    void setPeriod(float period) { period_ = period; }

protected:
    EaseElastic() = default;
    bool initWithAction(ActionInterval* action, float period);

    float period_ = defaultPeriod;
};

#define VN_DECLARE_ELASTIC_EASE(Name)                                                                        \
    class Name : public EaseElastic {                                                                        \
    public:                                                                                                  \
        static Name* create(ActionInterval* action, float period = defaultPeriod);                           \
        void update(float t) override;                                                                       \
        Name* clone() const override;                                                                        \
        ActionEase* reverse() const override;                                                                \
                                                                                                             \
    private:                                                                                                 \
        template <class U, class Init> friend U* createAutoreleased(Init);                                   \
        Name() = default;                                                                                    \
    };

VN_DECLARE_ELASTIC_EASE(EaseElasticIn)
VN_DECLARE_ELASTIC_EASE(EaseElasticOut)
// With period 0 the first update stores 0.45 as the period.
VN_DECLARE_ELASTIC_EASE(EaseElasticInOut)

#undef VN_DECLARE_ELASTIC_EASE

} // namespace vn
