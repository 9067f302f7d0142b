// vn::gui::ScrollView: a clipping layout that shows a larger inner layout (the inner
// container, which holds everything added to the view) through its own rectangle and lets
// the user drag it vertically, horizontally or both, with an optional overscroll that springs
// back in 0.2 s (bounce), inertia after a flick, and timed scrolls to an edge or a percentage.
// Every motion is stepped in update() from the scheduler's delta time: no actions or timers.
// Owned like any node (create() autoreleases); the list view derives from it. Main thread only.
//
//     ScrollView* view = ScrollView::create();
//     view->setSize(Size(200, 200));
//     view->setInnerSize(Size(200, 800));                // the content: 600 points to scroll
//     view->addChild(button);                            // into the inner container
//     view->setScrollReceiver(this, &Menu::onScroll);    // the event codes below
//     view->scrollToBottom(0.5f);                        // there in half a second
#pragma once

#include <cstdint>
#include <string>

#include "engine/runtime/Object.h"
#include "engine/runtime/Types.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/UIScrollInterface.h"

namespace vn::gui {

class ScrollView;

// A receiver's member operation taking the view and one of the scroll event codes.
using ScrollHandler = void (Object::*)(ScrollView* sender, int32_t code);

class ScrollView : public Layout, public UIScrollInterface {
public:
    // direction values.
    static constexpr int32_t directionNone = 0;
    static constexpr int32_t directionVertical = 1;
    static constexpr int32_t directionHorizontal = 2;
    static constexpr int32_t directionBoth = 3;
    // Scroll event codes: an edge reached, scrolling, and the spring back ending at an edge.
    static constexpr int32_t eventTop = 0;
    static constexpr int32_t eventBottom = 1;
    static constexpr int32_t eventLeft = 2;
    static constexpr int32_t eventRight = 3;
    static constexpr int32_t eventScrolling = 4;
    static constexpr int32_t eventBounceTop = 5;
    static constexpr int32_t eventBounceBottom = 6;
    static constexpr int32_t eventBounceLeft = 7;
    static constexpr int32_t eventBounceRight = 8;
    // Tag and z-order of the inner container among the view's children.
    static constexpr int32_t innerContainerTag = 1;
    static constexpr int32_t innerContainerZ = 1;

    static constexpr float bounceSeconds = 0.2f;          // how long a spring back lasts
    static constexpr float maxInertiaSpeed = 1000.0f;     // points per second after a flick
    static constexpr float inertiaDeceleration = 1000.0f; // points per second squared
    static constexpr float shortestFlickSeconds = 0.016f; // a press this short starts no inertia

    static ScrollView* create();

    ScrollView();
    ~ScrollView() override;

    // The layout's init, then touchable and clipping; the inner container takes no touches.
    bool init() override;
    // "ScrollView"
    std::string describe() const override;

    // --- direction, content, options
    // 0 none, 1 vertical, 2 horizontal, 3 both; other values are refused with a log line.
    virtual void setDirection(int32_t direction);
    int32_t direction() const { return direction_; }
    // At least the view's size each way; the content keeps its top (and, scrolled to the
    // right end, its right edge) in place and is pulled back inside the view. A negative
    // size is refused with a log line.
    void setInnerSize(const Size& size);
    const Size& innerSize() const;
    Layout* innerContainer() const { return innerContainer_.get(); }
    // On: the content can be dragged up to a third of the view beyond an edge and springs
    // back when released.
    void setBounceEnabled(bool enabled) { bounceEnabled_ = enabled; }
    bool isBounceEnabled() const { return bounceEnabled_; }
    void setInertiaEnabled(bool enabled) { inertiaEnabled_ = enabled; }
    bool isInertiaEnabled() const { return inertiaEnabled_; }
    // Not retained: the receiver outlives the view or clears itself.
    void setScrollReceiver(Object* receiver, ScrollHandler handler);
    template <class T> void setScrollReceiver(T* receiver, void (T::*handler)(ScrollView*, int32_t))
    {
        setScrollReceiver(static_cast<Object*>(receiver), static_cast<ScrollHandler>(handler));
    }

    // --- moving the content
    // Moves the content by (dx, dy) along the view's direction, held at the edges (or, with
    // bounce, a third of the view beyond them); answers whether the whole move was made.
    // Reports event 4, and the edge's event when one holds the content.
    virtual bool scrollBy(float dx, float dy);
    // After a release: the spring back when the content lies beyond an edge, else inertia
    // after a press longer than shortestFlickSeconds.
    virtual void finishSlide();

    // Timed scrolls: the content travels to the place in `seconds` (0 or less: at once),
    // slowing down to it when `attenuated`. An axis the view does not scroll is left alone.
    // A press stops them.
    void scrollToTop(float seconds, bool attenuated = true);
    void scrollToBottom(float seconds, bool attenuated = true);
    void scrollToLeft(float seconds, bool attenuated = true);
    void scrollToRight(float seconds, bool attenuated = true);
    void scrollToTopLeft(float seconds, bool attenuated = true);
    void scrollToTopRight(float seconds, bool attenuated = true);
    void scrollToBottomLeft(float seconds, bool attenuated = true);
    void scrollToBottomRight(float seconds, bool attenuated = true);
    // percent 0 shows the top (left) end, 100 the bottom (right) end; values outside 0-100
    // are held to them with a log line.
    void scrollToPercentVertical(float percent, float seconds, bool attenuated = true);
    void scrollToPercentHorizontal(float percent, float seconds, bool attenuated = true);
    void scrollToPercentBoth(const Point& percent, float seconds, bool attenuated = true);

    // --- state, for callers that wait on it
    bool isAutoScrolling() const { return autoScrolling_; }
    bool isBouncing() const { return bouncing_; }
    bool isPressed() const { return pressed_; }
    float autoScrollSpeed() const { return autoScrollSpeed_; }
    float slideTime() const { return slideTime_; }

    // --- UIScrollInterface (points in GL coordinates)
    void pressAt(const Point& point) override;
    void dragTo(const Point& point) override;
    void releaseAt(const Point& point) override;
    // Began presses, moves beyond 5 points from where the child's touch began take the touch
    // from the child (it loses its focus) and drag, ended and cancelled release.
    void interceptChildTouch(int32_t state, Widget* sender, const Point& point) override;

    // --- overrides
    // Inertia, spring back, timed scrolls and the press's duration, by the frame's dt.
    void update(float dt) override;
    // Children are added to, found in, listed from and removed from the inner container.
    void addChild(Node* child, int32_t localZ, int32_t tag) override;
    using Layout::addChild;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    std::vector<Node*>& children() override;
    const std::vector<Node*>& children() const override;
    std::size_t childCount() const override;
    Node* childByTag(int32_t tag) const override;
    Widget* childByName(const std::string& name) const override;
    // The layout's entry, then the per-frame update.
    void onEnter() override;
    void childTouchNotice(int32_t state, Widget* sender, const Point& point) override;
    bool handleTouchBegin(Touch* touch, Event* event) override;
    void handleTouchMove(Touch* touch, Event* event) override;
    void handleTouchEnd(Touch* touch, Event* event) override;
    void handleTouchCancel(Touch* touch, Event* event) override;
    // Boundaries follow the view; the content is at least the view's size and starts at the
    // top again.
    void sizeChanged() override;
    void createRenderers() override;
    // The inner container's kind: it arranges the content.
    void setLayoutKind(int32_t kind) override;
    int32_t layoutKindOf() const override;
    // Clears the view's own flag only: the inner container arranges the content.
    void arrangeChildren() override;
    // The layout's sort, then the region of the content that shows (only that is drawn).
    void sortChildren() override;
    Widget* newBlankCopy() const override;
    void copyOwnProperties(const Widget* model) override;
    // Clones of the model's content go into this view's inner container.
    void copyChildrenFrom(const Widget* model) override;

protected:
    void notifyScrollReceiver(int32_t code);
    // Tells the inner container which part of it shows through the view, in its own space;
    // run before the container is drawn.
    virtual void updateDrawnRegion();
    // Stops inertia and timed scrolls, and any spring back.
    void stopAutoScroll();
    void stopBounce();

private:
    // The content's edges in the view's space.
    float contentLeft() const;
    float contentRight() const;
    float contentBottom() const;
    float contentTop() const;
    void moveContent(float dx, float dy);
    bool startBounce();
    bool bounceBy(float dx, float dy);
    void inertiaStep(float dt);
    void bounceStep(float dt);
    void pullContentInside();
    // Starts a timed scroll of the inner container's position to destination.
    void scrollContentTo(const Point& destination, float seconds, bool attenuated);
    // The position that shows the content's top (bottom, left, right) end.
    float topEndY() const;
    float leftEndX() const;
    float rightEndX() const;

    RefPtr<Layout> innerContainer_; // also the view's only widget child
    int32_t direction_ = directionVertical;
    Point touchBeganPoint_;
    Point touchMovedPoint_;
    Point touchEndedPoint_;
    Point touchMovingPoint_;
    Point autoScrollDirection_;
    float topBoundary_ = 0.0f;
    float bottomBoundary_ = 0.0f;
    float leftBoundary_ = 0.0f;
    float rightBoundary_ = 0.0f;
    float bounceTopBoundary_ = 0.0f;
    float bounceBottomBoundary_ = 0.0f;
    float bounceLeftBoundary_ = 0.0f;
    float bounceRightBoundary_ = 0.0f;
    bool autoScrolling_ = false;
    float autoScrollTime_ = 0.0f;
    float autoScrollSpeed_ = 0.0f;
    float autoScrollAcceleration_ = -inertiaDeceleration;
    bool speedAttenuated_ = false;
    // A timed scroll ends at its destination; inertia has none.
    bool hasDestination_ = false;
    Point autoScrollDestination_;
    bool pressed_ = false;
    float slideTime_ = 0.0f;
    Point childMovePoint_;
    float focusCancelDistance_ = 5.0f; // points a child's touch may drag before the view takes it
    bool leftBounceNeeded_ = false;
    bool topBounceNeeded_ = false;
    bool rightBounceNeeded_ = false;
    bool bottomBounceNeeded_ = false;
    bool bounceEnabled_ = false;
    bool bouncing_ = false;
    Point bounceDirection_;
    float bounceSpeed_ = 0.0f;
    bool inertiaEnabled_ = true;
    Object* scrollReceiver_ = nullptr; // not retained
    ScrollHandler scrollHandler_ = nullptr;
};

} // namespace vn::gui
