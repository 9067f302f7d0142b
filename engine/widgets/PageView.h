// vn::gui::PageView: a clipping layout that holds full-size pages (layouts) side by side and,
// after each horizontal drag, turns to the next or previous page in 0.2 s when the current
// one was dragged at least half its width, else slides back; the first and last pages are
// held at the view's edges. Each page turn is stepped in update() from the scheduler's
// delta time. Retains its pages. Owned like any node (create() autoreleases); main thread only.
//
//     PageView* pages = PageView::create();
//     pages->setSize(Size(300, 200));
//     pages->addPage(first);                            // layouts, sized to the view
//     pages->addPage(second);
//     pages->setPageReceiver(this, &Menu::onPage);      // code 0: a page turn finished
//     pages->scrollToPage(1);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/runtime/Object.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/UIScrollInterface.h"

namespace vn::gui {

class PageView;

// A receiver's member operation taking the view and the page event code.
using PageHandler = void (Object::*)(PageView* sender, int32_t code);

class PageView : public Layout, public UIScrollInterface {
public:
    // moveDirection and pageScrollDirection values.
    static constexpr int32_t towardsLeft = 0;
    static constexpr int32_t towardsRight = 1;
    // Page event code.
    static constexpr int32_t eventTurned = 0;
    static constexpr float turnSeconds = 0.2f; // how long a page turn lasts

    static PageView* create();

    PageView();
    ~PageView() override;

    // The layout's init, then clipping and touchable.
    bool init() override;
    // "PageView"
    std::string describe() const override;

    // --- pages
    // A layout (a container widget) that is not a page yet and has no parent becomes the
    // last page, sized to the view; anything else is refused with a log line.
    void addPage(Widget* page);
    // Out of the pages and the view; the pages left are placed around the current one
    // (the same page stays shown while it exists) and a turn in progress ends there.
    void removePage(Layout* page);
    // An index out of range is refused with a log line.
    void removePageAt(int32_t index);
    void removeAllPages();
    const std::vector<RefPtr<Layout>>& pages() const { return pages_; }
    // The page at index, or null (with a log line) out of range.
    Layout* pageAt(int32_t index) const;
    int32_t currentPage() const { return currentPage_; }
    // Turns to page index in turnSeconds; an index out of range is ignored.
    void scrollToPage(int32_t index);
    bool isPageScrolling() const { return pageScrolling_; }
    // Moves every page by dx, the first and last held at the view's edges in the direction
    // of the last drag; answers whether the whole move was made.
    virtual bool scrollPages(float dx);

    // Not retained: the receiver outlives the view or clears itself.
    void setPageReceiver(Object* receiver, PageHandler handler);
    template <class T> void setPageReceiver(T* receiver, void (T::*handler)(PageView*, int32_t))
    {
        setPageReceiver(static_cast<Object*>(receiver), static_cast<PageHandler>(handler));
    }

    // --- UIScrollInterface (points in GL coordinates)
    void pressAt(const Point& point) override;
    void dragTo(const Point& point) override;
    void releaseAt(const Point& point) override;
    void interceptChildTouch(int32_t state, Widget* sender, const Point& point) override;

    // --- overrides
    // The page turn, by the frame's dt.
    void update(float dt) override;
    void onEnter() override;
    void childTouchNotice(int32_t state, Widget* sender, const Point& point) override;
    bool handleTouchBegin(Touch* touch, Event* event) override;
    // Drags the pages without changing the view's focus.
    void handleTouchMove(Touch* touch, Event* event) override;
    void handleTouchEnd(Touch* touch, Event* event) override;
    void handleTouchCancel(Touch* touch, Event* event) override;
    // Every page takes the view's size and its place beside the current page.
    void sizeChanged() override;
    // A page removed as a child leaves the pages too.
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // Pages sit side by side: no other arrangement.
    void setLayoutKind(int32_t) override {}
    int32_t layoutKindOf() const override { return kindAbsolute; }
    // Only the pages inside the view are drawn.
    void visit(Renderer* renderer, bool parentTransformUpdated) override;
    Widget* newBlankCopy() const override;
    void copyOwnProperties(const Widget* model) override;
    // The model's children other than its pages (those come with copyOwnProperties).
    void copyChildrenFrom(const Widget* model) override;

private:
    void placePages();
    void updateEdgePages();
    void movePages(float dx);
    int32_t indexOfPage(const Node* page) const;

    int32_t currentPage_ = 0;
    std::vector<RefPtr<Layout>> pages_;
    int32_t moveDirection_ = towardsLeft;
    float touchStartX_ = 0.0f;
    float lastTouchX_ = 0.0f;
    Point pageMovePoint_;
    Layout* leftPage_ = nullptr;  // the first page; held in pages_
    Layout* rightPage_ = nullptr; // the last page; held in pages_
    float leftEdge_ = 0.0f;
    float rightEdge_ = 0.0f;
    bool pageScrolling_ = false;
    float pageScrollDistance_ = 0.0f;
    float pageScrollSpeed_ = 0.0f;
    int32_t pageScrollDirection_ = towardsLeft;
    float focusCancelDistance_ = 5.0f; // points a child's touch may drag before the view takes it
    Object* pageReceiver_ = nullptr;   // not retained
    PageHandler pageHandler_ = nullptr;
};

} // namespace vn::gui
