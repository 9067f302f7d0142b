// The real view with a design resolution set: 600 x 400 contained in the 900 x 640 frame
// (scale 1.5, viewport rectangle (0, 20, 900, 600)). Its own test program, because the
// process's one view keeps the design resolution for the rest of the process.
#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/desktop/EGLView.h"
#include "engine/runtime/EventDispatcher.h"
#include "engine/runtime/EventListenerMouse.h"
#include "engine/runtime/EventListenerTouchAllAtOnce.h"
#include "engine/runtime/EventMouse.h"
#include "engine/runtime/Touch.h"
#include "tests/support/GLTestContext.h"

namespace {

using vn::EventTouch;
using vn::Point;

// The touch's values are copied out inside the callback, so a test compares what held at that
// moment, whatever happens to the touch afterwards.
struct Seen {
    EventTouch::EventCode code;
    int id;
    Point point;
};

// Records what the listeners hear while a test feeds cursor and button calls straight into the
// view. Googletest builds a new fixture for each test, so both lists start empty, although the
// view itself is shared.
class FittedView : public vntest::GLTest {
protected:
    void SetUp() override
    {
        vntest::GLTest::SetUp();
        view().setDesignResolutionSize(600, 400, vn::ResolutionPolicy::Contain);
        dispatcher_ = director()->eventDispatcher();

        touches_ = vn::EventListenerTouchAllAtOnce::create();
        // The returned lambda copies the code, because the parameter is gone by the time an event
        // arrives; only the fixture is held by pointer.
        auto record = [this](EventTouch::EventCode code) {
            return [this, code](const std::vector<vn::Touch*>& list, vn::Event*) {
                // One entry is stored per touch, not per call, so the counts in the tests are
                // counts of touches.
                for (vn::Touch* t : list)
                    touchesSeen.push_back({code, t->id(), t->locationInView()});
            };
        };
        touches_->touchesBegan = record(EventTouch::EventCode::began);
        touches_->touchesMoved = record(EventTouch::EventCode::moved);
        touches_->touchesEnded = record(EventTouch::EventCode::ended);
        touches_->touchesCancelled = record(EventTouch::EventCode::cancelled);
        ASSERT_TRUE(dispatcher_->addFixedListener(touches_, 1));

        mouse_ = vn::EventListenerMouse::create();
        mouse_->mouseDown = [this](vn::EventMouse* e) { mouseDownsAt.push_back(e->location()); };
        ASSERT_TRUE(dispatcher_->addFixedListener(mouse_, 1));
    }
    void TearDown() override
    {
        // The listeners' lambdas point at this fixture, so they must be off the dispatcher before
        // it is destroyed; the next test uses the same process-wide view.
        dispatcher_->removeListener(touches_);
        dispatcher_->removeListener(mouse_);
    }

    std::vector<Seen> touchesSeen;
    std::vector<Point> mouseDownsAt;

private:
    vn::EventDispatcher* dispatcher_ = nullptr;
    vn::EventListenerTouchAllAtOnce* touches_ = nullptr;
    vn::EventListenerMouse* mouse_ = nullptr;
};

TEST_F(FittedView, TheDirectorWorksInTheDesignResolution)
{
    EXPECT_EQ(director()->winSize(), vn::Size(600, 400));
    EXPECT_EQ(director()->visibleSize(), vn::Size(600, 400));
    director()->setViewport(); // (0, 0, winSize) in points
    GLint box[4];
    // GL gives x, y, width and height in pixels: 600 * 1.5 = 900, 400 * 1.5 = 600, and (640 - 600)
    // / 2 = 20 left below. The border above is as high, so counting from the top or the bottom
    // gives the same 20.
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{0, 20, 900, 600}));
}

TEST_F(FittedView, APressInsideTheViewportIsATouchInDesignUnits)
{
    view().onCursorPosition(300, 320);
    view().onMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
    // In design units this is (450 / 1.5, (170 - 20) / 1.5) = (300, 100). The release comes at the
    // same place, so exactly three touch events are expected.
    view().onCursorPosition(450, 170);
    view().onMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);

    ASSERT_EQ(touchesSeen.size(), 3u);
    EXPECT_EQ(touchesSeen[0].code, EventTouch::EventCode::began);
    EXPECT_EQ(touchesSeen[0].point, Point(200, 200)); // (300 - 0) / 1.5, (320 - 20) / 1.5
    EXPECT_EQ(touchesSeen[1].code, EventTouch::EventCode::moved);
    EXPECT_EQ(touchesSeen[1].point, Point(300, 100));
    EXPECT_EQ(touchesSeen[2].code, EventTouch::EventCode::ended);
    // The mouse event is not divided by the scale: x stays 300, where the touch has 200.
    ASSERT_EQ(mouseDownsAt.size(), 1u);
    EXPECT_EQ(mouseDownsAt[0], Point(300, 280)) << "y is the viewport height 600 minus the cursor's 320";
}

TEST_F(FittedView, APressOnTheBorderIsAMouseEventButNoTouch)
{
    view().onCursorPosition(300, 10); // above the viewport, which starts at 20
    view().onMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
    view().onMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);
    // Taken as a touch, the press would lie at y = (10 - 20) / 1.5, which is negative and so
    // outside the design area.
    EXPECT_TRUE(touchesSeen.empty());
    EXPECT_EQ(mouseDownsAt.size(), 1u);
    EXPECT_EQ(view().activeTouchCount(), 0);
}

TEST_F(FittedView, ReleasingOutsideCancelsTheTouchSoTheNextPressBeginsAgain)
{
    view().onCursorPosition(300, 320);
    view().onMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
    // The viewport covers y from 20 to 620, so 630 is below it.
    view().onCursorPosition(300, 630); // dragged onto the lower border: no move there
    view().onMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);
    EXPECT_EQ(view().activeTouchCount(), 0) << "slot 0 is free again";

    view().onCursorPosition(150, 170);
    view().onMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
    view().onMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);

    std::vector<EventTouch::EventCode> codes;
    for (const Seen& s : touchesSeen)
        codes.push_back(s.code);
    using C = EventTouch::EventCode;
    const std::vector<C> expected = {C::began, C::cancelled, C::began, C::ended};
    EXPECT_EQ(codes, expected);
    // The id shows that the second press got the freed slot 0. The checked at() throws if too few
    // touches came, since the comparison above does not stop the test.
    EXPECT_EQ(touchesSeen.at(2).id, 0);
    EXPECT_EQ(touchesSeen.at(2).point, Point(100, 100));
}

} // namespace
