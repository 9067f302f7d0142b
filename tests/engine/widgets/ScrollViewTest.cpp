// Scroll views driven as a user drives them: the mouse through the real GL view's callbacks,
// and the director's frames on an engine clock the test advances (1/60 s or 1/30 s a frame):
// drags held at the edges, the bounce limit and its spring back, inertia after a flick and
// after short presses, a child button losing its touch, timed scrolls, and bad input.
#include "engine/widgets/ScrollView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/runtime/Log.h"
#include "engine/widgets/Button.h"
#include "tests/engine/widgets/ScrollViewTestSupport.h"

namespace vn::testing {
namespace {

using gui::Button;
using gui::ScrollView;
using gui::Widget;

// Engine seconds in one frame. Tests that loop over both values show that a duration or a distance
// does not depend on the frame rate.
constexpr double frame60 = 1.0 / 60.0;
constexpr double frame30 = 1.0 / 30.0;

// Every test builds its view through the helper below unless it needs one without a size. The
// position helper reads in the view's own coordinates with y growing upwards, so content at rest
// at its top has its top at 200, the height of the view, and scrolling towards the bottom raises
// that number.
class ScrollViewTest : public ScrollingSceneTest {
protected:
    // A view of 200 x 200 with its corner at (100, 100) over content of the given size; its
    // scroll events go to `events`.
    ScrollView* view(int32_t direction, Size content, bool bounce = false)
    {
        ScrollView* v = ScrollView::create();
        v->setSize(Size(200, 200));
        v->setDirection(direction);
        v->setInnerSize(content);
        v->setBounceEnabled(bounce);
        v->setScrollReceiver(events.get(), &EventRecorder::onEvent<ScrollView>);
        place(v, 100, 100);
        // Cleared last, so whatever the setup above reports does not count as the test's own
        // events.
        events->codes.clear();
        return v;
    }
    static float top(ScrollView* v) { return v->innerContainer()->topInParent(); }
    static float left(ScrollView* v) { return v->innerContainer()->leftInParent(); }
};

// ---------------------------------------------------------------------------------------
// Dragging at the edges

struct EdgeCase {
    const char* name;
    int32_t direction;
    bool fromFarEnd; // scrolled to the bottom (right) end first
    // In window points with y upwards, so dy = -10 pulls the content down.
    float dx, dy;    // each of three moves
    // The code expected right after each eventScrolling. A drag along one axis reports only that
    // axis's edge, even in the row that scrolls both ways.
    int32_t edgeEvent;
};

const EdgeCase edgeCases[] = {
    {"down past the top", ScrollView::directionVertical, false, 0, -10, ScrollView::eventTop},
    {"up past the bottom", ScrollView::directionVertical, true, 0, 10, ScrollView::eventBottom},
    {"right past the left", ScrollView::directionHorizontal, false, 10, 0, ScrollView::eventLeft},
    {"left past the right", ScrollView::directionHorizontal, true, -10, 0, ScrollView::eventRight},
    {"both ways, down past the top", ScrollView::directionBoth, false, 0, -10, ScrollView::eventTop},
};

TEST_F(ScrollViewTest, ADragHeldAtAnEdgeReportsTheEdgeOncePerMoveBesidesScrolling)
{
    for (const EdgeCase& c : edgeCases) {
        SCOPED_TRACE(c.name);
        ScrollView* v = view(c.direction, Size(600, 500));
        // The instant scroll goes to the end of whichever axis the view scrolls. It can report
        // events of its own, which would upset the exact list compared below.
        if (c.fromFarEnd) {
            v->scrollToBottomRight(0.0f);
            events->codes.clear();
        }
        const Point start = v->innerContainer()->position();
        mouse().press(200, 200);
        // Positions are counted from the press point, so i starts at 1: the first row goes to y =
        // 190, 180 and 170, three moves of 10 points each.
        for (int i = 1; i <= 3; ++i) {
            frame();
            mouse().moveTo(200 + c.dx * static_cast<float>(i), 200 + c.dy * static_cast<float>(i));
        }
        // Without bounce the content may not leave the edge at all, so the position has to equal
        // the start exactly, not just nearly.
        EXPECT_EQ(v->innerContainer()->position(), start);
        // The whole list is compared, which fixes the order within a move (scrolling first, then
        // the edge) and also rules out any extra event.
        const std::vector<int32_t> expected{ScrollView::eventScrolling, c.edgeEvent,
                                            ScrollView::eventScrolling, c.edgeEvent,
                                            ScrollView::eventScrolling, c.edgeEvent};
        EXPECT_EQ(events->codes, expected);
        mouse().release();
        // The next row puts its view at the same place, so this one has to leave the scene before
        // the mouse is pressed again.
        v->removeFromParent();
    }
}

TEST_F(ScrollViewTest, ADragAwayFromTheEdgeMovesTheContentWithThePointer)
{
    // 500 points of content in a view of 200 leave 300 to travel, so the top can lie between 200
    // and 500.
    ScrollView* v = view(ScrollView::directionVertical, Size(200, 500));
    EXPECT_FLOAT_EQ(top(v), 200.0f); // the content starts at the top
    mouse().press(200, 150);
    dragVertically(200, 150, 120, 1); // down: held
    // The 30 points lost against the edge are not owed back: the content follows from the
    // pointer's lowest position, so the top goes from 200 to 260 and not to 230.
    dragVertically(200, 120, 180, 3); // up by 60 from there
    EXPECT_FLOAT_EQ(top(v), 260.0f);
    EXPECT_EQ(events->count(ScrollView::eventTop), 1);
    // One move held at the edge and three free ones. A held move still counts as scrolling, but
    // only it reports the top.
    EXPECT_EQ(events->count(ScrollView::eventScrolling), 4);
    // A huge drag stops at the other end.
    mouse().moveTo(200, 100000);
    EXPECT_FLOAT_EQ(v->innerContainer()->bottomInParent(), 0.0f);
    EXPECT_EQ(events->codes.back(), ScrollView::eventBottom);
    mouse().release();
}

// ---------------------------------------------------------------------------------------
// Bounce

TEST_F(ScrollViewTest, WithBounceTheContentIsPulledToAThirdAndSpringsBackIn0_2Seconds)
{
    for (double seconds : {frame60, frame30}) {
        SCOPED_TRACE(seconds == frame60 ? "60 frames a second" : "30 frames a second");
        ScrollView* v = view(ScrollView::directionVertical, Size(200, 500), true);
        mouse().press(200, 250);
        // Ten moves of 10 points ask for 100, but the pull is limited to a third of the view's
        // height, 200 / 3 = 66.7, so the top stops at 133.3.
        dragVertically(200, 250, 150, 10, seconds); // 100 points down
        EXPECT_NEAR(top(v), 200.0f - 200.0f / 3.0f, 1e-3);
        EXPECT_GT(events->count(ScrollView::eventTop), 0);
        EXPECT_EQ(events->count(ScrollView::eventScrolling), 10);

        // Cleared so that the release and the spring back are checked apart from the ten moves.
        events->codes.clear();
        mouse().release();
        EXPECT_TRUE(v->isBouncing());
        EXPECT_FALSE(v->isAutoScrolling());
        // Letting go beyond the limit of the content starts the spring instead of inertia and
        // reports the plain edge once. The bounce event comes only when the content is home.
        EXPECT_EQ(events->codes, std::vector<int32_t>{ScrollView::eventTop});
        const int frames = framesOfUntil(seconds, [&] { return !v->isBouncing(); });
        // The spring may end in the frame that reaches 0.2 s or in the one after: 12 or 13 frames
        // at 60 a second, 6 or 7 at 30. The small margin absorbs rounding in the product.
        EXPECT_GE(frames * seconds, 0.2 - 1e-6);
        EXPECT_LE(frames * seconds, 0.2 + seconds + 1e-6);
        EXPECT_FLOAT_EQ(top(v), 200.0f);
        EXPECT_EQ(events->codes.back(), ScrollView::eventBounceTop);
        EXPECT_EQ(events->count(ScrollView::eventBounceTop), 1);
        v->removeFromParent();
    }
}

TEST_F(ScrollViewTest, ContentSmallerThanTheViewFillsItAndDoesNotScroll)
{
    ScrollView* v = view(ScrollView::directionBoth, Size(50, 50));
    // The inner size is raised to the view's size on each axis, so there is no distance to scroll
    // either way.
    EXPECT_EQ(v->innerSize(), Size(200, 200));
    mouse().press(200, 200);
    dragVertically(200, 200, 260, 3);
    // Starts at (200, 260), where the vertical drag ended, so the pointer does not jump between
    // the two.
    dragHorizontally(260, 200, 150, 3);
    mouse().release();
    EXPECT_EQ(v->innerContainer()->position(), Point(0, 0));
    // The release may leave a movement running, so the position is checked again once everything
    // has come to rest.
    framesOfUntil(frame60, [&] { return !v->isAutoScrolling() && !v->isBouncing(); });
    EXPECT_EQ(v->innerContainer()->position(), Point(0, 0));

    // With bounce it can be pulled and comes home.
    v->setBounceEnabled(true);
    mouse().press(200, 200);
    dragVertically(200, 200, 230, 3);
    // 30 points is less than the limit of 66.7, so the content follows the pointer one to one.
    EXPECT_FLOAT_EQ(v->innerContainer()->position().y, 30.0f);
    mouse().release();
    EXPECT_LT(framesOfUntil(frame60, [&] { return !v->isBouncing(); }), 30);
    EXPECT_EQ(v->innerContainer()->position(), Point(0, 0));
}

// ---------------------------------------------------------------------------------------
// Inertia

TEST_F(ScrollViewTest, AFlickStartsInertiaAtTheCapThatStopsAfterOneSecondAndAbout500Points)
{
    for (double seconds : {frame60, frame30}) {
        SCOPED_TRACE(seconds == frame60 ? "60 frames a second" : "30 frames a second");
        // There are 2800 points to travel, far more than the 300 of the drag plus the 500 of the
        // inertia, so no edge cuts the movement short.
        ScrollView* v = view(ScrollView::directionVertical, Size(200, 3000));
        mouse().press(200, 120);
        // That is 6 moves at 60 frames a second and 3 at 30, both 3000 points a second and well
        // over the cap. The quotient is rounded because a value just under 6 would otherwise be
        // cut to 5.
        dragVertically(200, 120, 420, static_cast<int>(std::lround(0.1 / seconds)), seconds); // 300 in 0.1 s
        mouse().release();
        ASSERT_TRUE(v->isAutoScrolling());
        EXPECT_FLOAT_EQ(v->autoScrollSpeed(), ScrollView::maxInertiaSpeed);

        // Taken after the release, so the distance measured below is the inertia's alone.
        const float released = top(v);
        const int frames = framesOfUntil(seconds, [&] { return !v->isAutoScrolling(); });
        // The cap of 1000 points a second, slowed by 1000 each second, takes one second to reach
        // zero. The end can only fall on a frame, hence the margin of one frame.
        EXPECT_NEAR(frames * seconds, 1.0, seconds + 1e-6);
        // v t - a t^2 / 2 with v = 1000, a = 1000, t = 1; the last step short of it is not made.
        EXPECT_NEAR(top(v) - released, 500.0f, 1.0f);
        v->removeFromParent();
    }
}

TEST_F(ScrollViewTest, InertiaEndsAtAnEdgeThatComesFirst)
{
    ScrollView* v = view(ScrollView::directionVertical, Size(200, 600));
    mouse().press(200, 120);
    // From the cap the inertia would cover 500 points, but only 200 are left. It gets there when
    // 1000 t - 500 t^2 = 200, after about 0.23 s.
    dragVertically(200, 120, 320, 6); // 200 of the 400 points there are
    mouse().release();
    ASSERT_TRUE(v->isAutoScrolling());
    // Fewer than 60 frames means the edge ended the movement, not the slowing down, which takes a
    // full second.
    EXPECT_LT(framesOfUntil(frame60, [&] { return !v->isAutoScrolling(); }), 60);
    EXPECT_FLOAT_EQ(v->innerContainer()->bottomInParent(), 0.0f);
    EXPECT_EQ(events->codes.back(), ScrollView::eventBottom);
}

struct PressCase {
    const char* name;
    double pressSeconds; // engine time between the press and the release (one frame, or none)
    bool inertia;
};

// The rows sit on both sides of the 16 ms limit. All make the same 50 point move, so only the
// length of the press can decide the outcome.
const PressCase pressCases[] = {
    {"released in the frame it began", 0.0, false},
    {"a press of 15 ms", 0.015, false},
    {"a press of 17 ms", 0.017, true},
};

TEST_F(ScrollViewTest, APressNoLongerThan16MillisecondsStartsNoInertia)
{
    for (const PressCase& c : pressCases) {
        SCOPED_TRACE(c.name);
        ScrollView* v = view(ScrollView::directionVertical, Size(200, 3000));
        mouse().press(200, 120);
        // With zero seconds no frame is run, so the engine clock reads the same at the press and
        // at the release.
        if (c.pressSeconds > 0.0)
            frameOf(c.pressSeconds);
        mouse().moveTo(200, 170);
        mouse().release();
        EXPECT_EQ(v->isAutoScrolling(), c.inertia);
        const float released = top(v);
        frameOf(frame60);
        // One frame is enough to tell: with inertia the content has already moved on, without it
        // the content stays where the drag left it.
        EXPECT_EQ(top(v) > released, c.inertia);
        v->removeFromParent();
    }
}

TEST_F(ScrollViewTest, ANewPressStopsInertiaAndTheSpringBack)
{
    ScrollView* v = view(ScrollView::directionVertical, Size(200, 3000), true);
    mouse().press(200, 120);
    dragVertically(200, 120, 300, 3);
    mouse().release();
    // Without running inertia the press below would have nothing to stop and the checks after it
    // would pass for no reason.
    ASSERT_TRUE(v->isAutoScrolling());
    frame();
    mouse().press(200, 150);
    EXPECT_FALSE(v->isAutoScrolling());
    // Read after the press. The next frame must not add a step left over from the stopped
    // movement.
    const float held = top(v);
    frame();
    EXPECT_FLOAT_EQ(top(v), held);
    mouse().release();
}

// ---------------------------------------------------------------------------------------
// Children's touches

TEST_F(ScrollViewTest, AChildButtonKeepsItsTouchUntilTheDragPasses5Points)
{
    const std::string normal = png("normal.png", Picture(100, 40, ColorRGBA::green));
    ScrollView* v = view(ScrollView::directionVertical, Size(200, 600));
    Button* button = Button::create();
    button->loadNormalImage(normal);
    button->setTouchable(true);
    button->setTouchReceiver(recorder.get(), &CodeRecorder::onCode);
    // The content is 600 high and shows its top, so its bottom lies at 200 - 600 = -400 in the
    // view. That puts the button at 550 - 400 = 150 in the view and, with the view's corner at
    // 100, at 250 in the window.
    button->setPosition(Point(100, 550)); // content space: (200, 250) in the window
    v->addChild(button);
    frame();
    const float startTop = top(v);

    mouse().press(200, 250);
    ASSERT_EQ(recorder->codes, std::vector<int32_t>{Widget::touchBegan});
    EXPECT_TRUE(button->isFocused());
    frame();
    mouse().moveTo(200, 254); // 4 points: still the button's
    EXPECT_TRUE(button->isFocused());
    EXPECT_FLOAT_EQ(top(v), startTop);
    frame();
    // The points spent while the button still held the touch are not dropped: the content jumps by
    // the full 12, not by the 7 beyond the threshold, and stays level with the pointer from then
    // on.
    mouse().moveTo(200, 262); // 12 points: the view takes over and scrolls by all of them
    EXPECT_FALSE(button->isFocused());
    EXPECT_FLOAT_EQ(top(v), startTop + 12.0f);
    frame();
    mouse().moveTo(200, 270);
    EXPECT_FLOAT_EQ(top(v), startTop + 20.0f);
    mouse().release();
    // Three mouse moves and three moved codes, so losing the touch to the view does not silence
    // the button. The touch closes with a cancel, so it does not count as a tap.
    const std::vector<int32_t> expected{Widget::touchBegan, Widget::touchMoved, Widget::touchMoved,
                                        Widget::touchMoved, Widget::touchCancelled};
    EXPECT_EQ(recorder->codes, expected); // released, but never an ended code 2
    EXPECT_FALSE(button->isFocused());
    EXPECT_TRUE(v->isAutoScrolling()); // the view's release: a flick
}

TEST_F(ScrollViewTest, ATapOnAChildButtonStaysTheButtonsAndMovesNothing)
{
    const std::string normal = png("normal.png", Picture(100, 40, ColorRGBA::green));
    ScrollView* v = view(ScrollView::directionVertical, Size(200, 600));
    Button* button = Button::create();
    button->loadNormalImage(normal);
    button->setTouchable(true);
    button->setTouchReceiver(recorder.get(), &CodeRecorder::onCode);
    button->setPosition(Point(100, 550));
    v->addChild(button);
    frame();
    const Point start = v->innerContainer()->position();
    mouse().press(200, 250);
    // One frame lasts 16.7 ms, just over the limit for inertia, so the tap is long enough to start
    // it. The content must stay put because the pointer has covered no distance.
    frame();
    mouse().release();
    EXPECT_EQ(recorder->codes, (std::vector<int32_t>{Widget::touchBegan, Widget::touchEnded}));
    framesOfUntil(frame60, [&] { return !v->isAutoScrolling(); });
    EXPECT_EQ(v->innerContainer()->position(), start);
}

// ---------------------------------------------------------------------------------------
// Timed scrolls

TEST_F(ScrollViewTest, TimedScrollsArriveOnTimeAtTheEdgeOrThePercentage)
{
    // There are 800 - 200 = 600 points to travel, which is the full 100 percent used below.
    ScrollView* v = view(ScrollView::directionVertical, Size(200, 800));
    v->scrollToBottom(0.5f);
    const int frames = framesOfUntil(frame60, [&] { return !v->isAutoScrolling(); });
    EXPECT_NEAR(frames * frame60, 0.5, frame60 + 1e-6);
    EXPECT_FLOAT_EQ(v->innerContainer()->bottomInParent(), 0.0f);
    EXPECT_EQ(events->codes.back(), ScrollView::eventBottom);

    v->scrollToPercentVertical(25.0f, 0.3f, false);
    framesOfUntil(frame30, [&] { return !v->isAutoScrolling(); });
    // 25 percent is measured from the top: 150 of the 600 points, so the top arrives at 350.
    EXPECT_NEAR(top(v), 200.0f + 600.0f * 0.25f, 1e-3);

    v->scrollToTop(0.0f); // at once
    EXPECT_FALSE(v->isAutoScrolling());
    EXPECT_FLOAT_EQ(top(v), 200.0f);

    // Captures from here on, so only the percentage out of range is looked for in the log.
    ScopedLogCapture log;
    // 150 is taken as 100 and the scroll still happens, ending at the bottom with a line in the
    // log. This differs from a bad direction or inner size, which is refused and changes nothing.
    v->scrollToPercentVertical(150.0f, 0.0f);
    EXPECT_FLOAT_EQ(v->innerContainer()->bottomInParent(), 0.0f);
    EXPECT_TRUE(log.contains("vertical percentage 150")) << (log.lines().empty() ? "" : log.lines()[0]);
}

TEST_F(ScrollViewTest, ATimedScrollAlongAnAxisTheViewDoesNotScrollMovesNothing)
{
    // The content is taller than the view too, so it is the direction that prevents vertical
    // movement, not a lack of content.
    ScrollView* v = view(ScrollView::directionHorizontal, Size(800, 800));
    const Point start = v->innerContainer()->position();
    v->scrollToBottom(0.3f);
    EXPECT_FALSE(v->isAutoScrolling());
    // A diagonal scroll keeps the part along the allowed axis: the right edge of the content
    // arrives at the view's right edge, 200, while y stays as it was.
    v->scrollToBottomRight(0.3f);
    framesOfUntil(frame60, [&] { return !v->isAutoScrolling(); });
    EXPECT_FLOAT_EQ(v->innerContainer()->rightInParent(), 200.0f);
    EXPECT_FLOAT_EQ(v->innerContainer()->position().y, start.y);
}

// ---------------------------------------------------------------------------------------
// Bad input and changes while scrolling

TEST_F(ScrollViewTest, BadValuesAreRefusedWithALineAndChangeNothing)
{
    ScrollView* v = view(ScrollView::directionVertical, Size(200, 500));
    ScopedLogCapture log;
    v->setDirection(7);
    EXPECT_EQ(v->direction(), ScrollView::directionVertical);
    v->setInnerSize(Size(-5, 300));
    // NaN compares false with everything, so a plain test for a negative size would let it
    // through. It has to be refused as well.
    v->setInnerSize(Size(std::nanf(""), 300));
    EXPECT_EQ(v->innerSize(), Size(200, 500));
    // One line for each refused call. This has to be an ASSERT, because the lines are indexed
    // below and a shorter list would be read past its end.
    ASSERT_EQ(log.lines().size(), 3u);
    EXPECT_NE(log.lines()[0].find("ScrollView: direction 7 refused"), std::string::npos) << log.lines()[0];
    EXPECT_NE(log.lines()[1].find("ScrollView: inner size -5 x 300 refused"), std::string::npos)
        << log.lines()[1];
}

TEST_F(ScrollViewTest, AnEmptyViewTakesDragsAndFlicksWithoutMovingOrSticking)
{
    // Made without the helper, which would give it a size. With no height, the third that bounce
    // allows is zero as well.
    ScrollView* v = ScrollView::create(); // size 0, no content
    v->setBounceEnabled(true);
    place(v, 100, 100);
    v->setTouchable(false); // a view of no size takes no touch: drive it directly
    v->pressAt(Point(100, 100));
    frame();
    // A pull of 4900 points within a single frame, large enough to show any movement that is not
    // limited.
    v->dragTo(Point(100, 5000));
    v->releaseAt(Point(100, 5000));
    framesOfUntil(frame60, [&] { return !v->isAutoScrolling() && !v->isBouncing(); });
    EXPECT_FALSE(v->isAutoScrolling());
    EXPECT_FALSE(v->isBouncing());
    EXPECT_EQ(v->innerContainer()->position(), Point(0, 0));
    // Half of a distance of zero is still zero, so the timed scroll has to finish without moving
    // the content.
    v->scrollToPercentBoth(Point(50, 50), 0.2f);
    framesOfUntil(frame60, [&] { return !v->isAutoScrolling(); });
    EXPECT_EQ(v->innerContainer()->position(), Point(0, 0));
}

TEST_F(ScrollViewTest, ShrinkingTheContentDuringInertiaPullsItBackAndTheMovementEnds)
{
    ScrollView* v = view(ScrollView::directionVertical, Size(200, 3000), true);
    mouse().press(200, 120);
    dragVertically(200, 120, 420, 6);
    mouse().release();
    ASSERT_TRUE(v->isAutoScrolling());
    frame();
    // Leaves only 50 points to travel, so the top may lie between 200 and 250, while the drag
    // alone had already taken it to 500.
    v->setInnerSize(Size(200, 250)); // most of the content goes
    // Checked before any frame runs: the call itself has to bring the content back. Top at 200 or
    // more and bottom at 0 or less together mean that the content covers the whole view.
    EXPECT_GE(v->innerContainer()->topInParent(), 200.0f);
    EXPECT_LE(v->innerContainer()->bottomInParent(), 0.0f);
    const int frames = framesOfUntil(frame60, [&] { return !v->isAutoScrolling() && !v->isBouncing(); });
    // Two seconds, ample for a full second of inertia followed by a spring back of 0.2 s.
    EXPECT_LT(frames, 120);
    EXPECT_GE(v->innerContainer()->topInParent(), 200.0f - 1e-3f);
    EXPECT_LE(v->innerContainer()->bottomInParent(), 1e-3f);
}

TEST_F(ScrollViewTest, ChildrenLiveInTheInnerContainerAndCloningCopiesThem)
{
    ScrollView* v = view(ScrollView::directionBoth, Size(400, 500), true);
    // Inertia is on unless it is turned off, and bounce was turned on above, so the clone has to
    // copy both settings to pass.
    v->setInertiaEnabled(false);
    Widget* child = colouredWidget(20, 20, ColorRGBA::red);
    child->setName("child");
    child->setTag(42);
    v->addChild(child);
    // A child added to the view gets the inner container as its parent, which is how it scrolls
    // along. The count and the lookups on the view answer for that container's children.
    EXPECT_EQ(child->parent(), v->innerContainer());
    EXPECT_EQ(v->childCount(), 1u);
    EXPECT_EQ(v->childByTag(42), child);
    EXPECT_EQ(v->childByName("child"), child);
    EXPECT_EQ(v->describe(), "ScrollView");

    RefPtr<Widget> copy(v->clone());
    // This local hides the fixture's helper of the same name for the rest of the test.
    auto* view = dynamic_cast<ScrollView*>(copy.get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->direction(), ScrollView::directionBoth);
    EXPECT_EQ(view->innerSize(), Size(400, 500));
    EXPECT_TRUE(view->isBounceEnabled());
    EXPECT_FALSE(view->isInertiaEnabled());
    EXPECT_TRUE(view->isClipping());
    // The copy's inner container must not be counted as a child, nor the child be copied twice. An
    // ASSERT, since the next line uses the result of the lookup without a check.
    ASSERT_EQ(view->childCount(), 1u);
    EXPECT_EQ(view->innerContainer()->childByName("child")->tag(), 42);

    v->removeChild(child, true);
    EXPECT_EQ(v->childCount(), 0u);
    EXPECT_EQ(v->innerContainer()->parent(), v); // the container itself stays
}

} // namespace
} // namespace vn::testing
