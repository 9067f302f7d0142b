// Sections: creation, children, size and content, moving, bounce, release and inertia, timed
// scrolls, pointer and touches, drawing, cloning.
#include "engine/widgets/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime/Log.h"
#include "engine/runtime/Touch.h"

namespace vn::gui {

namespace {

// v scaled to length 1; the zero vector stays zero (nothing to move along).
Point unit(const Point& v)
{
    const float length = v.length();
    // Callers multiply the result by a speed or a distance, so a zero vector must give a zero step
    // and not NaN.
    return length > 0.0f ? v * (1.0f / length) : Point::zero;
}

float dot(const Point& a, const Point& b)
{
    return a.x * b.x + a.y * b.y;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Creation

ScrollView* ScrollView::create()
{
    return createAutoreleased<ScrollView>([](ScrollView* view) { return view->init(); });
}

ScrollView::ScrollView() = default;

ScrollView::~ScrollView() = default;

bool ScrollView::init()
{
    if (!Layout::init())
        return false;
    // The forwarding methods below use the container without a null test, so init has to fail when
    // createRenderers could not make one.
    if (!innerContainer_)
        return false; // createRenderers logged why
    setTouchable(true);
    setClipping(true);
    // The view turns drags into scrolling itself; the container is just the part that moves.
    innerContainer_->setTouchable(false);
    return true;
}

std::string ScrollView::describe() const
{
    return "ScrollView";
}

void ScrollView::createRenderers()
{
    Layout::createRenderers();
    Layout* inner = Layout::create();
    if (!inner) {
        engineLog("ScrollView: no inner container could be made for '%s'", name_.c_str());
        return;
    }
    // Stored before it is added, so code that runs during the add can already find the container.
    innerContainer_ = inner;
    // The layout's own addChild: the view's overrides send children into the container.
    Layout::addChild(inner, innerContainerZ, innerContainerTag);
}

void ScrollView::setScrollReceiver(Object* receiver, ScrollHandler handler)
{
    scrollReceiver_ = receiver;
    scrollHandler_ = handler;
}

void ScrollView::notifyScrollReceiver(int32_t code)
{
    // The handler is outside code and may take the view out of the tree, so a method that goes on
    // using members after a notice has to keep the view alive itself.
    if (scrollReceiver_ && scrollHandler_)
        (scrollReceiver_->*scrollHandler_)(this, code);
}

void ScrollView::setDirection(int32_t direction)
{
    if (direction < directionNone || direction > directionBoth) {
        engineLog("ScrollView: direction %d refused for '%s' (0 none, 1 vertical, 2 horizontal, 3 both); it "
                  "stays %d",
                  direction, name_.c_str(), direction_);
        return;
    }
    // Takes effect at once, also for a scroll already under way, because scrollBy reads it on each
    // call.
    direction_ = direction;
}

// ---------------------------------------------------------------------------------------
// Children: all but the inner container itself and the background live in the container.

void ScrollView::addChild(Node* child, int32_t localZ, int32_t tag)
{
    innerContainer_->addChild(child, localZ, tag);
}

void ScrollView::removeChild(Node* child, bool cleanup)
{
    if (!child)
        return;
    // The view's direct children sit in Layout's own list, not in the container's, so the removal
    // has to go to the list that holds the child.
    if (child->parent() == this) {
        // A renderer node of the view (its background), or the container itself.
        Layout::removeChild(child, cleanup);
        return;
    }
    innerContainer_->removeChild(child, cleanup);
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup)
{
    // Empties the container but leaves the container itself and the background in place.
    innerContainer_->removeAllChildrenWithCleanup(cleanup);
}

std::vector<Node*>& ScrollView::children()
{
    return innerContainer_->children();
}

const std::vector<Node*>& ScrollView::children() const
{
    // The cast picks the const overload of children.
    return static_cast<const Layout*>(innerContainer_.get())->children();
}

std::size_t ScrollView::childCount() const
{
    return innerContainer_->childCount();
}

Node* ScrollView::childByTag(int32_t tag) const
{
    return innerContainer_->childByTag(tag);
}

Widget* ScrollView::childByName(const std::string& name) const
{
    return innerContainer_->childByName(name);
}

void ScrollView::setLayoutKind(int32_t kind)
{
    innerContainer_->setLayoutKind(kind);
}

int32_t ScrollView::layoutKindOf() const
{
    return innerContainer_->layoutKindOf();
}

void ScrollView::arrangeChildren()
{
    // Nothing is placed here: the container's position belongs to scrolling, and the children are
    // arranged by the container under its own layout kind. The flag still has to be cleared, or
    // the view would go on counting as unarranged.
    setLayoutDirty(false);
}

void ScrollView::onEnter()
{
    Layout::onEnter();
    // Without this, update would not be called and inertia, bounces and timed scrolls would stand
    // still.
    scheduleUpdate();
}

// ---------------------------------------------------------------------------------------
// Size and content

void ScrollView::sizeChanged()
{
    Layout::sizeChanged();
    const float w = size_.width;
    const float h = size_.height;
    // The plain limits are the view's own edges, the bounce limits lie a third further in. In a
    // view 300 high with bouncing enabled, the content's top can be dragged down to 200 and its
    // bottom up to 100.
    topBoundary_ = h;
    bottomBoundary_ = 0.0f;
    leftBoundary_ = 0.0f;
    rightBoundary_ = w;
    bounceTopBoundary_ = h - h / 3.0f;
    bounceBottomBoundary_ = h / 3.0f;
    bounceLeftBoundary_ = w / 3.0f;
    bounceRightBoundary_ = w - w / 3.0f;
    if (!innerContainer_)
        return; // during init, before the container exists
    const Size inner = innerContainer_->size();
    // The container is held to at least the view's size, which pullContentInside counts on. The
    // position set next shows the top of the content when the container's anchor is zero (300 high
    // with 800 of content gives y = -500), so a size change also resets the scroll position.
    innerContainer_->setSize(Size(std::max(w, inner.width), std::max(h, inner.height)));
    innerContainer_->setPosition(Point(0.0f, h - innerContainer_->size().height));
}

const Size& ScrollView::innerSize() const
{
    return innerContainer_->size();
}

void ScrollView::setInnerSize(const Size& size)
{
    // Written as negated comparisons so that NaN is refused as well.
    if (!(size.width >= 0.0f) || !(size.height >= 0.0f)) {
        engineLog("ScrollView: inner size %g x %g refused for '%s'; it stays %g x %g", size.width,
                  size.height, name_.c_str(), innerSize().width, innerSize().height);
        return;
    }
    const float w = size_.width;
    const float h = size_.height;
    const Size old = innerContainer_->size();
    innerContainer_->setSize(Size(std::max(w, size.width), std::max(h, size.height)));
    const Size now = innerContainer_->size();
    // Read after the resize. Sideways the content is shifted just when its right edge is at or
    // inside the view's: shrinking from 500 to 400 then moves it 100 to the right.
    const float dx = w >= contentRight() ? old.width - now.width : 0.0f;
    switch (direction_) {
    case directionVertical:
        // y runs upwards, so content growing from 500 to 600 over a fixed lower edge rises by 100
        // at the top; the step of -100 brings the top back. Because this uses scrollBy, the
        // receiver gets scroll notices for a resize too.
        scrollBy(0.0f, old.height - now.height);
        break;
    case directionHorizontal:
        if (dx != 0.0f)
            scrollBy(dx, 0.0f);
        break;
    case directionBoth:
        scrollBy(dx, old.height - now.height);
        break;
    default:
        break;
    }
    // scrollBy may stop as far in as the bounce limits; this closes a remaining gap at once, with
    // no animation or notice.
    pullContentInside();
}

void ScrollView::pullContentInside()
{
    const float w = size_.width;
    const float h = size_.height;
    // The edges are read again after each move. As the container is at least as large as the view,
    // closing a gap on one side does not open one on the other.
    if (contentLeft() > 0.0f)
        moveContent(-contentLeft(), 0.0f);
    if (contentRight() < w)
        moveContent(w - contentRight(), 0.0f);
    if (contentBottom() > 0.0f)
        moveContent(0.0f, -contentBottom());
    if (contentTop() < h)
        moveContent(0.0f, h - contentTop());
}

float ScrollView::contentLeft() const
{
    // The four edge figures are in the view's space: the content covers the view while left and
    // bottom are at most 0 and right and top are at least the view's width and height.
    return innerContainer_->leftInParent();
}
float ScrollView::contentRight() const
{
    return innerContainer_->rightInParent();
}
float ScrollView::contentBottom() const
{
    return innerContainer_->bottomInParent();
}
float ScrollView::contentTop() const
{
    return innerContainer_->topInParent();
}

// ---------------------------------------------------------------------------------------
// Moving

void ScrollView::moveContent(float dx, float dy)
{
    // No limits are applied here; callers work out a permitted step first.
    childMovePoint_ = innerContainer_->position() + Point(dx, dy);
    innerContainer_->setPosition(childMovePoint_);
}

bool ScrollView::scrollBy(float dx, float dy)
{
    RefPtr<ScrollView> keep(this); // the receiver may take the view out of the tree
    // Sent before the move, and also when the step comes out as zero.
    notifyScrollReceiver(eventScrolling);
    const float topLimit = bounceEnabled_ ? bounceTopBoundary_ : topBoundary_;
    const float bottomLimit = bounceEnabled_ ? bounceBottomBoundary_ : bottomBoundary_;
    const float leftLimit = bounceEnabled_ ? bounceLeftBoundary_ : leftBoundary_;
    const float rightLimit = bounceEnabled_ ? bounceRightBoundary_ : rightBoundary_;
    bool whole = true;
    switch (direction_) {
    case directionVertical: {
        float y = dy;
        int32_t edge = -1;
        // With bouncing off, a view 300 high and 800 of content whose bottom is at -50, dy = 80
        // would reach 30, past the limit 0: y becomes 50, the receiver gets eventBottom and the
        // answer is false.
        if (contentBottom() + dy >= bottomLimit) {
            y = bottomLimit - contentBottom();
            edge = eventBottom;
        }
        // Tested second, so it wins when both hold: content exactly as high as the view, with
        // bouncing off and dy = 0, reports eventTop.
        if (contentTop() + dy <= topLimit) {
            y = topLimit - contentTop();
            edge = eventTop;
        }
        moveContent(0.0f, y);
        if (edge >= 0) {
            // Sent after the move, so the receiver reads the clipped position.
            notifyScrollReceiver(edge);
            whole = false;
        }
        break;
    }
    case directionHorizontal: {
        float x = dx;
        int32_t edge = -1;
        if (contentRight() + dx <= rightLimit) {
            x = rightLimit - contentRight();
            edge = eventRight;
        }
        // Along x the left edge is tested last and wins a tie.
        if (contentLeft() + dx >= leftLimit) {
            x = leftLimit - contentLeft();
            edge = eventLeft;
        }
        moveContent(x, 0.0f);
        if (edge >= 0) {
            notifyScrollReceiver(edge);
            whole = false;
        }
        break;
    }
    case directionBoth: {
        float x = dx;
        float y = dy;
        int32_t xEdge = -1;
        int32_t yEdge = -1;
        // With two axes the sign of the step decides which edge can be hit, so an axis that does
        // not move reports nothing. Both axes are clipped before the one move.
        if (dx > 0.0f && contentLeft() + dx >= leftLimit) {
            x = leftLimit - contentLeft();
            xEdge = eventLeft;
        } else if (dx < 0.0f && contentRight() + dx <= rightLimit) {
            x = rightLimit - contentRight();
            xEdge = eventRight;
        }
        if (dy > 0.0f && contentBottom() + dy >= bottomLimit) {
            y = bottomLimit - contentBottom();
            yEdge = eventBottom;
        } else if (dy < 0.0f && contentTop() + dy <= topLimit) {
            y = topLimit - contentTop();
            yEdge = eventTop;
        }
        moveContent(x, y);
        if (xEdge >= 0)
            notifyScrollReceiver(xEdge);
        if (yEdge >= 0)
            notifyScrollReceiver(yEdge);
        // One blocked axis is enough for false, which ends an inertia or timed scroll even if the
        // other axis could go on.
        whole = xEdge < 0 && yEdge < 0;
        break;
    }
    default:
        return false; // no direction: nothing moves
    }
    return whole;
}

// ---------------------------------------------------------------------------------------
// Bounce

bool ScrollView::startBounce()
{
    if (!bounceEnabled_)
        return false;
    RefPtr<ScrollView> keep(this);
    // An edge has to lie strictly inside the view's own edge to need a bounce; exactly on it
    // counts as rest.
    bottomBounceNeeded_ = contentBottom() > bottomBoundary_;
    if (bottomBounceNeeded_)
        notifyScrollReceiver(eventBottom);
    topBounceNeeded_ = contentTop() < topBoundary_;
    if (topBounceNeeded_)
        notifyScrollReceiver(eventTop);
    rightBounceNeeded_ = contentRight() < rightBoundary_;
    if (rightBounceNeeded_)
        notifyScrollReceiver(eventRight);
    leftBounceNeeded_ = contentLeft() > leftBoundary_;
    if (leftBounceNeeded_)
        notifyScrollReceiver(eventLeft);
    if (!bottomBounceNeeded_ && !topBounceNeeded_ && !rightBounceNeeded_ && !leftBounceNeeded_)
        return false;

    const float w = size_.width;
    const float h = size_.height;
    // The corner cases come first so that a pull on two axes goes home in one straight line. In a
    // 300 x 300 view with the content's left at 30 and its bottom at 40, v is (-30, -40): length
    // 50, direction (-0.6, -0.8), and a speed that covers the 50 in bounceSeconds.
    Point v;
    if (topBounceNeeded_ && leftBounceNeeded_)
        v = Point(0.0f, h) - Point(contentLeft(), contentTop());
    else if (topBounceNeeded_ && rightBounceNeeded_)
        v = Point(w, h) - Point(contentRight(), contentTop());
    else if (bottomBounceNeeded_ && leftBounceNeeded_)
        v = Point(0.0f, 0.0f) - Point(contentLeft(), contentBottom());
    else if (bottomBounceNeeded_ && rightBounceNeeded_)
        v = Point(w, 0.0f) - Point(contentRight(), contentBottom());
    else if (topBounceNeeded_)
        v = Point(0.0f, h - contentTop());
    else if (bottomBounceNeeded_)
        v = Point(0.0f, -contentBottom());
    else if (leftBounceNeeded_)
        v = Point(-contentLeft(), 0.0f);
    else
        v = Point(w - contentRight(), 0.0f);
    bounceDirection_ = unit(v);
    bounceSpeed_ = v.length() / bounceSeconds;
    // Content beyond two opposite edges at once (smaller than the view) gives no way home.
    bouncing_ = bounceSpeed_ > 0.0f;
    return bouncing_;
}

void ScrollView::stopBounce()
{
    // Also run at a press and before a timed scroll, so that a bounce does not pull against
    // either.
    bouncing_ = false;
    bounceSpeed_ = 0.0f;
    leftBounceNeeded_ = topBounceNeeded_ = rightBounceNeeded_ = bottomBounceNeeded_ = false;
}

bool ScrollView::bounceBy(float dx, float dy)
{
    RefPtr<ScrollView> keep(this);
    float x = dx;
    float y = dy;
    bool whole = true;
    // Works the other way round from scrollBy: the content moves back outwards and stops with its
    // edge on the view's own edge, not on a bounce limit. With the left edge at 30, dx = -35 would
    // pass 0, so x becomes -30.
    if (dx > 0.0f && contentRight() + dx >= rightBoundary_) {
        x = rightBoundary_ - contentRight();
        // Unlike the edge notices of scrollBy, the bounce notices go out before the move, so the
        // receiver still sees the old position.
        notifyScrollReceiver(eventBounceRight);
        whole = false;
    } else if (dx < 0.0f && contentLeft() + dx <= leftBoundary_) {
        x = leftBoundary_ - contentLeft();
        notifyScrollReceiver(eventBounceLeft);
        whole = false;
    }
    if (dy > 0.0f && contentTop() + dy >= topBoundary_) {
        y = topBoundary_ - contentTop();
        notifyScrollReceiver(eventBounceTop);
        whole = false;
    } else if (dy < 0.0f && contentBottom() + dy <= bottomBoundary_) {
        y = bottomBoundary_ - contentBottom();
        notifyScrollReceiver(eventBounceBottom);
        whole = false;
    }
    moveContent(x, y);
    // False once an axis is home, and bounceStep then ends the bounce. The direction points
    // straight at the corner, so two axes get there together, apart from rounding.
    return whole;
}

void ScrollView::bounceStep(float dt)
{
    if (bounceSpeed_ <= 0.0f) {
        stopBounce();
        return;
    }
    const Point step = bounceDirection_ * (dt * bounceSpeed_);
    if (!bounceBy(step.x, step.y))
        stopBounce();
}

// ---------------------------------------------------------------------------------------
// Release and inertia

void ScrollView::finishSlide()
{
    // A bounce takes precedence: content pulled past an edge goes home and gets no inertia.
    if (startBounce())
        return;
    // slideTime_ is the time since the press, summed up by update, and the divisor for the speed
    // below.
    if (!inertiaEnabled_ || slideTime_ <= shortestFlickSeconds)
        return;
    float d = 0.0f;
    Point direction;
    switch (direction_) {
    case directionVertical:
        d = touchEndedPoint_.y - touchBeganPoint_.y;
        direction = Point(0.0f, d >= 0.0f ? 1.0f : -1.0f);
        break;
    case directionHorizontal:
        d = touchEndedPoint_.x - touchBeganPoint_.x;
        direction = Point(d >= 0.0f ? 1.0f : -1.0f, 0.0f);
        break;
    case directionBoth: {
        const Point v = touchEndedPoint_ - touchBeganPoint_;
        d = v.length();
        direction = unit(v);
        break;
    }
    default:
        break;
    }
    autoScrollTime_ = 0.0f;
    autoScrollDirection_ = direction;
    // The average speed over the whole slide, not the speed at its end: 120 points in 0.2 s give
    // 600 points per second, unless maxInertiaSpeed is lower.
    autoScrollSpeed_ = std::min(std::fabs(d) / slideTime_, maxInertiaSpeed);
    speedAttenuated_ = true;
    autoScrolling_ = true;
    // Marks free inertia: inertiaStep then goes on until the speed is spent or scrollBy is
    // blocked.
    hasDestination_ = false;
    autoScrollAcceleration_ = -inertiaDeceleration;
    slideTime_ = 0.0f;
}

void ScrollView::stopAutoScroll()
{
    autoScrolling_ = false;
    hasDestination_ = false;
    autoScrollSpeed_ = 0.0f;
    autoScrollTime_ = 0.0f;
}

void ScrollView::inertiaStep(float dt)
{
    const float t0 = autoScrollTime_;
    autoScrollTime_ += dt;
    // Looks at the speed at the end of this step, v0 + a * t. At 0 or below the scroll is over;
    // going on would run it backwards.
    const bool spent = autoScrollAcceleration_ * autoScrollTime_ + autoScrollSpeed_ <= 0.0f;
    // The way covered between t0 and t0 + dt under constant acceleration, so steps of different
    // lengths add up to the same path. With v0 = 600, a = -1000, t0 = 0.1 and dt = 0.1 it is (0.3
    // * -1000 * 0.5 + 600) * 0.1 = 45.
    float distance = ((2.0f * t0 + dt) * autoScrollAcceleration_ * 0.5f + autoScrollSpeed_) * dt;
    if (hasDestination_) {
        // A timed scroll ends where it was sent, however the last step falls.
        const float remaining =
            dot(autoScrollDestination_ - innerContainer_->position(), autoScrollDirection_);
        // Ends when this step would touch or pass the target, or when the speed runs out just
        // short of it.
        if (spent || distance >= remaining) {
            const Point last = autoScrollDestination_ - innerContainer_->position();
            const bool whole = scrollBy(last.x, last.y);
            // Stopped before startBounce, so that the scroll and the bounce do not both move the
            // content.
            stopAutoScroll();
            if (whole) // land exactly, whatever rounding scrollBy met
                moveContent(autoScrollDestination_.x - innerContainer_->position().x,
                            autoScrollDestination_.y - innerContainer_->position().y);
            startBounce();
            return;
        }
    } else if (spent) {
        // The last partial step is dropped here, as free inertia has no exact place to reach.
        stopAutoScroll();
        startBounce();
        return;
    }
    const Point step = autoScrollDirection_ * distance;
    // Blocked at a limit. With bouncing enabled the content may now stand inside the view's edge,
    // and startBounce sends it back; otherwise it rests at the edge.
    if (!scrollBy(step.x, step.y)) {
        stopAutoScroll();
        startBounce();
    }
}

void ScrollView::update(float dt)
{
    if (!(dt > 0.0f))
        return; // a paused or broken clock moves nothing
    RefPtr<ScrollView> keep(this);
    // Inertia goes first: if it ends in a bounce, the bounce takes its first step in this same
    // call.
    if (autoScrolling_)
        inertiaStep(dt);
    if (bouncing_)
        bounceStep(dt);
    // The time also runs while the pointer rests, so a pause before the release lowers the inertia
    // speed.
    if (pressed_)
        slideTime_ += dt;
}

// ---------------------------------------------------------------------------------------
// Timed scrolls

float ScrollView::topEndY() const
{
    const Size inner = innerContainer_->size();
    // The position is that of the container's anchor point, hence the anchor term: a view of 300
    // with 800 of content gives -500 for anchor 0 and -100 for anchor 0.5.
    return size_.height - inner.height + innerContainer_->anchor().y * inner.height;
}

float ScrollView::leftEndX() const
{
    return innerContainer_->anchor().x * innerContainer_->size().width;
}

float ScrollView::rightEndX() const
{
    const Size inner = innerContainer_->size();
    return size_.width - inner.width + innerContainer_->anchor().x * inner.width;
}

void ScrollView::scrollContentTo(const Point& destination, float seconds, bool attenuated)
{
    const Point from = innerContainer_->position();
    Point to = destination;
    // Only the axes the view scrolls.
    if (direction_ != directionHorizontal && direction_ != directionBoth)
        to.x = from.x;
    // An excluded axis keeps its current position, so a scroll to a corner in a vertical view just
    // moves vertically.
    if (direction_ != directionVertical && direction_ != directionBoth)
        to.y = from.y;
    const Point delta = to - from;
    const float distance = delta.length();
    // Ends whatever was running, even if the content is already at the target.
    stopBounce();
    stopAutoScroll();
    if (distance <= 0.0f)
        return;
    // Zero, negative and NaN durations jump there at once, still within the limits of scrollBy;
    // below, the duration is a divisor.
    if (!(seconds > 0.0f)) {
        scrollBy(delta.x, delta.y);
        return;
    }
    autoScrollDirection_ = unit(delta);
    autoScrollDestination_ = to;
    hasDestination_ = true;
    autoScrollTime_ = 0.0f;
    speedAttenuated_ = attenuated;
    if (attenuated) {
        // From 2d/t down to 0 at the destination.
        autoScrollSpeed_ = 2.0f * distance / seconds;
        // 200 points in 2 s start at 200 points per second and slow by 100 per second squared: 200
        // * 2 - 100 * 4 / 2 = 200.
        autoScrollAcceleration_ = -autoScrollSpeed_ / seconds;
    } else {
        autoScrollSpeed_ = distance / seconds;
        autoScrollAcceleration_ = 0.0f;
    }
    autoScrolling_ = true;
}

void ScrollView::scrollToTop(float seconds, bool attenuated)
{
    scrollContentTo(Point(innerContainer_->position().x, topEndY()), seconds, attenuated);
}

void ScrollView::scrollToBottom(float seconds, bool attenuated)
{
    // With the content's bottom at y = 0, the position is just the anchor's share of the height.
    const float bottomEnd = innerContainer_->anchor().y * innerContainer_->size().height;
    scrollContentTo(Point(innerContainer_->position().x, bottomEnd), seconds, attenuated);
}

void ScrollView::scrollToLeft(float seconds, bool attenuated)
{
    scrollContentTo(Point(leftEndX(), innerContainer_->position().y), seconds, attenuated);
}

void ScrollView::scrollToRight(float seconds, bool attenuated)
{
    scrollContentTo(Point(rightEndX(), innerContainer_->position().y), seconds, attenuated);
}

void ScrollView::scrollToTopLeft(float seconds, bool attenuated)
{
    // Percentages count from the left and from the top, so (0, 0) is the top left and (0, 100) the
    // bottom left.
    scrollToPercentBoth(Point(0.0f, 0.0f), seconds, attenuated);
}

void ScrollView::scrollToTopRight(float seconds, bool attenuated)
{
    scrollToPercentBoth(Point(100.0f, 0.0f), seconds, attenuated);
}

void ScrollView::scrollToBottomLeft(float seconds, bool attenuated)
{
    scrollToPercentBoth(Point(0.0f, 100.0f), seconds, attenuated);
}

void ScrollView::scrollToBottomRight(float seconds, bool attenuated)
{
    scrollToPercentBoth(Point(100.0f, 100.0f), seconds, attenuated);
}

namespace {

// A percentage out of range is corrected and logged, not refused, so the scroll still takes place.
float heldPercent(float percent, const char* axis, const std::string& name)
{
    if (percent >= 0.0f && percent <= 100.0f)
        return percent;
    const float held = percent > 100.0f ? 100.0f : 0.0f; // NaN goes to 0 too
    engineLog("ScrollView: %s percentage %g for '%s' is outside 0-100; %g is used", axis, percent,
              name.c_str(), held);
    return held;
}

} // namespace

void ScrollView::scrollToPercentVertical(float percent, float seconds, bool attenuated)
{
    const float p = heldPercent(percent, "vertical", name_) / 100.0f;
    const float top = topEndY();
    const float bottom = innerContainer_->anchor().y * innerContainer_->size().height;
    // For a view of 300, 800 of content and anchor 0, top is -500 and bottom 0, so 25 percent
    // gives -375.
    scrollContentTo(Point(innerContainer_->position().x, top + (bottom - top) * p), seconds, attenuated);
}

void ScrollView::scrollToPercentHorizontal(float percent, float seconds, bool attenuated)
{
    const float p = heldPercent(percent, "horizontal", name_) / 100.0f;
    const float left = leftEndX();
    // Going right through the content lowers x: with the same sizes across it runs from 0 to -500,
    // so 50 percent is -250.
    scrollContentTo(Point(left + (rightEndX() - left) * p, innerContainer_->position().y), seconds,
                    attenuated);
}

void ScrollView::scrollToPercentBoth(const Point& percent, float seconds, bool attenuated)
{
    const float px = heldPercent(percent.x, "horizontal", name_) / 100.0f;
    const float py = heldPercent(percent.y, "vertical", name_) / 100.0f;
    const float left = leftEndX();
    const float top = topEndY();
    const float bottom = innerContainer_->anchor().y * innerContainer_->size().height;
    scrollContentTo(Point(left + (rightEndX() - left) * px, top + (bottom - top) * py), seconds, attenuated);
}

// ---------------------------------------------------------------------------------------
// Pointer and touches

void ScrollView::pressAt(const Point& point)
{
    // Taken in the view's own space, which stays put while the container moves; in the container's
    // space a drag would shift its own reference point.
    const Point local = worldToLocal(point);
    touchBeganPoint_ = local;
    touchMovingPoint_ = local;
    stopAutoScroll();
    stopBounce();
    slideTime_ = 0.0f;
    pressed_ = true;
}

void ScrollView::dragTo(const Point& point)
{
    touchMovedPoint_ = worldToLocal(point);
    // Measured from the last pointer position even if the last step was clipped, so after a drag
    // past a limit, turning round moves the content at once.
    const Point delta = touchMovedPoint_ - touchMovingPoint_;
    touchMovingPoint_ = touchMovedPoint_;
    switch (direction_) {
    case directionVertical:
        scrollBy(0.0f, delta.y);
        break;
    case directionHorizontal:
        scrollBy(delta.x, 0.0f);
        break;
    case directionBoth:
        scrollBy(delta.x, delta.y);
        break;
    default:
        break;
    }
}

void ScrollView::releaseAt(const Point& point)
{
    // Set first because finishSlide reads it.
    touchEndedPoint_ = worldToLocal(point);
    finishSlide();
    pressed_ = false;
}

void ScrollView::interceptChildTouch(int32_t state, Widget* sender, const Point& point)
{
    switch (state) {
    case touchBegan:
        pressAt(point);
        break;
    case touchMoved:
        // Small movements stay with the child. Past the distance the child loses the focus, and
        // the first dragTo gets the whole way since the press, because touchMovingPoint_ has not
        // moved until then.
        if (sender && (sender->touchStartPos() - point).length() > focusCancelDistance_) {
            sender->setFocused(false);
            dragTo(point);
        }
        break;
    case touchEnded:
    case touchCancelled:
        // A cancel releases like an end, so the press is closed and a bounce can still start.
        releaseAt(point);
        break;
    default:
        break;
    }
}

void ScrollView::childTouchNotice(int32_t state, Widget* sender, const Point& point)
{
    RefPtr<ScrollView> keep(this);
    interceptChildTouch(state, sender, point);
}

bool ScrollView::handleTouchBegin(Touch* touch, Event* event)
{
    RefPtr<ScrollView> keep(this);
    const bool claimed = Layout::handleTouchBegin(touch, event);
    // Layout's handler has to run first, as hit_ and touchStartPos_ are read after it. A touch
    // that missed starts no slide, but the handler's answer is passed on unchanged.
    if (hit_)
        pressAt(touchStartPos_);
    return claimed;
}

void ScrollView::handleTouchMove(Touch* touch, Event* event)
{
    RefPtr<ScrollView> keep(this);
    Layout::handleTouchMove(touch, event);
    if (touch)
        dragTo(touchMovePos_);
}

void ScrollView::handleTouchEnd(Touch* touch, Event* event)
{
    RefPtr<ScrollView> keep(this);
    Layout::handleTouchEnd(touch, event);
    if (touch)
        releaseAt(touchEndPos_);
}

void ScrollView::handleTouchCancel(Touch* touch, Event* event)
{
    RefPtr<ScrollView> keep(this);
    // Layout's handler is not called, so the focus and the notice are dealt with here. A null
    // touch still releases, at the last move position; otherwise pressed_ would stay set and
    // slideTime_ would keep growing.
    setFocused(false);
    notifyTouchReceiver(touchCancelled);
    (void)event;
    releaseAt(touch ? touch->location() : touchMovePos_);
}

// ---------------------------------------------------------------------------------------
// Drawing

void ScrollView::sortChildren()
{
    Layout::sortChildren();
    updateDrawnRegion();
}

void ScrollView::updateDrawnRegion()
{
    // Content wholly outside the view cannot show through it: the container leaves it out.
    // Worked out in the container's space, which is only a shift of the view's.
    Layout* inner = innerContainer_.get();
    if (inner->scaleX() == 1.0f && inner->scaleY() == 1.0f && inner->rotationX() == 0.0f &&
        inner->rotationY() == 0.0f && inner->skewX() == 0.0f && inner->skewY() == 0.0f && isClipping()) {
        // Finds the view's lower-left corner as seen from the container: a position of (0, -500)
        // and a zero anchor give a region at (0, 500) with the view's size. Scale, rotation or
        // skew would make this plain shift wrong, and without clipping the content outside the
        // view does show, so those cases clear the region.
        const Point origin = inner->position() - inner->anchorInPoints();
        inner->setDrawnRegion(Rect(-origin.x, -origin.y, size_.width, size_.height));
    } else {
        inner->clearDrawnRegion();
    }
}

// ---------------------------------------------------------------------------------------
// Cloning

Widget* ScrollView::newBlankCopy() const
{
    return ScrollView::create();
}

void ScrollView::copyOwnProperties(const Widget* model)
{
    // The base properties come first, because setInnerSize below holds the content to at least
    // this view's size.
    Layout::copyOwnProperties(model);
    const auto* view = dynamic_cast<const ScrollView*>(model);
    if (!view)
        return;
    innerContainer_->setLayoutKind(view->layoutKindOf());
    setInnerSize(view->innerSize());
    setDirection(view->direction_);
    bounceEnabled_ = view->bounceEnabled_;
    // The receiver, the scroll position and a running scroll are not taken over here.
    inertiaEnabled_ = view->inertiaEnabled_;
}

void ScrollView::copyChildrenFrom(const Widget* model)
{
    const auto* view = dynamic_cast<const ScrollView*>(model);
    // A model of another kind has no inner container, so Layout's own copying takes over.
    if (!view) {
        Layout::copyChildrenFrom(model);
        return;
    }
    // Reads the model's container directly, and the cast counts on its children being widgets.
    // addChild puts the copies into this view's container; a child whose clone is null is left
    // out.
    for (Node* child : static_cast<const Layout*>(view->innerContainer())->children()) {
        if (Widget* copy = static_cast<Widget*>(child)->clone())
            addChild(copy);
    }
}

} // namespace vn::gui
