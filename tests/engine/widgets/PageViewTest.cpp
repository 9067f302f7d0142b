// Page views driven by the mouse through the real GL view and by the director's frames: the
// half-width rule (160 points of 300 turn the page, 140 slide back), the first and last pages
// held at the view's edges, page events, a child button losing its touch, and pages added,
// refused and removed (also while dragged or turning).
#include "engine/widgets/PageView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/Log.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Layout.h"
#include "tests/engine/widgets/ScrollViewTestSupport.h"

namespace vn::testing {
namespace {

using gui::Button;
using gui::Layout;
using gui::PageView;
using gui::Widget;

// The view's corner is at (100, 100), so a window point maps to a view point by subtracting 100
// from each coordinate: the press at (250, 200) lands on (150, 100), the middle of the 300 x 200
// view.
class PageViewTest : public ScrollingSceneTest {
protected:
    // A 300 x 200 view with its corner at (100, 100) and `count` pages.
    PageView* pages(int count)
    {
        PageView* v = PageView::create();
        v->setSize(Size(300, 200));
        for (int i = 0; i < count; ++i) {
            Layout* page = Layout::create();
            page->setName("page " + std::to_string(i));
            v->addPage(page);
        }
        // Attached after the pages are in, so anything reported while they are added stays out of
        // the recorder.
        v->setPageReceiver(events.get(), &EventRecorder::onEvent<PageView>);
        place(v, 100, 100);
        return v;
    }
    // The page's left edge in the view: 0 for the page shown, 300 for its right neighbour, -300
    // for its left one.
    static float x(PageView* v, int page) { return v->pages()[static_cast<std::size_t>(page)]->position().x; }
    // A drag by dx from the view's middle in 4 moves, then the release and the turn's frames.
    void dragAndSettle(PageView* v, float dx)
    {
        // Only a drag longer than half the width, 150 points, changes the page, so callers pass
        // 200 or -200 to turn. A negative dx leads to the next page.
        mouse().press(250, 200);
        dragHorizontally(200, 250, 250 + dx, 4);
        mouse().release();
        framesUntil([&] { return !v->isPageScrolling(); });
    }
};

TEST_F(PageViewTest, PagesLieSideBySideAtTheViewsSize)
{
    PageView* v = pages(3);
    EXPECT_EQ(v->describe(), "PageView");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(v->pages()[static_cast<std::size_t>(i)]->size(), Size(300, 200));
        EXPECT_FLOAT_EQ(x(v, i), 300.0f * static_cast<float>(i));
    }
    // A resize must reach the pages and their places too: page 2 now starts at 2 x 200 = 400.
    v->setSize(Size(200, 100));
    EXPECT_EQ(v->pageAt(2)->size(), Size(200, 100));
    EXPECT_FLOAT_EQ(x(v, 2), 400.0f);
    // The view places its pages by position, so a request for another layout kind has to leave it
    // absolute.
    v->setLayoutKind(Layout::kindVertical);
    EXPECT_EQ(v->layoutKindOf(), Layout::kindAbsolute);
}

// One drag of dx points, negative to the left, and the page that must be current after it.
struct TurnCase {
    const char* name;
    int fromPage;
    float dx;
    int toPage;
};

// The distances lie on both sides of 150, half the width, and are tried in both directions.
const TurnCase turnCases[] = {
    {"160 to the left turns to the next page", 0, -160, 1},
    {"140 to the left slides back", 0, -140, 0},
    {"160 to the right turns to the previous page", 1, 160, 0},
    {"140 to the right slides back", 1, 140, 1},
};

TEST_F(PageViewTest, ADragOfHalfTheWidthOrMoreTurnsThePageIn0_2Seconds)
{
    for (const TurnCase& c : turnCases) {
        SCOPED_TRACE(c.name);
        PageView* v = pages(3);
        // Cases that start on a later page get there by a programmed turn, which must finish
        // before the mouse takes over. The events recorded up to then are cleared below, so that
        // only the drag's own are compared.
        if (c.fromPage > 0) {
            v->scrollToPage(c.fromPage);
            framesUntil([&] { return !v->isPageScrolling(); });
        }
        events->codes.clear();
        mouse().press(250, 200);
        dragHorizontally(200, 250, 250 + c.dx, 4);
        // Before the release the page follows the mouse point for point from its resting place at
        // 0.
        EXPECT_FLOAT_EQ(x(v, c.fromPage), c.dx);
        mouse().release();
        EXPECT_TRUE(v->isPageScrolling());
        // The current page changes at the release, while the pages are still moving.
        EXPECT_EQ(v->currentPage(), c.toPage);
        const int frames = framesUntil([&] { return !v->isPageScrolling(); });
        // 0.2 seconds at 60 frames a second make 12 frames; the 13th leaves room for frame times
        // that add up to just under 0.2.
        EXPECT_GE(frames, 12);
        EXPECT_LE(frames, 13);
        // One turned event is expected in each case, also when the page only slides back to where
        // it was.
        EXPECT_EQ(events->codes, std::vector<int32_t>{PageView::eventTurned});
        // Counted from the page shown: with toPage 1 the pages rest at -300, 0 and 300.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(x(v, i), 300.0f * static_cast<float>(i - c.toPage), 1e-3);
        // The next case puts its view at the same spot, so this one must not stay there to take
        // the mouse.
        v->removeFromParent();
    }
}

TEST_F(PageViewTest, TheFirstAndLastPagesAreHeldAtTheViewsEdges)
{
    PageView* v = pages(2);
    mouse().press(250, 200);
    // 80 points to the right would leave a gap before page 0, so neither page may move.
    dragHorizontally(200, 250, 330, 4); // right on the first page
    EXPECT_FLOAT_EQ(x(v, 0), 0.0f);
    EXPECT_FLOAT_EQ(x(v, 1), 300.0f);
    mouse().release();
    framesUntil([&] { return !v->isPageScrolling(); });
    EXPECT_EQ(v->currentPage(), 0);

    dragAndSettle(v, -200);
    ASSERT_EQ(v->currentPage(), 1);
    // Drops the event of the turn to page 1, leaving the list to the held drag alone.
    events->codes.clear();
    mouse().press(250, 200);
    dragHorizontally(200, 250, 100, 4); // left on the last page
    EXPECT_NEAR(x(v, 1), 0.0f, 1e-3);
    EXPECT_NEAR(v->pageAt(1)->rightInParent(), 300.0f, 1e-3);
    mouse().release();
    framesUntil([&] { return !v->isPageScrolling(); });
    EXPECT_EQ(v->currentPage(), 1);
    // The page did not move, yet the release still ends in one turned event.
    EXPECT_EQ(events->codes, std::vector<int32_t>{PageView::eventTurned});
}

TEST_F(PageViewTest, AChildButtonLosesItsTouchAfterAHorizontalDragOfMoreThan5Points)
{
    const std::string normal = png("normal.png", Picture(100, 40, ColorRGBA::green));
    PageView* v = pages(2);
    Button* button = Button::create();
    button->loadNormalImage(normal);
    button->setTouchable(true);
    button->setTouchReceiver(recorder.get(), &CodeRecorder::onCode);
    button->setPosition(Point(150, 100)); // the first page's centre: (250, 200) in the window
    // The button sits inside a page, so its touches have to reach the view through the page for
    // the drag to be noticed.
    v->pageAt(0)->addChild(button);
    frame();
    mouse().press(250, 200);
    frame();
    // The pointer has travelled more than 5 points in total here, but only the distance across
    // counts.
    mouse().moveTo(246, 210); // 4 across (10 up): the button's still
    EXPECT_TRUE(button->isFocused());
    EXPECT_FLOAT_EQ(x(v, 0), 0.0f);
    frame();
    mouse().moveTo(230, 210);
    EXPECT_FALSE(button->isFocused());
    // Once the limit is passed the page takes up the whole distance since the press, 250 - 230 =
    // 20, not just the part beyond 5.
    EXPECT_FLOAT_EQ(x(v, 0), -20.0f);
    mouse().release();
    // The button must hear of a cancel last, so that the release does not count as a click on it.
    EXPECT_EQ(recorder->codes.back(), Widget::touchCancelled);
    framesUntil([&] { return !v->isPageScrolling(); });
    EXPECT_EQ(v->currentPage(), 0);
    EXPECT_FLOAT_EQ(x(v, 0), 0.0f);
}

TEST_F(PageViewTest, BadPagesAndIndicesAreRefusedOrIgnored)
{
    PageView* v = pages(2);
    ScopedLogCapture log;
    // Four refusals, one log line each: a null page, a widget that is no layout, a page the view
    // already holds, and index 2 where only 0 and 1 exist.
    v->addPage(nullptr);
    v->addPage(Widget::create());
    v->addPage(v->pageAt(0));
    v->removePageAt(2);
    EXPECT_EQ(log.lines().size(), 4u);
    for (const std::string& line : log.lines())
        EXPECT_EQ(line.rfind("PageView: ", 0), 0u) << line;
    EXPECT_EQ(v->pages().size(), 2u);

    // Indices past either end start no turn and leave the current page alone.
    v->scrollToPage(5);
    v->scrollToPage(-1);
    EXPECT_FALSE(v->isPageScrolling());
    EXPECT_EQ(v->currentPage(), 0);

    // Without pages, drags and releases do nothing.
    v->removeAllPages();
    EXPECT_EQ(v->childCount(), 0u);
    mouse().press(250, 200);
    dragHorizontally(200, 250, 50, 3);
    mouse().release();
    frame();
    EXPECT_FALSE(v->isPageScrolling());
    EXPECT_EQ(v->currentPage(), 0);
}

TEST_F(PageViewTest, RemovingPagesWhileDraggedOrTurningKeepsTheCurrentPageShown)
{
    PageView* v = pages(4);
    dragAndSettle(v, -200);
    dragAndSettle(v, -200);
    ASSERT_EQ(v->currentPage(), 2);
    // Kept as a pointer because the page's index changes below; only other pages are removed, so
    // it stays valid.
    Layout* shown = v->pageAt(2);

    // Mid-drag: the page before the current one goes.
    mouse().press(250, 200);
    dragHorizontally(200, 250, 200, 2);
    // The current page moves from index 2 to 1 and snaps back to 0, losing the 50 points it had
    // been dragged.
    v->removePageAt(0);
    EXPECT_EQ(v->currentPage(), 1);
    EXPECT_EQ(v->pageAt(1), shown);
    EXPECT_FLOAT_EQ(shown->position().x, 0.0f);
    // The same press goes on after the removal. The mouse ends 100 points from where it was
    // pressed, short of 150, so the page slides back.
    dragHorizontally(200, 200, 150, 2);
    mouse().release();
    framesUntil([&] { return !v->isPageScrolling(); });
    EXPECT_EQ(v->currentPage(), 1);
    EXPECT_NEAR(shown->position().x, 0.0f, 1e-3);

    // Mid-turn: the page being turned to goes; the view stays usable.
    v->scrollToPage(2);
    frame();
    // Three pages are left and the last one is the target. Without it the turn stops at once and
    // the current page falls back to index 1, the new last one.
    v->removePageAt(2);
    EXPECT_FALSE(v->isPageScrolling());
    EXPECT_EQ(v->currentPage(), 1);
    EXPECT_FLOAT_EQ(shown->position().x, 0.0f);
    dragAndSettle(v, 200);
    EXPECT_EQ(v->currentPage(), 0);
    EXPECT_EQ(v->pages().size(), 2u);
}

TEST_F(PageViewTest, CloningCopiesThePagesOnce)
{
    PageView* v = pages(3);
    // A child inside a page shows whether the copy reaches below the pages themselves.
    v->pageAt(1)->addChild(colouredWidget(10, 10, ColorRGBA::red));
    RefPtr<Widget> copy(v->clone());
    auto* c = dynamic_cast<PageView*>(copy.get());
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->pages().size(), 3u);
    // Pages are children of the view as well. Copying them once as children and again as pages
    // would give 6 here.
    EXPECT_EQ(c->childCount(), 3u);
    EXPECT_EQ(c->pageAt(1)->childCount(), 1u);
    EXPECT_NE(c->pageAt(1), v->pageAt(1));
    EXPECT_TRUE(c->isClipping());
}

} // namespace
} // namespace vn::testing
