// The GL view on a real hidden window: its OpenGL set-up, the viewport and scissor in
// points, the touch bookkeeping and the events it hands to the director's dispatcher, and
// the run loop's pacing.
#include "engine/desktop/EGLView.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/desktop/Application.h"
#include "engine/runtime/EventDispatcher.h"
#include "engine/runtime/EventKeyboard.h"
#include "engine/runtime/EventListenerKeyboard.h"
#include "engine/runtime/EventListenerMouse.h"
#include "engine/runtime/EventListenerTouchAllAtOnce.h"
#include "engine/runtime/EventMouse.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Touch.h"
#include "engine/scene/Scene.h"
#include "tests/support/GLTestContext.h"

namespace {

using vn::EventKeyboard;
using vn::EventMouse;
using vn::EventTouch;
using vn::Point;

// A second kind of view without a window, for the bookkeeping every view shares.
class PlainView : public vn::EGLViewProtocol {
public:
    void end() override {}
    // A false answer here does not keep the class away from OpenGL: the inherited viewport and
    // scissor methods still act on the context that is current, which in these tests belongs to
    // the fixture's window.
    bool isOpenGLReady() override { return false; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

// Plain values copied out of a touch during the callback, so that a test can compare them after
// later calls have moved or ended that touch. The id is the slot number, not the platform's id.
struct TouchSeen {
    int id;
    Point point, previous, start;
};
// One entry per delivered event, not per finger: five touches that begin in one call make one
// entry with five touches.
struct TouchEventSeen {
    EventTouch::EventCode code;
    std::vector<TouchSeen> touches;
};
// The same fields are recorded for every event type. Moves and scrolls show button 0, the same
// number as the left button, so the type has to be compared as well.
struct MouseSeen {
    EventMouse::MouseEventType type;
    int button;
    float x, y, scrollX, scrollY;
};
// A key repeat has no mark of its own here; it shows up as a second entry with pressed set to
// true.
struct KeySeen {
    EventKeyboard::KeyCode code;
    bool pressed;
};

// Registers a listener with the director's dispatcher for the test and removes it after.
class Listening {
public:
    // Must be constructed before the calls under test, since earlier events are not recorded. The
    // callbacks hold this, so the object has to stay at its address until the destructor has
    // removed them.
    explicit Listening(vn::Director* director) : dispatcher_(director->eventDispatcher())
    {
        auto* touches = vn::EventListenerTouchAllAtOnce::create();
        // Builds the callback for one event code. The inner lambda copies the code, because the
        // outer parameter is gone by the time an event arrives; the this pointer leads to the
        // shared touchEvents list, so the order across the four kinds is kept.
        auto record = [this](EventTouch::EventCode code) {
            return [this, code](const std::vector<vn::Touch*>& list, vn::Event*) {
                TouchEventSeen seen{code, {}};
                for (vn::Touch* t : list)
                    seen.touches.push_back({t->id(), t->locationInView(), t->previousLocationInView(),
                                            t->startLocationInView()});
                touchEvents.push_back(seen);
            };
        };
        touches->touchesBegan = record(EventTouch::EventCode::began);
        touches->touchesMoved = record(EventTouch::EventCode::moved);
        touches->touchesEnded = record(EventTouch::EventCode::ended);
        touches->touchesCancelled = record(EventTouch::EventCode::cancelled);

        auto* mouse = vn::EventListenerMouse::create();
        auto recordMouse = [this](EventMouse* e) {
            mouseEvents.push_back({e->mouseEventType(), e->mouseButton(), e->cursorX(), e->cursorY(),
                                   e->scrollX(), e->scrollY()});
        };
        // One recorder serves all four callbacks, since a mouse event carries its own type. The
        // touch callbacks above need the code bound in beforehand instead.
        mouse->mouseDown = mouse->mouseUp = mouse->mouseMove = mouse->mouseScroll = recordMouse;

        auto* keys = vn::EventListenerKeyboard::create();
        keys->keyPressed = [this](EventKeyboard::KeyCode code, vn::Event*) {
            keyEvents.push_back({code, true});
        };
        keys->keyReleased = [this](EventKeyboard::KeyCode code, vn::Event*) {
            keyEvents.push_back({code, false});
        };

        // The list type is spelled out because the three pointers have different static types,
        // from which a bare braced list could not be deduced; here they convert to the common
        // base.
        for (vn::EventListener* l : std::initializer_list<vn::EventListener*>{touches, mouse, keys}) {
            EXPECT_TRUE(dispatcher_->addFixedListener(l, 1));
            listeners_.push_back(l);
        }
    }
    // Removal uses the dispatcher pointer kept from construction, so that dispatcher must still
    // exist here. Without the removal, later events would call lambdas whose this points to a
    // destroyed object.
    ~Listening()
    {
        for (vn::EventListener* l : listeners_)
            dispatcher_->removeListener(l);
    }

    // The three lists are in order of delivery and are kept apart, so they show nothing about the
    // order between, say, a touch and the mouse event of the same click.
    std::vector<TouchEventSeen> touchEvents;
    std::vector<MouseSeen> mouseEvents;
    std::vector<KeySeen> keyEvents;

private:
    vn::EventDispatcher* dispatcher_;
    std::vector<vn::EventListener*> listeners_;
};

// Adds nothing to the base fixture; it gives the tests below their suite name.
class GLView : public vntest::GLTest {};

TEST_F(GLView, WindowHasTheFrameSizeAndPassedTheOpenGLChecks)
{
    EXPECT_TRUE(view().isOpenGLReady());
    EXPECT_EQ(view().framebufferWidth(), 900);
    EXPECT_EQ(view().framebufferHeight(), 640);
    EXPECT_EQ(view().frameSize(), vn::Size(900, 640));
    EXPECT_EQ(view().designResolutionSize(), vn::Size(900, 640));
    EXPECT_EQ(view().resolutionPolicy(), vn::ResolutionPolicy::Unset);
    // With this state enabled, the vertex shader's gl_PointSize sets the size of points; otherwise
    // the fixed glPointSize value would apply.
    EXPECT_EQ(glIsEnabled(GL_VERTEX_PROGRAM_POINT_SIZE), GL_TRUE);
    // GLEW keeps this entry point as a function pointer that is filled in during its
    // initialisation, so a non-null value shows that loading took place and found framebuffer
    // objects.
    EXPECT_NE(glGenFramebuffers, nullptr);

    // The window was created before the test body began, so its messages have to come from the
    // context's stored log; a capture started here would be too late.
    const std::vector<std::string>& log = context().creationLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "Ready for GLSL"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Ready for OpenGL 2.0"), log.end());

    // A second creation must leave no trace: no new log lines, and the frame size stays 900 x 640
    // although 10 x 10 is asked for.
    vn::ScopedLogCapture again;
    EXPECT_TRUE(view().createWindow("other", 10, 10)) << "an existing window answers true at once";
    EXPECT_TRUE(again.lines().empty());
    EXPECT_EQ(view().frameSize(), vn::Size(900, 640));
}

TEST_F(GLView, AGLFWErrorAfterStartUpIsLogged)
{
    vn::ScopedLogCapture log;
    glfwSetInputMode(view().window(), 0x7fff, GLFW_TRUE); // not an input mode
    ASSERT_EQ(log.lines().size(), 1u);
    // rfind with start position 0 can match only at the beginning, so a result of 0 means "starts
    // with". The text after the prefix is GLFW's own wording and is left open. 0x10003 is
    // GLFW_INVALID_ENUM.
    EXPECT_EQ(log.lines()[0].rfind("EGLView: GLFW error 0x10003: ", 0), 0u) << log.lines()[0];
}

TEST_F(GLView, ReadsBackTheFrameTheDirectorDrew)
{
    // An empty scene draws nothing over the background, so every one of the 900 * 640 pixels
    // should have the clear colour.
    director()->startWithScene(vn::Scene::create());
    glClearColor(0.0f, 0.5f, 1.0f, 1.0f); // the frame's clear shows this colour
    vntest::FrameImage frame = renderFrames(2);
    // The clear colour is state of the context and would otherwise carry over into later frames.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_EQ(frame.width, 900);
    ASSERT_EQ(frame.height, 640);
    // Green 0.5 becomes 0.5 * 255 = 127.5, which may be stored as 127 or 128; the tolerance of 1
    // accepts both.
    EXPECT_EQ(frame.countPixels(vn::ColorRGBA(0, 128, 255, 255), 1), 900 * 640);
}

TEST_F(GLView, ViewportAndScissorAreSetInDesignPoints)
{
    GLint box[4];
    view().setViewPortInPoints(10, 20, 300, 200); // no design resolution: scale 1
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{10, 20, 300, 200}));

    // Contain 600 x 400 on 900 x 640: scale 1.5, a 20-pixel border below.
    PlainView fitted;
    fitted.setFrameSize(900, 640);
    fitted.setDesignResolutionSize(600, 400, vn::ResolutionPolicy::Contain);
    // Each value is multiplied by 1.5 and the position is then moved by the viewport origin (0,
    // 20): y = 0 * 1.5 + 20 = 20, size 600 * 1.5 = 900 by 400 * 1.5 = 600.
    fitted.setViewPortInPoints(0, 0, 600, 400);
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{0, 20, 900, 600}));

    // Switched on directly in OpenGL, behind the view's back: isScissorEnabled() must follow the
    // real GL state and not a flag of its own.
    glEnable(GL_SCISSOR_TEST);
    EXPECT_TRUE(fitted.isScissorEnabled());
    // In pixels x = 10 * 1.5 + 0 = 15, y = 10 * 1.5 + 20 = 35, and the sides are 100 * 1.5 = 150.
    // scissorRect() undoes this: (35 - 20) / 1.5 = 10.
    fitted.setScissorInPoints(10, 10, 100, 100);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{15, 35, 150, 150}));
    EXPECT_EQ(fitted.scissorRect(), vn::Rect(10, 10, 100, 100));
    glDisable(GL_SCISSOR_TEST);
    EXPECT_FALSE(fitted.isScissorEnabled());
    // The calls above changed the viewport of the shared context, so the director sets its own
    // again.
    director()->setViewport();
}

TEST_F(GLView, TouchesTakeTheLowestFreeSlotAndASixthIsIgnored)
{
    Listening seen(director());
    PlainView v;
    v.setFrameSize(900, 640);
    const intptr_t ids[] = {101, 102, 103, 104, 105, 106};
    const float xs[] = {0, 10, 20, 30, 40, 50};
    const float ys[] = {0, 5, 10, 15, 20, 25};

    // Ids 101 to 105 take slots 0 to 4 in order and 106 is left out. Without a design resolution
    // the scale is 1 and the viewport origin is zero, so the points arrive unchanged.
    v.handleTouchesBegin(6, ids, xs, ys);
    ASSERT_EQ(seen.touchEvents.size(), 1u);
    EXPECT_EQ(seen.touchEvents[0].code, EventTouch::EventCode::began);
    ASSERT_EQ(seen.touchEvents[0].touches.size(), 5u) << "the sixth id finds no free slot";
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(seen.touchEvents[0].touches[i].id, i);
        EXPECT_EQ(seen.touchEvents[0].touches[i].point, Point(xs[i], ys[i]));
    }
    EXPECT_EQ(v.activeTouchCount(), 5);

    // When no touch in the call qualifies, no event is sent at all, not even one with an empty
    // list; the count of recorded events therefore stays at 1.
    v.handleTouchesBegin(2, ids, xs, ys); // known ids begin nothing
    EXPECT_EQ(seen.touchEvents.size(), 1u);
    const intptr_t stranger = 999;
    v.handleTouchesMove(1, &stranger, xs, ys); // an unknown id moves nothing
    EXPECT_EQ(seen.touchEvents.size(), 1u);

    // Freeing slot 2 gives it to the next new id, the sixth one retried.
    const intptr_t third = 103;
    const float x = 70, y = 80;
    v.handleTouchesEnd(1, &third, &x, &y);
    ASSERT_EQ(seen.touchEvents.size(), 2u);
    EXPECT_EQ(seen.touchEvents[1].code, EventTouch::EventCode::ended);
    ASSERT_EQ(seen.touchEvents[1].touches.size(), 1u);
    EXPECT_EQ(seen.touchEvents[1].touches[0].id, 2);
    EXPECT_EQ(seen.touchEvents[1].touches[0].point, Point(70, 80));
    EXPECT_EQ(v.touchInSlot(2), nullptr);

    // Slots 0, 1, 3 and 4 are still held, so id 106 gets slot 2, and the listener sees touch id 2
    // again for a different finger.
    v.handleTouchesBegin(1, &ids[5], &xs[5], &ys[5]);
    ASSERT_EQ(seen.touchEvents.size(), 3u);
    EXPECT_EQ(seen.touchEvents[2].touches.at(0).id, 2);

    // All six ids are passed, but 103 has already ended and holds no slot. The event carries the
    // other five: 101, 102, 104, 105 and 106.
    v.handleTouchesCancel(6, ids, xs, ys);
    ASSERT_EQ(seen.touchEvents.size(), 4u);
    EXPECT_EQ(seen.touchEvents[3].code, EventTouch::EventCode::cancelled);
    EXPECT_EQ(seen.touchEvents[3].touches.size(), 5u);
    EXPECT_EQ(v.activeTouchCount(), 0);
    for (int slot = 0; slot < vn::EGLViewProtocol::maxTouches; ++slot)
        EXPECT_EQ(v.touchInSlot(slot), nullptr);
}

TEST_F(GLView, TouchPositionsGoThroughTheScaleAndTheViewport)
{
    Listening seen(director());
    PlainView v;
    v.setFrameSize(900, 640);
    v.setDesignResolutionSize(600, 400, vn::ResolutionPolicy::Contain); // scale 1.5, viewport y 20
    const intptr_t id = 7;
    float x = 300, y = 320;
    // A position loses the viewport origin and is then divided by the scale: x = 300 / 1.5 = 200,
    // y = (320 - 20) / 1.5 = 200. The move gives (300, 0), on the design's edge, and the end (900
    // / 1.5, 600 / 1.5) = (600, 400).
    v.handleTouchesBegin(1, &id, &x, &y);
    x = 450, y = 20;
    v.handleTouchesMove(1, &id, &x, &y);
    x = 900, y = 620;
    v.handleTouchesEnd(1, &id, &x, &y);

    ASSERT_EQ(seen.touchEvents.size(), 3u);
    const TouchSeen& began = seen.touchEvents[0].touches.at(0);
    EXPECT_EQ(began.id, 0) << "the slot, not the platform id";
    EXPECT_EQ(began.point, Point(200, 200));
    EXPECT_EQ(began.start, Point(200, 200));
    const TouchSeen& moved = seen.touchEvents[1].touches.at(0);
    EXPECT_EQ(moved.point, Point(300, 0));
    // The previous point advances by one event at a time, while the start point stays where the
    // touch began.
    EXPECT_EQ(moved.previous, Point(200, 200));
    EXPECT_EQ(moved.start, Point(200, 200));
    const TouchSeen& ended = seen.touchEvents[2].touches.at(0);
    EXPECT_EQ(ended.point, Point(600, 400));
    EXPECT_EQ(ended.previous, Point(300, 0));
}

TEST_F(GLView, AWindowOfAnotherSizeShowsTheWholeFrameAtItsProportionsAndTheCursorFollows)
{
    // Window and drawable sizes are separate because they can differ: cursor positions are scaled
    // by the window size, the viewport by the drawable size.
    struct Case {
        const char* name;
        int windowWidth, windowHeight;     // screen coordinates, as the cursor comes
        int drawableWidth, drawableHeight; // pixels
        std::vector<GLint> viewport;       // the frame's place in the drawable
        double cursorX, cursorY;           // a point in the window
        Point frame;                       // where it lies in the frame (y down)
    };
    // The scale is the smaller of width / 900 and height / 640, and the rest is split into two
    // equal bars. For 900 x 320 it is min(1, 0.5) = 0.5, so the picture is 450 wide with bars of
    // (900 - 450) / 2 = 225. The cursor gives (665 - 225) / 0.5 = 880 and 310 / 0.5 = 620; in the
    // bar, (100 - 225) / 0.5 = -250, which is not clamped to the frame.
    const Case cases[] = {
        {"half the size", 450, 320, 450, 320, {0, 0, 450, 320}, 440, 310, Point(880, 620)},
        {"wider: bars left and right", 900, 320, 900, 320, {225, 0, 450, 320}, 665, 310, Point(880, 620)},
        {"taller: bars above and below", 450, 640, 450, 640, {0, 160, 450, 320}, 440, 470, Point(880, 620)},
        {"a click in a bar lies outside the frame",
         900,
         320,
         900,
         320,
         {225, 0, 450, 320},
         100,
         10,
         Point(-250, 20)},
        {"twice as many pixels as screen coordinates",
         450,
         320,
         900,
         640,
         {0, 0, 900, 640},
         440,
         310,
         Point(880, 620)},
        {"three times as large", 2700, 1920, 2700, 1920, {0, 0, 2700, 1920}, 2640, 1860, Point(880, 620)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view().onWindowSize(c.windowWidth, c.windowHeight);
        view().onFramebufferSize(c.drawableWidth, c.drawableHeight); // the director sets its viewport
        GLint box[4];
        glGetIntegerv(GL_VIEWPORT, box);
        EXPECT_EQ(std::vector<GLint>(box, box + 4), c.viewport);
        view().onCursorPosition(c.cursorX, c.cursorY);
        EXPECT_FLOAT_EQ(view().mouseX(), c.frame.x);
        EXPECT_FLOAT_EQ(view().mouseY(), c.frame.y);
        // Clipping (scroll views, layouts) reads its box back in design units.
        view().setScissorInPoints(100, 50, 200, 100);
        // The exact comparison works because this box falls on whole pixels at the drawable scales
        // used here, 0.5, 1 and 3; a box with fractions would be rounded in OpenGL's integer
        // scissor.
        EXPECT_EQ(view().scissorRect(), vn::Rect(100, 50, 200, 100));
    }
    // The callbacks were called by hand and the real window kept its size, so the view is told the
    // true 900 x 640 again.
    view().onWindowSize(900, 640);
    view().onFramebufferSize(900, 640);
    GLint box[4];
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{0, 0, 900, 640}));
}

TEST_F(GLView, LeftButtonIsTouchZeroAndCursorMovesAreTouchMovesOnlyWhileHeld)
{
    Listening seen(director());
    // A button event carries no position, so the touch uses the last cursor position. This move
    // therefore decides where the touch begins, at (100, 200), and the later one to (150, 250)
    // where it ends.
    view().onCursorPosition(100, 200);
    EXPECT_TRUE(seen.touchEvents.empty()) << "moving without a held button is no touch";
    view().onMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
    EXPECT_TRUE(view().isCaptured());
    view().onCursorPosition(150, 250);
    view().onMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);
    EXPECT_FALSE(view().isCaptured());
    view().onCursorPosition(160, 260);
    // The right button produces no touch, so the total below stays at three events.
    view().onMouseButton(GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS);
    view().onMouseButton(GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE);

    ASSERT_EQ(seen.touchEvents.size(), 3u);
    EXPECT_EQ(seen.touchEvents[0].code, EventTouch::EventCode::began);
    EXPECT_EQ(seen.touchEvents[1].code, EventTouch::EventCode::moved);
    EXPECT_EQ(seen.touchEvents[2].code, EventTouch::EventCode::ended);
    EXPECT_EQ(seen.touchEvents[0].touches.at(0).id, 0);
    EXPECT_EQ(seen.touchEvents[0].touches.at(0).point, Point(100, 200));
    EXPECT_EQ(seen.touchEvents[1].touches.at(0).point, Point(150, 250));
    EXPECT_EQ(seen.touchEvents[2].touches.at(0).point, Point(150, 250));
    EXPECT_EQ(view().activeTouchCount(), 0);
}

TEST_F(GLView, MouseEventsCarryTheCursorWithTheViewportHeightMinusY)
{
    Listening seen(director());
    view().onCursorPosition(100, 200);
    view().onMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
    view().onMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);
    view().onMouseButton(GLFW_MOUSE_BUTTON_MIDDLE, GLFW_PRESS);
    view().onScroll(1.5, 2.0);
    view().onMouseButton(GLFW_MOUSE_BUTTON_MIDDLE, GLFW_RELEASE);

    // The viewport rectangle stays zero without a design resolution: y is the negated cursor y.
    using T = EventMouse::MouseEventType;
    // With a viewport height of 0, y is 0 - 200 = -200. The vertical scroll amount changes sign,
    // 2.0 to -2.0, while the horizontal one is kept. The scroll reports button 0 even though the
    // middle button is held.
    const std::vector<MouseSeen> expected = {
        {T::move, 0, 100, -200, 0, 0}, {T::down, 0, 100, -200, 0, 0},          {T::up, 0, 100, -200, 0, 0},
        {T::down, 2, 100, -200, 0, 0}, {T::scroll, 0, 100, -200, 1.5f, -2.0f}, {T::up, 2, 100, -200, 0, 0},
    };
    ASSERT_EQ(seen.mouseEvents.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen.mouseEvents[i].type, expected[i].type);
        EXPECT_EQ(seen.mouseEvents[i].button, expected[i].button);
        EXPECT_EQ(seen.mouseEvents[i].x, expected[i].x);
        EXPECT_EQ(seen.mouseEvents[i].y, expected[i].y);
        EXPECT_EQ(seen.mouseEvents[i].scrollX, expected[i].scrollX);
        EXPECT_EQ(seen.mouseEvents[i].scrollY, expected[i].scrollY);
    }
}

TEST_F(GLView, KeysArriveThroughTheKeyTablePressedOnPressAndRepeat)
{
    Listening seen(director());
    view().onKey(GLFW_KEY_A, 38, GLFW_PRESS, 0);
    view().onKey(GLFW_KEY_A, 38, GLFW_REPEAT, 0);
    view().onKey(GLFW_KEY_A, 38, GLFW_RELEASE, 0);
    // The keypad's Enter shares a key code with the main one, so listeners cannot tell them apart.
    // Keys outside the table, here F13 and the unknown key, are still delivered, with the code
    // none.
    view().onKey(GLFW_KEY_KP_ENTER, 104, GLFW_PRESS, 0);
    view().onKey(GLFW_KEY_UNKNOWN, 0, GLFW_PRESS, 0);
    view().onKey(GLFW_KEY_F13, 191, GLFW_RELEASE, 0);

    const std::vector<KeySeen> expected = {
        {EventKeyboard::KeyCode::a, true},    {EventKeyboard::KeyCode::a, true},
        {EventKeyboard::KeyCode::a, false},   {EventKeyboard::KeyCode::enter, true},
        {EventKeyboard::KeyCode::none, true}, {EventKeyboard::KeyCode::none, false},
    };
    ASSERT_EQ(seen.keyEvents.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen.keyEvents[i].code, expected[i].code) << i;
        EXPECT_EQ(seen.keyEvents[i].pressed, expected[i].pressed) << i;
    }
}

TEST_F(GLView, TypedCharactersReachTheHandlerAsUtf8)
{
    std::vector<std::string> typed;
    view().onCharacter('7'); // no handler yet: dropped
    view().setCharacterHandler(
        [&typed](const char* text, std::size_t length) { typed.emplace_back(text, length); });
    // The first four values need one, two, three and four bytes in UTF-8. 0xD800 is a surrogate
    // and 0x110000 lies past the last code point, so six calls give four strings. The "7" typed
    // before the handler was set is not delivered late.
    for (unsigned int c : {0x37u, 0xE9u, 0x20ACu, 0x1F600u, 0xD800u, 0x110000u})
        view().onCharacter(c);
    // The handler writes to the local vector by reference, so it is taken off the view before the
    // vector goes out of scope.
    view().setCharacterHandler(nullptr);

    const std::vector<std::string> expected = {"7", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    EXPECT_EQ(typed, expected) << "a surrogate or a value past U+10FFFF is no character";
}

TEST_F(GLView, EnterAndKeypadEnterTypeANewlineOnPressAndRepeat)
{
    std::vector<std::string> typed;
    view().setCharacterHandler(
        [&typed](const char* text, std::size_t length) { typed.emplace_back(text, length); });
    // GLFW does not report Enter as a character, so the newline has to come from the key event.
    // Press, repeat and the keypad press give the three newlines; the releases and the letter add
    // none.
    view().onKey(GLFW_KEY_ENTER, 36, GLFW_PRESS, 0);
    view().onKey(GLFW_KEY_ENTER, 36, GLFW_REPEAT, 0);
    view().onKey(GLFW_KEY_ENTER, 36, GLFW_RELEASE, 0);
    view().onKey(GLFW_KEY_KP_ENTER, 104, GLFW_PRESS, 0);
    view().onKey(GLFW_KEY_KP_ENTER, 104, GLFW_RELEASE, 0);
    view().onKey(GLFW_KEY_A, 38, GLFW_PRESS, 0); // letters come as characters, not from keys
    view().setCharacterHandler(nullptr);
    view().onKey(GLFW_KEY_ENTER, 36, GLFW_PRESS, 0); // no handler: nothing, no crash

    EXPECT_EQ(typed, (std::vector<std::string>{"\n", "\n", "\n"}));
}

// Counts director frames through the run loop on a clock that advances half an interval
// per reading, and closes the window after a fixed number of readings.
class PacedDelegate : public vn::Application {
public:
    int launches = 0;
    // Sets the interval and the first scene before the loop draws. The pacing test reads this 1/60
    // s back from the application as 16666666 ticks.
    bool onLaunchFinished() override
    {
        ++launches;
        vn::Director::instance()->setFrameInterval(1.0 / 60.0);
        vn::Director::instance()->startWithScene(vn::Scene::create());
        return true;
    }
    void onEnterBackground() override {}
    void onEnterForeground() override {}
};

TEST_F(GLView, RunLoopDrawsAFrameOnlyAfterMoreThanOneIntervalThenPurgesTheDirector)
{
    PacedDelegate app;
    constexpr int64_t interval = 16666666; // ticks of 1/60 s
    int readings = 0;
    vn::EGLView& v = view();
    // Readings: start 0, then 0.5, 1.0 (exactly one interval: no frame), 1.5 (frame), ...
    app.setPacingClock([&readings, &v] {
        // Half of the interval is the whole number 8333333, so the second reading after the start
        // is exactly one interval, the boundary the test is about.
        const int64_t now = static_cast<int64_t>(readings) * interval / 2;
        // The 31st reading returns 15 intervals, the moment the tenth frame is due. Closing the
        // window here still lets that pass draw its frame.
        if (++readings == 31) // the start plus 30 loop passes
            v.end();
        return now;
    });
    director();
    int framesSeen = 0;
    v.setSwapHooks(nullptr, [&framesSeen] { ++framesSeen; });

    EXPECT_EQ(app.run(), 1);
    v.setSwapHooks(nullptr, nullptr);
    EXPECT_EQ(app.launches, 1);
    EXPECT_EQ(app.frameIntervalTicks(), interval);
    // A frame needs more than one interval since the last: the first comes at 1.5 intervals, the
    // next at 3.0, and so on up to 15, which makes 15 / 1.5 = 10.
    EXPECT_EQ(framesSeen, 10) << "one frame per three readings, none at exactly one interval";
    EXPECT_FALSE(vn::Director::exists()) << "the last frame purged the director";
}

// Without pacing every pass of the loop is a frame, also when the clock never moves on (with
// pacing it would never be time for one).
TEST_F(GLView, WithoutPacingTheRunLoopDrawsAFrameOnEveryPass)
{
    PacedDelegate app;
    app.setFramePacing(false);
    EXPECT_FALSE(app.framePacing());
    // The elapsed time stays 0, so a frame can only come from the loop ignoring the interval.
    app.setPacingClock([] { return int64_t{0}; });
    director();
    vn::EGLView& v = view();
    // Swap interval 0 asks for swaps that do not wait for the display's refresh, which would
    // otherwise slow the loop down.
    v.setSwapInterval(0);
    int framesSeen = 0;
    // With a frozen clock the frame count has to end the run. The window is closed from within the
    // 25th frame, and the loop must not start a 26th.
    v.setSwapHooks(nullptr, [&framesSeen, &v] {
        if (++framesSeen == 25)
            v.end();
    });
    EXPECT_EQ(app.run(), 1);
    v.setSwapHooks(nullptr, nullptr);
    EXPECT_EQ(framesSeen, 25);
    EXPECT_FALSE(vn::Director::exists());
}

} // namespace
