/*
 * Bends the progress of a wrapped interval action. Each update turns t into e(t) and hands it to
 * updateInner, which drives the inner action's update directly; the inner action's own step is not
 * called here. Starting and stopping are forwarded too, so the inner action has its target while
 * the ease runs. clone and reverse wrap what the inner action's own clone or reverse returns, and
 * a null from there makes create fail. Back and elastic curves leave the range 0 to 1, so an inner
 * action must cope with progress slightly below 0 or above 1.
 */
#include "engine/runtime/ActionEase.h"

#include <cmath>

#include "engine/runtime/Log.h"

namespace vn {

namespace {

constexpr float pi = 3.1415927f;
constexpr float halfPi = 1.5707964f;
constexpr float twoPi = pi * 2.0f;
// Sets how far the back curves swing past their ends: with 1.70158 the dip of EaseBackIn reaches
// about -0.1, near t = 0.42.
constexpr float backOvershoot = 1.70158f;
constexpr float backInOutOvershoot = backOvershoot * 1.525f; // 2.5949094
constexpr float elasticInOutDefaultPeriod = 0.45f;           // used when the period is 0

// An elastic curve divides by its period: 0 would make every position NaN.
float checkedPeriod(const char* className, float period)
{
    // Only an exact 0 is replaced; a negative period passes through unchanged.
    if (period == 0.0f) {
        engineLog("%s: period 0 is not allowed, using %.1f", className, EaseElastic::defaultPeriod);
        return EaseElastic::defaultPeriod;
    }
    return period;
}

} // namespace

// ---------------------------------------------------------------------------------------
// ActionEase

ActionEase* ActionEase::create(ActionInterval* action)
{
    return createAutoreleased<ActionEase>([&](ActionEase* ease) { return ease->initWithAction(action); });
}

bool ActionEase::initWithAction(ActionInterval* action)
{
    // Must come before the duration is read through the pointer.
    if (action == nullptr) {
        engineLog("ActionEase: cannot ease a null action");
        return false;
    }
    // The duration is taken once, here; changing the inner action's duration later does not change
    // the ease's.
    if (!initWithDuration(action->duration()))
        return false;
    inner_ = action;
    return true;
}

void ActionEase::startWithTarget(Node* target)
{
    // The base goes first because it sets target_, which the next line passes on.
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target_);
}

void ActionEase::stop()
{
    // The inner action is stopped while the ease still has its target; the base call then clears
    // it.
    inner_->stop();
    ActionInterval::stop();
}

void ActionEase::updateInner(float easedTime)
{
    inner_->update(easedTime);
}

void ActionEase::update(float t)
{
    updateInner(t);
}

ActionEase* ActionEase::clone() const
{
    return create(inner_->clone());
}

ActionEase* ActionEase::reverse() const
{
    return create(inner_->reverse());
}

// Every ease class: create, clone and reverse.
#define VN_DEFINE_EASE(Name, Reverse)                                                                        \
    Name* Name::create(ActionInterval* action)                                                               \
    {                                                                                                        \
        return createAutoreleased<Name>([&](Name* ease) { return ease->initWithAction(action); });           \
    }                                                                                                        \
    Name* Name::clone() const                                                                                \
    {                                                                                                        \
        return create(inner_->clone());                                                                      \
    }                                                                                                        \
    ActionEase* Name::reverse() const                                                                        \
    {                                                                                                        \
        return Reverse::create(inner_->reverse());                                                           \
    }

// The second name is the ease used by reverse. In pairs with Out because running backwards needs 1
// - e(1 - t): EaseSineIn gives 0.293 at t = 0.5 and EaseSineOut gives 0.707. The InOut curves are
// symmetric about their middle, so they pair with themselves.
VN_DEFINE_EASE(EaseExponentialIn, EaseExponentialOut)
VN_DEFINE_EASE(EaseExponentialOut, EaseExponentialIn)
VN_DEFINE_EASE(EaseExponentialInOut, EaseExponentialInOut)
VN_DEFINE_EASE(EaseSineIn, EaseSineOut)
VN_DEFINE_EASE(EaseSineOut, EaseSineIn)
VN_DEFINE_EASE(EaseSineInOut, EaseSineInOut)
VN_DEFINE_EASE(EaseBackIn, EaseBackOut)
VN_DEFINE_EASE(EaseBackOut, EaseBackIn)
VN_DEFINE_EASE(EaseBackInOut, EaseBackInOut)
VN_DEFINE_EASE(EaseBounceIn, EaseBounceOut)
VN_DEFINE_EASE(EaseBounceOut, EaseBounceIn)
VN_DEFINE_EASE(EaseBounceInOut, EaseBounceInOut)

#undef VN_DEFINE_EASE

// ---------------------------------------------------------------------------------------
// Exponential, sine and back curves

void EaseExponentialIn::update(float t)
{
    // At t = 0 the formula would give 2^-10 - 0.001, slightly below zero, so the start is set
    // exactly.
    updateInner(t == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f);
}

void EaseExponentialOut::update(float t)
{
    // At t = 1 the formula stops at 1 - 2^-10, about 0.999; the exact 1 lets the inner action
    // reach its end.
    updateInner(t == 1.0f ? 1.0f : 1.0f - std::pow(2.0f, -10.0f * t));
}

void EaseExponentialInOut::update(float t)
{
    // u runs from 0 to 2, one unit per half. Both branches give 0.5 at u = 1, so the curve has no
    // jump there.
    const float u = t * 2.0f;
    if (u < 1.0f)
        updateInner(0.5f * std::pow(2.0f, 10.0f * (u - 1.0f)));
    else
        updateInner(0.5f * (2.0f - std::pow(2.0f, -10.0f * (u - 1.0f))));
}

void EaseSineIn::update(float t)
{
    updateInner(1.0f - std::cos(t * halfPi));
}

void EaseSineOut::update(float t)
{
    updateInner(std::sin(t * halfPi));
}

void EaseSineInOut::update(float t)
{
    // Half a cosine wave, scaled to rise from 0 to 1: t = 0.25 gives 0.146 and t = 0.5 gives 0.5.
    updateInner(-0.5f * (std::cos(pi * t) - 1.0f));
}

void EaseBackIn::update(float t)
{
    // Negative until t is about 0.63, so the inner action first moves backwards: t = 0.5 gives
    // -0.088.
    updateInner(t * t * ((backOvershoot + 1.0f) * t - backOvershoot));
}

void EaseBackOut::update(float t)
{
    // u runs from -1 to 0, which mirrors EaseBackIn: t = 0.5 gives 1.088, beyond the end, before
    // settling at 1.
    const float u = t - 1.0f;
    updateInner(u * u * ((backOvershoot + 1.0f) * u + backOvershoot) + 1.0f);
}

void EaseBackInOut::update(float t)
{
    const float u = t * 2.0f;
    if (u < 1.0f) {
        updateInner(0.5f * u * u * ((backInOutOvershoot + 1.0f) * u - backInOutOvershoot));
    } else {
        // v runs from -1 to 0 over the second half. At v = -1 the result is 0.5, which is also
        // where the first branch ends.
        const float v = u - 2.0f;
        updateInner(0.5f * v * v * ((backInOutOvershoot + 1.0f) * v + backInOutOvershoot) + 1.0f);
    }
}

// ---------------------------------------------------------------------------------------
// Bounce

float EaseBounce::bounceTime(float t)
{
    // Thresholds in double precision, offsets as floats.
    if (t < 1.0 / 2.75)
        return 7.5625f * t * t;
    // Each later arc is the same parabola, shifted to its own lowest point and lifted. This one is
    // lowest at t = 1.5 / 2.75 with 0.75 and reaches 1 at both edges, since 7.5625 is 2.75
    // squared: 7.5625 * (0.5 / 2.75)^2 = 0.25. The arcs therefore join at 1, and the thresholds,
    // shifts and lifts must be changed together.
    if (t < 2.0 / 2.75) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5 / 2.75) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

void EaseBounceIn::update(float t)
{
    // The bounce curve turned around in both time and value, so the small bounces come first.
    updateInner(1.0f - bounceTime(1.0f - t));
}

void EaseBounceOut::update(float t)
{
    updateInner(bounceTime(t));
}

void EaseBounceInOut::update(float t)
{
    // Each half runs a whole bounce curve at double speed and half height: t = 0.25 gives 0.117
    // and t = 0.75 gives 0.883, which add up to 1.
    if (t < 0.5f)
        updateInner((1.0f - bounceTime(1.0f - t * 2.0f)) * 0.5f);
    else
        updateInner(bounceTime(t * 2.0f - 1.0f) * 0.5f + 0.5f);
}

// ---------------------------------------------------------------------------------------
// Elastic

bool EaseElastic::initWithAction(ActionInterval* action, float period)
{
    // Stored as given; replacing a 0 is left to the create functions, because EaseElasticInOut
    // accepts it.
    period_ = period;
    return ActionEase::initWithAction(action);
}

EaseElasticIn* EaseElasticIn::create(ActionInterval* action, float period)
{
    return createAutoreleased<EaseElasticIn>([&](EaseElasticIn* ease) {
        return ease->initWithAction(action, checkedPeriod("EaseElasticIn", period));
    });
}

EaseElasticOut* EaseElasticOut::create(ActionInterval* action, float period)
{
    return createAutoreleased<EaseElasticOut>([&](EaseElasticOut* ease) {
        return ease->initWithAction(action, checkedPeriod("EaseElasticOut", period));
    });
}

EaseElasticInOut* EaseElasticInOut::create(ActionInterval* action, float period)
{
    // Period 0 is allowed here: the first update replaces it by 0.45.
    return createAutoreleased<EaseElasticInOut>(
        [&](EaseElasticInOut* ease) { return ease->initWithAction(action, period); });
}

EaseElasticIn* EaseElasticIn::clone() const
{
    return create(inner_->clone(), period_);
}

EaseElasticOut* EaseElasticOut::clone() const
{
    return create(inner_->clone(), period_);
}

EaseElasticInOut* EaseElasticInOut::clone() const
{
    // A period still at 0 is copied as 0, and the clone then replaces it in its own update.
    return create(inner_->clone(), period_);
}

ActionEase* EaseElasticIn::reverse() const
{
    return EaseElasticOut::create(inner_->reverse(), period_);
}

ActionEase* EaseElasticOut::reverse() const
{
    return EaseElasticIn::create(inner_->reverse(), period_);
}

ActionEase* EaseElasticInOut::reverse() const
{
    return EaseElasticInOut::create(inner_->reverse(), period_);
}

void EaseElasticIn::update(float t)
{
    // The ends are passed on exactly: with period 0.3 the formula would start at about -0.0005
    // instead of 0.
    if (t == 0.0f || t == 1.0f) {
        updateInner(t);
        return;
    }
    // A quarter period of shift puts the sine at -1 when u = 0, so the curve arrives at 1 whatever
    // the nonzero period.
    const float s = period_ / 4.0f;
    const float u = t - 1.0f;
    updateInner(-std::pow(2.0f, 10.0f * u) * std::sin((u - s) * twoPi / period_));
}

void EaseElasticOut::update(float t)
{
    if (t == 0.0f || t == 1.0f) {
        updateInner(t);
        return;
    }
    const float s = period_ / 4.0f;
    // The swing around 1 shrinks as t grows. The quarter-period shift makes the sine -1 at t = 0,
    // so the curve leaves from 0.
    updateInner(std::pow(2.0f, -10.0f * t) * std::sin((t - s) * twoPi / period_) + 1.0f);
}

void EaseElasticInOut::update(float t)
{
    if (t == 0.0f || t == 1.0f) {
        updateInner(t);
        return;
    }
    // Must precede the divisions by period_. Updates at exactly 0 or 1 return above and leave the
    // 0 in place; once replaced, period(), clone and reverse see 0.45.
    if (period_ == 0.0f)
        period_ = elasticInOutDefaultPeriod;
    const float s = period_ / 4.0f;
    // u runs from -1 to 1 with the halves meeting at 0, where the sine is -1 and both branches
    // give 0.5.
    const float u = t * 2.0f - 1.0f;
    if (u < 0.0f)
        updateInner(-0.5f * std::pow(2.0f, 10.0f * u) * std::sin((u - s) * twoPi / period_));
    else
        updateInner(std::pow(2.0f, -10.0f * u) * std::sin((u - s) * twoPi / period_) * 0.5f + 1.0f);
}

} // namespace vn
