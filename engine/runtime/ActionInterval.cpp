/*
 * Drives actions that last for a time: step() turns elapsed time into a progress t between 0 and 1
 * and passes it to the virtual update(), which applies it. startWithTarget() has to run before the
 * updates, because it records the values they interpolate from. Sequence and Spawn call
 * startWithTarget(), update() and stop() on their parts directly and never step them, so time is
 * counted in the outermost action alone. Longer lists are built as nested pairs, and clone() and
 * reverse() make new actions from the stored settings.
 */
#include "engine/runtime/ActionInterval.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/runtime/ActionInstant.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Node.h"

namespace vn {

namespace {

// Truncates like the integer conversion of the colour and opacity channels.
uint8_t lerpByte(uint8_t from, uint8_t to, float t)
{
    // The arithmetic is done in float so that a falling channel can have a negative difference.
    // From 255 to 0 at t = 0.5 gives 127.5, stored as 127; at t = 1 the result is exactly the end
    // value.
    return static_cast<uint8_t>(
        static_cast<int>((static_cast<float>(to) - static_cast<float>(from)) * t + static_cast<float>(from)));
}

// Folds a list into nested pairs: ((a1, a2), a3)...; a single action is paired with a no-op.
template <class Pair> Pair* foldPairs(const char* className, const std::vector<FiniteTimeAction*>& actions)
{
    if (actions.empty()) {
        engineLog("%s: no actions to run", className);
        return nullptr;
    }
    // The whole list is checked before anything is paired, so a bad entry near the end leaves no
    // half-built chain.
    if (std::find(actions.begin(), actions.end(), nullptr) != actions.end()) {
        engineLog("%s: the list of actions holds a null action", className);
        return nullptr;
    }
    // Both pair classes need two parts, so a lone action gets a filler partner.
    if (actions.size() == 1)
        return Pair::createWithTwoActions(actions[0], ExtraAction::create());
    Pair* folded = Pair::createWithTwoActions(actions[0], actions[1]);
    // Three actions of 1, 2 and 3 seconds become a pair of 3 and 3 seconds, whose first part is
    // itself a pair of 1 and 2. A failed pairing ends the loop and returns null.
    for (std::size_t i = 2; folded != nullptr && i < actions.size(); ++i)
        folded = Pair::createWithTwoActions(folded, actions[i]);
    return folded;
}

// A null ends a list given as arguments; a null first action is an error.
std::vector<FiniteTimeAction*> untilNull(std::initializer_list<FiniteTimeAction*> list)
{
    std::vector<FiniteTimeAction*> actions;
    for (FiniteTimeAction* a : list) {
        // Anything after the first null is dropped: {a, b, null, c} yields a and b.
        if (a == nullptr)
            break;
        actions.push_back(a);
    }
    return actions;
}

} // namespace

// ---------------------------------------------------------------------------------------
// ActionInterval

bool ActionInterval::initWithDuration(float duration)
{
    // Only an exact zero is replaced. Sequence::startWithTarget() also relies on this, since it
    // divides by duration_ directly.
    duration_ = duration == 0.0f ? FLT_EPSILON : duration;
    elapsed_ = 0.0f;
    firstTick_ = true;
    return true;
}

// elapsed_ advances only in step(). A part driven by a Sequence or Spawn stays at 0 and so does
// not report itself done here while its duration is positive.
bool ActionInterval::isDone() const
{
    return elapsed_ >= duration_;
}

void ActionInterval::step(float dt)
{
    // The first call shows the starting state at t = 0 whatever its dt. With a duration of 1 and
    // steps of 0.25, t runs 0, 0.25, 0.5, 0.75, 1, so the fifth step finishes it.
    if (firstTick_) {
        firstTick_ = false;
        elapsed_ = 0.0f;
    } else {
        elapsed_ += dt;
    }
    // The lower bound also covers a negative duration, which initWithDuration() lets through. The
    // clamp makes a late last frame land on the end: 1.3 seconds into a 1 second action still
    // gives t = 1.
    float t = elapsed_ / std::max(duration_, FLT_EPSILON);
    update(std::clamp(t, 0.0f, 1.0f));
}

// Resets the clock, so the same object can be run again. Subclasses call this before recording
// their own starting values.
void ActionInterval::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0.0f;
    firstTick_ = true;
}

// ---------------------------------------------------------------------------------------
// Sequence

Sequence* Sequence::createFromList(std::initializer_list<FiniteTimeAction*> list)
{
    if (list.size() == 0 || *list.begin() == nullptr) {
        engineLog("Sequence: the first action is null");
        return nullptr;
    }
    return foldPairs<Sequence>("Sequence", untilNull(list));
}

Sequence* Sequence::createWithArray(const std::vector<FiniteTimeAction*>& actions)
{
    return foldPairs<Sequence>("Sequence", actions);
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second)
{
    if (first == nullptr || second == nullptr) {
        engineLog("Sequence: cannot pair a null action");
        return nullptr;
    }
    return createAutoreleased<Sequence>(
        [&](Sequence* sequence) { return sequence->initWithTwoActions(first, second); });
}

bool Sequence::initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second)
{
    // The total is fixed here from the parts' current durations and is not recomputed later.
    if (!initWithDuration(first->duration() + second->duration()))
        return false;
    actions_[0] = first;
    actions_[1] = second;
    return true;
}

// Neither part is started here. Each starts in update() when its turn comes, so the second one
// reads the target as the first has left it.
void Sequence::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Parts of 1 and 3 seconds give a split of 0.25.
    split_ = actions_[0]->duration() / duration_;
    lastIndex_ = -1;
}

// At most one part is running, because update() stops the old one whenever it switches. With
// lastIndex_ at -1 no part has been started yet.
void Sequence::stop()
{
    if (lastIndex_ != -1)
        actions_[lastIndex_]->stop();
    ActionInterval::stop();
}

// Picks the part that t falls into, closes the other one if needed, then starts and updates the
// chosen part with its own progress. With a split of 0.25, t = 0.125 gives the first part 0.5, and
// t = 0.5 gives the second part (0.5 - 0.25) / 0.75, about 0.33.
void Sequence::update(float t)
{
    int32_t found = 0;
    float localT = 0.0f;
    if (t < split_) {
        found = 0;
        localT = split_ != 0.0f ? t / split_ : 1.0f;
        if (lastIndex_ == 1) {
            // The time went backwards: undo the second action first.
            actions_[1]->update(0.0f);
            actions_[1]->stop();
        }
    } else {
        found = 1;
        // A split of 1 leaves the second part no share of the time. It then goes straight to its
        // end, which also avoids dividing zero by zero.
        localT = split_ == 1.0f ? 1.0f : (t - split_) / (1.0f - split_);
        if (lastIndex_ == -1) {
            // The whole first action passed within one frame: run it to its end.
            actions_[0]->startWithTarget(target_);
            actions_[0]->update(1.0f);
            actions_[0]->stop();
        } else if (lastIndex_ == 0) {
            // The last update of the first part was probably short of its end, so it is completed
            // before the second part starts from that state.
            actions_[0]->update(1.0f);
            actions_[0]->stop();
        }
    }
    // A part that already reports itself done is not updated again while it stays the current one.
    if (found == lastIndex_ && actions_[found]->isDone())
        return;
    // Starting happens only on a change of part. Doing it on every update would record new
    // starting values each frame.
    if (found != lastIndex_)
        actions_[found]->startWithTarget(target_);
    actions_[found]->update(localT);
    lastIndex_ = found;
}

// Clones both parts as well, so the copy shares no running state with this sequence.
Sequence* Sequence::clone() const
{
    FiniteTimeAction* first = actions_[0]->clone();
    FiniteTimeAction* second = actions_[1]->clone();
    if (first == nullptr || second == nullptr)
        return nullptr;
    return createWithTwoActions(first, second);
}

// Reversing works through nested pairs: ((a, b), c) becomes (c', (b', a')). One part without a
// reverse makes the whole chain irreversible.
Sequence* Sequence::reverse() const
{
    FiniteTimeAction* second = actions_[1]->reverse();
    FiniteTimeAction* first = actions_[0]->reverse();
    if (second == nullptr || first == nullptr) {
        engineLog("Sequence: cannot reverse, a part has no reverse");
        return nullptr;
    }
    return createWithTwoActions(second, first);
}

// ---------------------------------------------------------------------------------------
// Spawn

Spawn* Spawn::createFromList(std::initializer_list<FiniteTimeAction*> list)
{
    if (list.size() == 0 || *list.begin() == nullptr) {
        engineLog("Spawn: the first action is null");
        return nullptr;
    }
    return foldPairs<Spawn>("Spawn", untilNull(list));
}

Spawn* Spawn::createWithArray(const std::vector<FiniteTimeAction*>& actions)
{
    return foldPairs<Spawn>("Spawn", actions);
}

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second)
{
    if (first == nullptr || second == nullptr) {
        engineLog("Spawn: cannot pair a null action");
        return nullptr;
    }
    return createAutoreleased<Spawn>([&](Spawn* spawn) { return spawn->initWithTwoActions(first, second); });
}

bool Spawn::initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second)
{
    // Durations are read before padding. Parts of 4 and 1 seconds give a spawn of 4, and the
    // second part becomes a sequence of 1 second followed by a 3 second delay.
    const float d1 = first->duration();
    const float d2 = second->duration();
    if (!initWithDuration(std::max(d1, d2)))
        return false;
    // The shorter part waits out the rest, so both parts see the same t.
    if (d1 > d2)
        second = Sequence::createWithTwoActions(second, DelayTime::create(d1 - d2));
    else if (d1 < d2)
        first = Sequence::createWithTwoActions(first, DelayTime::create(d2 - d1));
    // Building the padded sequence can fail and leave a null here, which fails the whole spawn.
    if (first == nullptr || second == nullptr)
        return false;
    first_ = first;
    second_ = second;
    return true;
}

// Both parts start at once, unlike in a Sequence, so both record the target's state from before
// either has changed it.
void Spawn::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    first_->startWithTarget(target);
    second_->startWithTarget(target);
}

void Spawn::stop()
{
    first_->stop();
    second_->stop();
    ActionInterval::stop();
}

// Passes the same t to both. With parts of 4 and 1 seconds, t = 0.125 means 0.125 for the long
// one, while the padding sequence turns it into 0.5 for the short one.
void Spawn::update(float t)
{
    if (first_ != nullptr)
        first_->update(t);
    if (second_ != nullptr)
        second_->update(t);
}

Spawn* Spawn::clone() const
{
    FiniteTimeAction* first = first_->clone();
    FiniteTimeAction* second = second_->clone();
    if (first == nullptr || second == nullptr)
        return nullptr;
    return createWithTwoActions(first, second);
}

// Reversing a padded part puts its delay first, so a short action that ran at the beginning runs
// at the end of the reversed spawn. Both parts already have equal length and need no new padding.
Spawn* Spawn::reverse() const
{
    FiniteTimeAction* first = first_->reverse();
    FiniteTimeAction* second = second_->reverse();
    if (first == nullptr || second == nullptr) {
        engineLog("Spawn: cannot reverse, a part has no reverse");
        return nullptr;
    }
    return createWithTwoActions(first, second);
}

// ---------------------------------------------------------------------------------------
// DelayTime

DelayTime* DelayTime::create(float duration)
{
    return createAutoreleased<DelayTime>([&](DelayTime* delay) { return delay->initWithDuration(duration); });
}

// Nothing to apply: the wait comes from the duration alone.
void DelayTime::update(float t)
{
    (void)t;
}

DelayTime* DelayTime::clone() const
{
    return create(duration_);
}

DelayTime* DelayTime::reverse() const
{
    return create(duration_);
}

// ---------------------------------------------------------------------------------------
// MoveBy, MoveTo

MoveBy* MoveBy::create(float duration, const Point& delta)
{
    return createAutoreleased<MoveBy>([&](MoveBy* move) { return move->initWithDuration(duration, delta); });
}

bool MoveBy::initWithDuration(float duration, const Point& delta)
{
    positionDelta_ = delta;
    return ActionInterval::initWithDuration(duration);
}

// Both positions begin equal, so the first update sees no outside movement.
void MoveBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target != nullptr)
        startPosition_ = previousPosition_ = target->position();
}

// Example with a start of (0, 0) and a delta of (100, 0): t = 0.25 puts the node at 25. If other
// code then shifts it to 35, the start becomes 10 and t = 0.5 gives 60. Two moves can therefore
// run on one node together.
void MoveBy::update(float t)
{
    if (target_ == nullptr)
        return;
    // Whatever moved the node since the last update moves the path along with it.
    const Point current = target_->position();
    startPosition_ = startPosition_ + (current - previousPosition_);
    const Point next = startPosition_ + positionDelta_ * t;
    target_->setPosition(next);
    previousPosition_ = next;
}

MoveBy* MoveBy::clone() const
{
    return create(duration_, positionDelta_);
}

MoveBy* MoveBy::reverse() const
{
    return MoveBy::create(duration_, -positionDelta_);
}

MoveTo* MoveTo::create(float duration, const Point& position)
{
    return createAutoreleased<MoveTo>(
        [&](MoveTo* move) { return move->initWithDuration(duration, position); });
}

// Only the destination is known at this point; the delta depends on where the node is at the
// start.
bool MoveTo::initWithDuration(float duration, const Point& position)
{
    endPosition_ = position;
    return ActionInterval::initWithDuration(duration);
}

// The delta is worked out anew at each start, so one action can be run from different places. A
// node at (30, 0) with a destination of (100, 0) gets (70, 0), which the inherited update() then
// applies.
void MoveTo::startWithTarget(Node* target)
{
    MoveBy::startWithTarget(target);
    if (target != nullptr)
        positionDelta_ = endPosition_ - target->position();
}

MoveTo* MoveTo::clone() const
{
    return create(duration_, endPosition_);
}

MoveBy* MoveTo::reverse() const
{
    return MoveBy::create(duration_, -positionDelta_);
}

// ---------------------------------------------------------------------------------------
// RotateBy, RotateTo

RotateBy* RotateBy::create(float duration, float deltaAngle)
{
    return create(duration, deltaAngle, deltaAngle);
}

RotateBy* RotateBy::create(float duration, float deltaAngleX, float deltaAngleY)
{
    return createAutoreleased<RotateBy>(
        [&](RotateBy* rotate) { return rotate->initWithDuration(duration, deltaAngleX, deltaAngleY); });
}

bool RotateBy::initWithDuration(float duration, float deltaAngleX, float deltaAngleY)
{
    deltaAngleX_ = deltaAngleX;
    deltaAngleY_ = deltaAngleY;
    return ActionInterval::initWithDuration(duration);
}

void RotateBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target != nullptr) {
        startAngleX_ = target->rotationX();
        startAngleY_ = target->rotationY();
    }
}

// Angles are computed from the recorded start, so a rotation set by other code during the run is
// overwritten, unlike in MoveBy.
void RotateBy::update(float t)
{
    if (target_ == nullptr)
        return;
    target_->setRotationX(startAngleX_ + deltaAngleX_ * t);
    target_->setRotationY(startAngleY_ + deltaAngleY_ * t);
}

RotateBy* RotateBy::clone() const
{
    return create(duration_, deltaAngleX_, deltaAngleY_);
}

RotateBy* RotateBy::reverse() const
{
    return create(duration_, -deltaAngleX_, -deltaAngleY_);
}

RotateTo* RotateTo::create(float duration, float angle)
{
    return create(duration, angle, angle);
}

RotateTo* RotateTo::create(float duration, float angleX, float angleY)
{
    return createAutoreleased<RotateTo>(
        [&](RotateTo* rotate) { return rotate->initWithDuration(duration, angleX, angleY); });
}

bool RotateTo::initWithDuration(float duration, float angleX, float angleY)
{
    targetAngleX_ = angleX;
    targetAngleY_ = angleY;
    return ActionInterval::initWithDuration(duration);
}

namespace {
// The start angle within one turn (keeping its sign) and the short way to the target.
void shortestTurn(float current, float targetAngle, float* start, float* diff)
{
    *start = current > 0.0f ? std::fmod(current, 360.0f) : std::fmod(current, -360.0f);
    *diff = targetAngle - *start;
    // From 350 to 10 the plain difference is -340, which becomes +20. From 10 to 350 it is +340,
    // which becomes -20. A half turn of exactly 180 keeps its direction.
    if (*diff > 180.0f)
        *diff -= 360.0f;
    if (*diff < -180.0f)
        *diff += 360.0f;
}
} // namespace

// Each axis picks its own direction. The start is folded into one turn, so a node at 730 degrees
// is written as 10 on the first update.
void RotateTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target == nullptr)
        return;
    shortestTurn(target->rotationX(), targetAngleX_, &startAngleX_, &diffAngleX_);
    shortestTurn(target->rotationY(), targetAngleY_, &startAngleY_, &diffAngleY_);
}

// The final angle can differ from the requested one by a full turn while looking the same: going
// from 350 to 10 ends at 370.
void RotateTo::update(float t)
{
    if (target_ == nullptr)
        return;
    target_->setRotationX(startAngleX_ + diffAngleX_ * t);
    target_->setRotationY(startAngleY_ + diffAngleY_ * t);
}

RotateTo* RotateTo::clone() const
{
    return create(duration_, targetAngleX_, targetAngleY_);
}

// The null also makes reverse() fail for any Sequence or Spawn that contains this action.
RotateTo* RotateTo::reverse() const
{
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// ScaleTo, FadeTo, TintTo

ScaleTo* ScaleTo::create(float duration, float scale)
{
    return create(duration, scale, scale);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY)
{
    return createAutoreleased<ScaleTo>(
        [&](ScaleTo* scale) { return scale->initWithDuration(duration, scaleX, scaleY); });
}

bool ScaleTo::initWithDuration(float duration, float scaleX, float scaleY)
{
    endScaleX_ = scaleX;
    endScaleY_ = scaleY;
    return ActionInterval::initWithDuration(duration);
}

// The end scales are absolute, so the differences are taken from the node's scale at each start.
void ScaleTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target == nullptr)
        return;
    startScaleX_ = target->scaleX();
    startScaleY_ = target->scaleY();
    deltaX_ = endScaleX_ - startScaleX_;
    deltaY_ = endScaleY_ - startScaleY_;
}

void ScaleTo::update(float t)
{
    if (target_ == nullptr)
        return;
    target_->setScaleX(startScaleX_ + deltaX_ * t);
    target_->setScaleY(startScaleY_ + deltaY_ * t);
}

ScaleTo* ScaleTo::clone() const
{
    return create(duration_, endScaleX_, endScaleY_);
}

ScaleTo* ScaleTo::reverse() const
{
    return nullptr;
}

FadeTo* FadeTo::create(float duration, uint8_t opacity)
{
    return createAutoreleased<FadeTo>(
        [&](FadeTo* fade) { return fade->initWithDuration(duration, opacity); });
}

bool FadeTo::initWithDuration(float duration, uint8_t opacity)
{
    toOpacity_ = opacity;
    return ActionInterval::initWithDuration(duration);
}

void FadeTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target != nullptr)
        fromOpacity_ = target->opacity();
}

// Interpolates from the opacity recorded at the start, not the current one, so rounding does not
// build up over the frames.
void FadeTo::update(float t)
{
    if (target_ != nullptr)
        target_->setOpacity(lerpByte(fromOpacity_, toOpacity_, t));
}

FadeTo* FadeTo::clone() const
{
    return create(duration_, toOpacity_);
}

FadeTo* FadeTo::reverse() const
{
    return nullptr;
}

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue)
{
    return createAutoreleased<TintTo>([&](TintTo* tint) {
        return tint->initWithDuration(duration, ColorRGB{red, green, blue});
    });
}

bool TintTo::initWithDuration(float duration, ColorRGB color)
{
    toColor_ = color;
    return ActionInterval::initWithDuration(duration);
}

// Records the colour once per start; clone() copies only the end colour, leaving a copy to record
// its own.
void TintTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target != nullptr)
        fromColor_ = target->color();
}

// The three channels are interpolated separately and set in one call.
void TintTo::update(float t)
{
    if (target_ == nullptr)
        return;
    target_->setColor(ColorRGB{lerpByte(fromColor_.r, toColor_.r, t), lerpByte(fromColor_.g, toColor_.g, t),
                               lerpByte(fromColor_.b, toColor_.b, t)});
}

TintTo* TintTo::clone() const
{
    return create(duration_, toColor_.r, toColor_.g, toColor_.b);
}

TintTo* TintTo::reverse() const
{
    return nullptr;
}

} // namespace vn
