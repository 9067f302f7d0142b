// Sections: creation, pages, moving and turning, pointer and touches, drawing, cloning.
#include "engine/widgets/PageView.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime/Log.h"
#include "engine/runtime/Touch.h"

namespace vn::gui {

// ---------------------------------------------------------------------------------------
// Creation

PageView* PageView::create()
{
    return createAutoreleased<PageView>([](PageView* view) { return view->init(); });
}

PageView::PageView() = default;

PageView::~PageView() = default;

bool PageView::init()
{
    if (!Layout::init())
        return false;
    setClipping(true);
    setTouchable(true);
    return true;
}

std::string PageView::describe() const
{
    return "PageView";
}

void PageView::setPageReceiver(Object* receiver, PageHandler handler)
{
    pageReceiver_ = receiver;
    pageHandler_ = handler;
}

void PageView::onEnter()
{
    Layout::onEnter();
    // Page turns advance only in update(), so without this scrollToPage() would set up a turn that
    // never moves.
    scheduleUpdate();
}

// ---------------------------------------------------------------------------------------
// Pages

int32_t PageView::indexOfPage(const Node* page) const
{
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        if (pages_[i].get() == page)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void PageView::updateEdgePages()
{
    // These are plain pointers into pages_, so this must run after every change to the vector, or
    // they could point at a released page.
    leftPage_ = pages_.empty() ? nullptr : pages_.front().get();
    rightPage_ = pages_.empty() ? nullptr : pages_.back().get();
}

void PageView::addPage(Widget* page)
{
    auto* layout = dynamic_cast<Layout*>(page);
    if (!layout || layout->widgetType() != typeContainer) {
        engineLog("PageView: addPage takes only layouts; %s refused ('%s')",
                  page ? ("'" + page->name() + "' (" + page->describe() + ")").c_str() : "a null page",
                  name_.c_str());
        return;
    }
    if (indexOfPage(layout) >= 0 || layout->parent()) {
        engineLog("PageView: addPage refused '%s', which is %s ('%s')", layout->name().c_str(),
                  indexOfPage(layout) >= 0 ? "a page already" : "a child of another node", name_.c_str());
        return;
    }
    if (layout->size() != size_)
        layout->setSize(size_);
    // Counted from the current page, before the new one joins pages_. With two pages, page 1
    // current and a width of 300, the new page has slot 1 and goes to x 300.
    const auto slot = static_cast<float>(static_cast<int32_t>(pages_.size()) - currentPage_);
    layout->setPosition(Point(slot * size_.width, 0.0f));
    pages_.emplace_back(layout);
    addChild(layout);
    updateEdgePages();
}

void PageView::removePage(Layout* page)
{
    if (indexOfPage(page) < 0) {
        engineLog("PageView: removePage: '%s' is not a page of '%s'", page ? page->name().c_str() : "(null)",
                  name_.c_str());
        return;
    }
    removeChild(page, true);
}

void PageView::removePageAt(int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= pages_.size()) {
        engineLog("PageView: no page at index %d in '%s' (%zu pages); nothing removed", index, name_.c_str(),
                  pages_.size());
        return;
    }
    removeChild(pages_[static_cast<std::size_t>(index)].get(), true);
}

void PageView::removeAllPages()
{
    // removeChild() erases from pages_, so the loop walks a copy, which also keeps the pages alive
    // meanwhile.
    std::vector<RefPtr<Layout>> leaving(pages_);
    for (const RefPtr<Layout>& page : leaving)
        removeChild(page.get(), true);
}

Layout* PageView::pageAt(int32_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= pages_.size()) {
        engineLog("PageView: no page at index %d in '%s' (%zu pages)", index, name_.c_str(), pages_.size());
        return nullptr;
    }
    return pages_[static_cast<std::size_t>(index)].get();
}

void PageView::removeChild(Node* child, bool cleanup)
{
    RefPtr<Node> keep(child); // pages_ may hold the last reference
    // Removing page 0 while page 2 is shown makes the current index 1, the same page. Removing the
    // shown page leaves the index alone, so the following page takes its place, or placePages()
    // clamps to the new last one. A turn cut short here sends no eventTurned.
    const int32_t index = indexOfPage(child);
    if (index >= 0) {
        pages_.erase(pages_.begin() + index);
        updateEdgePages();
        // The page shown stays shown; a turn in progress would aim at a stale place.
        if (index < currentPage_)
            --currentPage_;
        pageScrolling_ = false;
        Layout::removeChild(child, cleanup);
        placePages();
        return;
    }
    Layout::removeChild(child, cleanup);
}

void PageView::removeAllChildrenWithCleanup(bool cleanup)
{
    Layout::removeAllChildrenWithCleanup(cleanup);
    pages_.clear();
    updateEdgePages();
    pageScrolling_ = false;
    currentPage_ = 0;
}

// Puts the current page at x 0 and the others whole widths away: with three pages, page 1 current
// and a width of 300, they sit at -300, 0 and 300. The index is clamped first, and a partial drag
// offset is lost.
void PageView::placePages()
{
    if (pages_.empty()) {
        currentPage_ = 0;
        return;
    }
    currentPage_ = std::min(std::max(currentPage_, 0), static_cast<int32_t>(pages_.size()) - 1);
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        const auto slot = static_cast<float>(static_cast<int32_t>(i) - currentPage_);
        pages_[i]->setPosition(Point(slot * size_.width, 0.0f));
    }
}

void PageView::sizeChanged()
{
    Layout::sizeChanged();
    rightEdge_ = size_.width;
    for (const RefPtr<Layout>& page : pages_)
        page->setSize(size_);
    placePages();
}

// ---------------------------------------------------------------------------------------
// Moving and turning

void PageView::movePages(float dx)
{
    for (const RefPtr<Layout>& page : pages_) {
        pageMovePoint_ = Point(page->position().x + dx, page->position().y);
        page->setPosition(pageMovePoint_);
    }
}

// The edge to test follows moveDirection_, the last drag's direction, not the sign of dx. Dragging
// left in a 300-wide view with the last page's right edge at 320, a dx of -50 would bring it to
// 270, so the pages move only -20 and the answer is false.
bool PageView::scrollPages(float dx)
{
    if (pages_.empty() || !leftPage_ || !rightPage_)
        return false;
    if (moveDirection_ == towardsLeft) {
        const float edge = rightPage_->rightInParent();
        if (rightEdge_ >= edge + dx) {
            movePages(rightEdge_ - edge);
            return false;
        }
    } else {
        const float edge = leftPage_->leftInParent();
        if (leftEdge_ <= edge + dx) {
            movePages(leftEdge_ - edge);
            return false;
        }
    }
    movePages(dx);
    return true;
}

void PageView::scrollToPage(int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= pages_.size())
        return;
    // The index changes when the turn starts, not when it ends, so currentPage() already names the
    // target during the slide.
    currentPage_ = index;
    // The signed distance that brings the target to x 0. A page at x 300 gives -300, hence a speed
    // of 1500 points per second, towards the left. A page already at 0 gives 0, and the next
    // update() step ends the turn and still reports it.
    pageScrollDistance_ = -pages_[static_cast<std::size_t>(index)]->position().x;
    pageScrolling_ = true;
    pageScrollSpeed_ = std::fabs(pageScrollDistance_) / turnSeconds;
    pageScrollDirection_ = pageScrollDistance_ > 0.0f ? towardsRight : towardsLeft;
}

void PageView::update(float dt)
{
    if (!pageScrolling_ || !(dt > 0.0f))
        return;
    RefPtr<PageView> keep(this); // the receiver may take the view out of the tree
    const float step = pageScrollSpeed_ * dt;
    float offset = 0.0f;
    // pageScrollDistance_ is what remains, negative when moving left. From -300 at speed 1500, a
    // dt of 0.15 moves -225 and leaves -75; a second such step would overshoot, so it moves just
    // -75 and ends the turn.
    if (pageScrollDirection_ == towardsLeft) {
        if (pageScrollDistance_ + step >= 0.0f) {
            offset = pageScrollDistance_;
            pageScrollDistance_ = 0.0f;
            pageScrolling_ = false;
        } else {
            pageScrollDistance_ += step;
            offset = -step;
        }
    } else {
        if (pageScrollDistance_ - step <= 0.0f) {
            offset = pageScrollDistance_;
            pageScrollDistance_ = 0.0f;
            pageScrolling_ = false;
        } else {
            pageScrollDistance_ -= step;
            offset = step;
        }
    }
    scrollPages(offset);
    // pageScrolling_ is already false here, so the receiver can start another turn from its
    // handler without it being cancelled afterwards.
    if (!pageScrolling_ && pageReceiver_ && pageHandler_)
        (pageReceiver_->*pageHandler_)(this, eventTurned);
}

// ---------------------------------------------------------------------------------------
// Pointer and touches

void PageView::pressAt(const Point& point)
{
    const float x = worldToLocal(point).x;
    touchStartX_ = x;
    // Without this the first dragTo() would measure its offset from the previous touch.
    lastTouchX_ = x;
}

void PageView::dragTo(const Point& point)
{
    const float x = worldToLocal(point).x;
    const float offset = x - lastTouchX_;
    lastTouchX_ = x;
    // A move with no horizontal part keeps the earlier direction, which scrollPages() still uses
    // to choose the edge.
    if (offset < 0.0f)
        moveDirection_ = towardsLeft;
    else if (offset > 0.0f)
        moveDirection_ = towardsRight;
    scrollPages(offset);
}

// Decides by where the current page now lies, not by the release point. In a 300-wide view, x -160
// turns to the next page, x 160 to the previous one, and x -100 slides back. Where there is no
// neighbour to turn to, the pages are moved back at once, without a timed slide.
void PageView::releaseAt(const Point&)
{
    if (pages_.empty())
        return;
    const int32_t last = static_cast<int32_t>(pages_.size()) - 1;
    currentPage_ = std::min(std::max(currentPage_, 0), last);
    const float x = pages_[static_cast<std::size_t>(currentPage_)]->position().x;
    const float half = size_.width * 0.5f;
    if (x <= -half) {
        if (currentPage_ < last)
            scrollToPage(currentPage_ + 1);
        else
            scrollPages(-x);
    } else if (x >= half) {
        if (currentPage_ > 0)
            scrollToPage(currentPage_ - 1);
        else
            scrollPages(-x);
    } else {
        // Runs for an undragged page too, so a plain tap also leads to an eventTurned call.
        scrollToPage(currentPage_);
    }
}

void PageView::interceptChildTouch(int32_t state, Widget* sender, const Point& point)
{
    switch (state) {
    case touchBegan:
        pressAt(point);
        break;
    case touchMoved:
        // Small moves stay with the child. lastTouchX_ still holds the press position until the
        // limit is passed, so the first drag covers the whole distance: in an unscaled view,
        // pressed at 100 with a limit of 5, a move to 104 does nothing and one to 107 drags by 7.
        if (sender && std::fabs(sender->touchStartPos().x - point.x) > focusCancelDistance_) {
            sender->setFocused(false);
            dragTo(point);
        }
        break;
    case touchEnded:
    case touchCancelled:
        releaseAt(point);
        break;
    default:
        break;
    }
}

void PageView::childTouchNotice(int32_t state, Widget* sender, const Point& point)
{
    RefPtr<PageView> keep(this);
    interceptChildTouch(state, sender, point);
}

bool PageView::handleTouchBegin(Touch* touch, Event* event)
{
    RefPtr<PageView> keep(this);
    const bool claimed = Layout::handleTouchBegin(touch, event);
    // A press is recorded only if the touch hit the view; the base's claim is returned unchanged
    // either way.
    if (hit_ && touch)
        pressAt(touch->location());
    return claimed;
}

void PageView::handleTouchMove(Touch* touch, Event*)
{
    if (!touch)
        return;
    // The parent or the receiver notified below may drop the view's last reference while this
    // method is still running.
    RefPtr<PageView> keep(this);
    touchMovePos_ = touch->location();
    dragTo(touchMovePos_);
    noticeParent(touchMoved, touchMovePos_);
    notifyTouchReceiver(touchMoved);
}

void PageView::handleTouchEnd(Touch* touch, Event* event)
{
    RefPtr<PageView> keep(this);
    Layout::handleTouchEnd(touch, event);
    if (touch)
        releaseAt(touchEndPos_);
}

void PageView::handleTouchCancel(Touch* touch, Event*)
{
    RefPtr<PageView> keep(this);
    setFocused(false);
    notifyTouchReceiver(touchCancelled);
    // Settles the pages as a normal release does, so a cancelled drag does not leave them halfway.
    releaseAt(touch ? touch->location() : touchMovePos_);
}

// ---------------------------------------------------------------------------------------
// Drawing

void PageView::visit(Renderer* renderer, bool parentTransformUpdated)
{
    // Pages beside the view cannot show through it.
    if (isClipping())
        setDrawnRegion(Rect(0.0f, 0.0f, size_.width, size_.height));
    else
        clearDrawnRegion();
    // The region is set before the base visit so that it holds for this draw, and afresh each time
    // because the size or clipping may have changed.
    Layout::visit(renderer, parentTransformUpdated);
}

// ---------------------------------------------------------------------------------------
// Cloning

Widget* PageView::newBlankCopy() const
{
    return PageView::create();
}

void PageView::copyOwnProperties(const Widget* model)
{
    Layout::copyOwnProperties(model);
    const auto* view = dynamic_cast<const PageView*>(model);
    if (!view)
        return;
    // Going through addPage() sizes, places and registers the copies. The model's current page and
    // page receiver are not carried over here.
    for (const RefPtr<Layout>& page : view->pages_) {
        if (Widget* copy = page->clone())
            addPage(copy);
    }
}

void PageView::copyChildrenFrom(const Widget* model)
{
    const auto* view = dynamic_cast<const PageView*>(model);
    if (!view) {
        Layout::copyChildrenFrom(model);
        return;
    }
    for (Node* child : view->children()) {
        // Pages were already cloned by copyOwnProperties(); cloning them here would add each a
        // second time, as a plain child outside pages_.
        if (view->indexOfPage(child) >= 0)
            continue;
        if (Widget* copy = static_cast<Widget*>(child)->clone())
            addChild(copy);
    }
}

} // namespace vn::gui
