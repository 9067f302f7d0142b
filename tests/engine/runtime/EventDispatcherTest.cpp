/*
 * Drives the event dispatcher through the shared director and checks which listeners are called
 * and in what order. A fixture test builds a small node tree and registers listeners whose
 * callbacks append to one log. It then dispatches an event and compares the log, so a missing call
 * shows up as well as an extra one. The director outlives each test, so listeners and scene have
 * to be cleared before the next one starts. Two tests stand apart from the fixture: one needs a
 * director with no running scene, the other needs only a touch.
 */
#include "engine/runtime/EventDispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/runtime/Director.h"
#include "engine/runtime/EventCustom.h"
#include "engine/runtime/EventKeyboard.h"
#include "engine/runtime/EventListenerCustom.h"
#include "engine/runtime/EventListenerKeyboard.h"
#include "engine/runtime/EventListenerMouse.h"
#include "engine/runtime/EventListenerTouchAllAtOnce.h"
#include "engine/runtime/EventListenerTouchOneByOne.h"
#include "engine/runtime/EventMouse.h"
#include "engine/runtime/EventTouch.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Touch.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

using namespace vn;

namespace {

using Code = EventTouch::EventCode;

// A director without a view, running one scene, so that listener order is numbered from the
// running scene as in the application. Each test ends with a purge.
class EventDispatcherTest : public testing::Test {
protected:
    void SetUp() override
    {
        director = Director::instance();
        dispatcher = director->eventDispatcher();
        scene = Scene::create();
        director->startWithScene(scene);
        director->frameStep(); // the scene becomes the running scene
        // A fatal failure here keeps the test body from running. Without a running scene,
        // listeners on nodes would be skipped and the order checks would mean nothing.
        ASSERT_TRUE(scene->isRunning());
    }
    // The callbacks capture this fixture, while the dispatcher belongs to a director that lives
    // on. Removing the listeners first means that no later event can run a callback on a destroyed
    // fixture.
    void TearDown() override
    {
        dispatcher->removeAllListeners();
        director->end();
        director->frameStep();
    }

    // A node added to parent (entered at once when parent runs).
    Node* addNode(Node* parent, int32_t z)
    {
        // The parent keeps the node alive once the autorelease pool is drained, so the returned
        // pointer is good only while the node stays in the tree. Tests that take a node out and
        // still use it hold a RefPtr.
        Node* node = Node::create();
        parent->addChild(node, z);
        return node;
    }

    // A one-by-one listener that logs "<name>:<phase>" and claims when claim is true.
    EventListenerTouchOneByOne* touchListener(Node* node, const std::string& name, bool claim,
                                              bool swallow = false)
    {
        auto* l = EventListenerTouchOneByOne::create();
        // The name and the answer are captured by value because the callback runs long after this
        // helper has returned.
        l->touchBegan = [this, name, claim](Touch* t, Event*) {
            log.push_back(name + ":began" + std::to_string(t->id()));
            return claim;
        };
        l->touchMoved = [this, name](Touch* t, Event*) {
            log.push_back(name + ":moved" + std::to_string(t->id()));
        };
        l->touchEnded = [this, name](Touch* t, Event*) {
            log.push_back(name + ":ended" + std::to_string(t->id()));
        };
        l->touchCancelled = [this, name](Touch* t, Event*) {
            log.push_back(name + ":cancelled" + std::to_string(t->id()));
        };
        // Swallowing takes effect only for a touch that the listener also claims. One that
        // declines lets the touch go on to the next listener even with this set.
        l->setSwallows(swallow);
        dispatcher->addNodeListener(l, node);
        return l;
    }

    EventListenerKeyboard* keyListener(Node* node, const std::string& name)
    {
        auto* l = EventListenerKeyboard::create();
        l->keyPressed = [this, name](EventKeyboard::KeyCode, Event*) { log.push_back(name); };
        // With a null node the listener comes back unregistered, so that the caller can give it a
        // fixed priority instead.
        if (node != nullptr)
            dispatcher->addNodeListener(l, node);
        return l;
    }

    // Each call builds a fresh event on the stack, so no stopped state carries over from one phase
    // to the next. The touches are passed as pointers and must outlive any claim on them, which is
    // why they are fixture members.
    void sendTouches(Code code, const std::vector<Touch*>& touches)
    {
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(touches);
        dispatcher->dispatch(&event);
    }
    // One frame: its visit sorts children into drawing order, which the listener order
    // follows. Drains the autorelease pool.
    void drawFrame() { director->frameStep(); }
    // Sends only the press, never a release, which is enough because keyListener sets no release
    // callback.
    void pressKey()
    {
        EventKeyboard event(EventKeyboard::KeyCode::a, true);
        dispatcher->dispatch(&event);
    }

    Director* director = nullptr;
    EventDispatcher* dispatcher = nullptr;
    // Not owned here: the director holds the scene while it runs.
    Scene* scene = nullptr;
    // One entry per callback, in the order of the calls. Tests clear it between steps, or leave it
    // to show that a step added nothing.
    std::vector<std::string> log;
    // Several tests send touch0 without setTouchInfo and still expect the suffix 0, so they rely
    // on a new touch having id 0.
    Touch touch0, touch1; // owned here, as the GL view owns its touches
};

using Log = std::vector<std::string>;

} // namespace

TEST_F(EventDispatcherTest, TouchesReachTheTopmostNodeFirstInDrawingOrder)
{
    // parent draws: its z -1 child, itself, its z 0 children in order of arrival.
    Node* parent = addNode(scene, 0);
    Node* behind = addNode(parent, -1);
    Node* front = addNode(parent, 0);
    Node* frontmost = addNode(parent, 0);
    // The listeners are registered in an order that matches neither the drawing order nor its
    // reverse, so the result can't come from registration order. All of them decline, so the touch
    // is offered to each in turn.
    touchListener(behind, "behind", false);
    touchListener(parent, "parent", false);
    touchListener(frontmost, "frontmost", false);
    touchListener(front, "front", false);
    touch0.setTouchInfo(0, 5, 5);

    sendTouches(Code::began, {&touch0});
    EXPECT_EQ(log, (Log{"frontmost:began0", "front:began0", "parent:began0", "behind:began0"}));

    // A z-order change re-sorts before the next event.
    log.clear();
    // At z 5 the node is drawn after both z 0 siblings, so it moves from last to first while the
    // other three keep their order.
    behind->setLocalZ(5);
    drawFrame();
    sendTouches(Code::began, {&touch0});
    EXPECT_EQ(log, (Log{"behind:began0", "frontmost:began0", "front:began0", "parent:began0"}));
}

TEST_F(EventDispatcherTest, AClaimedTouchFollowsItsListenerToTheEnd)
{
    Node* lower = addNode(scene, 0);
    Node* upper = addNode(scene, 1);
    touchListener(upper, "upper", false); // declines: never hears of the touch again
    EventListenerTouchOneByOne* claimer = touchListener(lower, "lower", true);
    touch0.setTouchInfo(0, 1, 1);

    sendTouches(Code::began, {&touch0});
    // The claim is kept in the listener between events. It is what routes the moved and ended
    // phases, and the ended phase clears it again.
    EXPECT_EQ(claimer->claimedTouches(), std::vector<Touch*>{&touch0});
    sendTouches(Code::moved, {&touch0});
    sendTouches(Code::ended, {&touch0});
    EXPECT_EQ(log, (Log{"upper:began0", "lower:began0", "lower:moved0", "lower:ended0"}));
    EXPECT_TRUE(claimer->claimedTouches().empty());

    // A new touch that nobody claimed: moved and cancelled reach nobody.
    log.clear();
    // This touch never had a began phase, so the lower listener holds no claim on it, although it
    // would have accepted the touch if asked.
    sendTouches(Code::moved, {&touch1});
    sendTouches(Code::cancelled, {&touch1});
    EXPECT_TRUE(log.empty());
}

TEST_F(EventDispatcherTest, ASwallowedTouchIsHiddenFromLaterListenersAndTheAllAtOnceArray)
{
    Node* lower = addNode(scene, 0);
    Node* upper = addNode(scene, 1);
    auto* swallower = EventListenerTouchOneByOne::create();
    swallower->touchBegan = [this](Touch* t, Event*) {
        log.push_back("upper:began" + std::to_string(t->id()));
        // One listener both claims and declines within the same event, which shows that swallowing
        // is decided per touch: touch 0 stops here and touch 1 goes on to the lower node.
        return t->id() == 0; // claims touch 0 only
    };
    swallower->setSwallows(true);
    dispatcher->addNodeListener(swallower, upper);
    touchListener(lower, "lower", false);
    touch0.setTouchInfo(0, 1, 1);
    touch1.setTouchInfo(1, 2, 2);

    std::vector<Touch*> heardTogether;
    auto* all = EventListenerTouchAllAtOnce::create();
    // Copies the array so that it can be compared after the dispatch has returned.
    all->touchesBegan = [&](const std::vector<Touch*>& touches, Event*) { heardTogether = touches; };
    dispatcher->addNodeListener(all, lower);

    // Built here rather than through sendTouches so that its touches can be inspected afterwards.
    // The array given to the all-at-once listener is narrowed to touch 1, while the event keeps
    // both.
    EventTouch event;
    event.setEventCode(Code::began);
    event.setTouches({&touch0, &touch1});
    dispatcher->dispatch(&event);
    EXPECT_EQ(log, (Log{"upper:began0", "upper:began1", "lower:began1"}));
    EXPECT_EQ(heardTogether, std::vector<Touch*>{&touch1});
    EXPECT_EQ(event.touches(), (std::vector<Touch*>{&touch0, &touch1})); // the event is untouched

    // Without an all-at-once listener nothing is taken out of any array.
    dispatcher->removeListener(all);
    log.clear();
    // No ended phase was sent, so the upper listener still holds touch 0 from the first round. A
    // second began is offered to it all the same.
    sendTouches(Code::began, {&touch0, &touch1});
    EXPECT_EQ(log, (Log{"upper:began0", "upper:began1", "lower:began1"}));
}

TEST_F(EventDispatcherTest, ListenersChangedDuringADispatchTakeEffectSafely)
{
    Node* a = addNode(scene, 2);
    Node* b = addNode(scene, 1);
    Node* c = addNode(scene, 0);
    // These references keep the listeners alive after their removal, so that their state can still
    // be read and the first one can remove itself by pointer.
    RefPtr<EventListener> late;
    RefPtr<EventListener> self;

    // a removes itself and b, and adds a listener on c; b is not called, the new one only
    // from the next event on.
    auto* first = EventListenerKeyboard::create();
    first->keyPressed = [&](EventKeyboard::KeyCode, Event*) {
        log.push_back("a");
        dispatcher->removeListener(self.get());
        dispatcher->removeListener(late.get());
        EXPECT_TRUE(dispatcher->isDispatching());
        keyListener(c, "added");
        // Drops the test's own reference while this very callback is running. The frame drawn
        // before the key press has already drained the autorelease pool, so the dispatcher has to
        // keep the listener alive until the callback is done.
        self = nullptr;
    };
    dispatcher->addNodeListener(first, a);
    self = first;
    late = keyListener(b, "b");
    keyListener(c, "c");
    drawFrame();
    // Counted after the frame, when the autorelease pool no longer holds a reference. The later
    // drop by exactly one is then the dispatcher's.
    const uint32_t lateRefs = late->referenceCount();

    pressKey();
    // The listener on b was in line when the event started, but removal takes effect at once. An
    // addition has to wait, so "added" is missing here.
    EXPECT_EQ(log, (Log{"a", "c"}));
    EXPECT_FALSE(late->isRegistered());
    EXPECT_EQ(late->referenceCount(), lateRefs - 1); // the dispatcher let go after settling

    log.clear();
    pressKey();
    // The two entries come from the original listener on c and the one added during the first
    // press. The first listener is gone for good.
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(dispatcher->listenerCount(EventListenerKeyboard::groupId), 2u);
}

TEST_F(EventDispatcherTest, ANestedDispatchKeepsTheOuterWalkValid)
{
    Node* a = addNode(scene, 1);
    Node* b = addNode(scene, 0);
    // Limits the recursion to one level: the first call sees 0 and presses the key again, the
    // nested call sees 1 and only logs.
    int nested = 0;
    auto* outer = EventListenerKeyboard::create();
    outer->keyPressed = [&](EventKeyboard::KeyCode, Event*) {
        log.push_back("outer");
        if (nested++ == 0) {
            // Same kind again, from inside: new listeners and removals must not disturb
            // the walk that is still iterating this kind's list.
            for (int i = 0; i < 150; ++i)
                keyListener(b, "extra");
            // Also changes the drawing order in the middle of the walk. At z 3 node b would now
            // come before a, but neither walk may reorder its list yet.
            b->setLocalZ(3);
            pressKey();
        }
    };
    dispatcher->addNodeListener(outer, a);
    keyListener(b, "inner");
    drawFrame();

    pressKey();
    // The first "outer" starts the nested press, which logs "outer" and "inner" in full. Then the
    // interrupted walk goes on with its own "inner". The 150 extras are heard by neither, so
    // additions wait for the outermost dispatch to end.
    EXPECT_EQ(log, (Log{"outer", "outer", "inner", "inner"}));
    // The outer listener, the inner one and the 150 extras, which count as registered once the
    // outer dispatch has ended.
    EXPECT_EQ(dispatcher->listenerCount(EventListenerKeyboard::groupId), 152u);

    log.clear();
    drawFrame();
    pressKey(); // b now draws above a, and the extras are in
    ASSERT_EQ(log.size(), 152u);
    // The 151 listeners on b now come before the one on a. The counter is past 0, so no further
    // press is nested.
    EXPECT_EQ(log.back(), "outer");
}

TEST_F(EventDispatcherTest, ListenersOfANodeOffTheRunningSceneAreSkipped)
{
    // Held by a RefPtr because no parent keeps this node alive until it is added to the scene.
    RefPtr<Node> detached(Node::create());
    keyListener(detached.get(), "detached");
    Node* child = addNode(scene, 0);
    keyListener(child, "child");

    pressKey();
    EXPECT_EQ(log, Log{"child"});

    log.clear();
    scene->addChild(detached.get()); // enters: resumed
    pressKey();
    // Both nodes have z 0, so arrival decides. The detached node was added last, is drawn on top
    // and hears the key first.
    EXPECT_EQ(log, (Log{"detached", "child"}));

    log.clear();
    // The parent's hold on the child ends here, so the raw pointer is not used again.
    child->removeFromParentWithCleanup(false); // leaves the running scene
    pressKey();
    EXPECT_EQ(log, Log{"detached"});

    log.clear();
    // The node stays in the running scene, so this pause is separate from the one that comes with
    // leaving the scene.
    dispatcher->pauseNodeListeners(detached.get());
    pressKey();
    EXPECT_TRUE(log.empty());
    dispatcher->resumeNodeListeners(detached.get());
    pressKey();
    EXPECT_EQ(log, Log{"detached"});
    detached->removeFromParent();
}

TEST_F(EventDispatcherTest, FixedPrioritiesSurroundTheNodeOrderedListeners)
{
    Node* node = addNode(scene, 0);
    // Passes a null node so that keyListener leaves the registration to addFixedListener.
    auto fixed = [&](const std::string& name, int32_t priority) {
        EventListenerKeyboard* l = keyListener(nullptr, name);
        EXPECT_TRUE(dispatcher->addFixedListener(l, priority));
        return l;
    };
    fixed("after3", 3);
    fixed("before-1", -1);
    keyListener(node, "node");
    fixed("after1", 1);
    fixed("before-5", -5);

    pressKey();
    // Negative priorities come before the node listeners and positive ones after, each in
    // ascending order: -5, -1, node, 1, 3. The registrations above are shuffled so that their
    // order can't produce this.
    EXPECT_EQ(log, (Log{"before-5", "before-1", "node", "after1", "after3"}));

    ScopedLogCapture capture;
    // The node listeners already stand between the negative and the positive priorities, so 0 is
    // refused with a false result and a log message.
    EXPECT_FALSE(dispatcher->addFixedListener(keyListener(nullptr, "zero"), 0));
    EXPECT_TRUE(capture.contains("fixed priority 0 is reserved"));
}

TEST_F(EventDispatcherTest, AStoppedEventReachesNoLaterListener)
{
    Node* node = addNode(scene, 0);
    auto* stopper = EventListenerKeyboard::create();
    stopper->keyPressed = [&](EventKeyboard::KeyCode, Event* e) {
        log.push_back("stopper");
        EXPECT_EQ(e->currentTarget(), nullptr); // fixed-priority: no node
        e->stopPropagation();
    };
    ASSERT_TRUE(dispatcher->addFixedListener(stopper, -1));
    keyListener(node, "node");
    pressKey();
    EXPECT_EQ(log, Log{"stopper"});

    // Touches too: the stopping listener ends the whole event.
    log.clear();
    auto* touchStopper = EventListenerTouchOneByOne::create();
    touchStopper->touchBegan = [&](Touch*, Event* e) {
        log.push_back("touch-stopper");
        EXPECT_EQ(e->currentTarget(), node);
        e->stopPropagation();
        return false;
    };
    dispatcher->addNodeListener(touchStopper, node);
    // This listener would claim any touch offered to it, so its absence from the log shows that
    // the event ended before reaching it.
    touchListener(scene, "scene", true);
    // The event is stopped while touch0 is being offered. Even the stopping listener is not asked
    // about touch1, which leaves one entry instead of two.
    sendTouches(Code::began, {&touch0, &touch1});
    EXPECT_EQ(log, Log{"touch-stopper"});
}

TEST_F(EventDispatcherTest, CustomEventsGoToTheListenersOfTheirName)
{
    int payload = 7;
    void* received = nullptr;
    EventListenerCustom* l = dispatcher->addCustomListener("ping", [&](EventCustom* e) {
        received = e->userData();
        log.push_back(e->eventName());
    });
    ASSERT_NE(l, nullptr);
    dispatcher->addCustomListener("pong", [&](EventCustom* e) { log.push_back(e->eventName()); });

    dispatcher->dispatchCustomEvent("ping", &payload);
    EXPECT_EQ(log, Log{"ping"});
    EXPECT_EQ(received, &payload);

    // For custom events the name is the kind, so this removes the "ping" listeners and leaves the
    // "pong" one registered.
    dispatcher->removeListenersOfKind("ping");
    // The log is not cleared, so the single "ping" from the first dispatch shows that this one
    // reached nobody.
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(log, Log{"ping"});
    EXPECT_EQ(dispatcher->listenerCount("pong"), 1u);

    ScopedLogCapture capture;
    EXPECT_EQ(dispatcher->addCustomListener("", [](EventCustom*) {}), nullptr);
    EXPECT_TRUE(capture.contains("EventListenerCustom: the event name is empty"));
}

TEST_F(EventDispatcherTest, TheDirectorsFrameEventsArriveInFrameOrder)
{
    // Names are matched as text, so they must stay spelled exactly as the director dispatches
    // them. A name changed here alone would never be heard.
    for (const char* name : {"director_after_udpate", "director_after_visit", "director_after_draw",
                             "director_projection_changed"}) {
        dispatcher->addCustomListener(name, [this](EventCustom* e) {
            EXPECT_EQ(e->userData(), director);
            log.push_back(e->eventName());
        });
    }
    director->frameStep();
    // The projection listener is registered too, but an ordinary frame doesn't send that event.
    EXPECT_EQ(log, (Log{"director_after_udpate", "director_after_visit", "director_after_draw"}));

    log.clear();
    // This event is sent from within the call, so no frame step is needed before the check.
    director->setProjection(Projection::twoD);
    EXPECT_EQ(log, Log{"director_projection_changed"});
}

TEST_F(EventDispatcherTest, KeyboardAndMouseListenersPickTheirCallback)
{
    Node* node = addNode(scene, 0);
    auto* keys = EventListenerKeyboard::create();
    keys->keyPressed = [&](EventKeyboard::KeyCode code, Event*) {
        log.push_back("down" + std::to_string(int(code)));
    };
    keys->keyReleased = [&](EventKeyboard::KeyCode code, Event*) {
        log.push_back("up" + std::to_string(int(code)));
    };
    dispatcher->addNodeListener(keys, node);
    auto* mouse = EventListenerMouse::create();
    mouse->mouseDown = [&](EventMouse* e) { log.push_back("mouse-down" + std::to_string(e->mouseButton())); };
    mouse->mouseScroll = [&](EventMouse* e) { log.push_back("scroll" + std::to_string(int(e->scrollY()))); };
    dispatcher->addNodeListener(mouse, node);

    EventKeyboard enter(EventKeyboard::KeyCode::enter, true);
    EventKeyboard release(EventKeyboard::KeyCode::enter, false);
    EventMouse press(EventMouse::MouseEventType::down);
    press.setMouseButton(1);
    EventMouse move(EventMouse::MouseEventType::move); // no callback: nothing
    EventMouse scroll(EventMouse::MouseEventType::scroll);
    // The minus sign in the expected "scroll-2" belongs to this value and is not a separator.
    scroll.setScrollData(0, -2);
    // The element type is spelled out because a bare braced list of different event pointer types
    // has no common type to deduce.
    for (Event* e : std::vector<Event*>{&enter, &release, &press, &move, &scroll})
        dispatcher->dispatch(e);
    // The number 4237 is the integer value of KeyCode::enter. Five events give four entries, as
    // the move has no callback.
    EXPECT_EQ(log, (Log{"down4237", "up4237", "mouse-down1", "scroll-2"}));
}

TEST_F(EventDispatcherTest, RaisingAContainerWithoutListenersReordersItsDescendants)
{
    // Two containers with no listeners of their own, each holding a swallowing listener
    // two levels down; the upper container's hears a touch first.
    Node* lower = addNode(scene, 0);
    Node* upper = addNode(scene, 1);
    // Every node below the containers has z 0, so only the containers' own z can decide the order.
    // Both listeners claim and swallow, so just the first one in line appears in the log.
    touchListener(addNode(addNode(lower, 0), 0), "lower", true, true);
    touchListener(addNode(addNode(upper, 0), 0), "upper", true, true);
    drawFrame();
    sendTouches(Code::began, {&touch0});
    // Ending the touch releases the claim, so the second round starts with none.
    sendTouches(Code::ended, {&touch0});
    EXPECT_EQ(log, (Log{"upper:began0", "upper:ended0"}));

    log.clear();
    // Raises the container from z 0 above its sibling's 1. The changed node has no listener
    // itself, so the dispatcher must take a new order from an ancestor of the listening node into
    // account.
    lower->setLocalZ(2);
    drawFrame();
    sendTouches(Code::began, {&touch0});
    sendTouches(Code::ended, {&touch0});
    EXPECT_EQ(log, (Log{"lower:began0", "lower:ended0"}));
}

// The drawing order changes between two frames and an event arrives before the next frame
// sorts the children (a press that raises its node, then the move of the same poll): that
// event and every later one follow the new order, also once the frame has drawn it.
TEST_F(EventDispatcherTest, AnOrderChangedBetweenFramesHoldsForEventsBeforeAndAfterTheFrame)
{
    struct Case {
        const char* name;
        const char* first; // the swallowing listener that must hear a touch first
        // Runs after a frame has been drawn and before the next event, which is the gap under
        // test.
        std::function<void(Node* lower, Node* upper)> change;
    };
    const Case cases[] = {
        {"a node raised above its sibling", "lower", [](Node* lower, Node*) { lower->setLocalZ(2); }},
        {"a child added below its node, after a child without listeners", "upper",
         [this](Node*, Node* upper) {
             // The z 0 child arrives first and the z -1 child second, so until a frame sorts them
             // the list is out of drawing order. The z -1 child is drawn beneath its parent, so
             // the parent must still hear the touch first, although "below" was added last.
             addNode(upper, 0);
             touchListener(addNode(upper, -1), "below", true, true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* lower = addNode(scene, 0);
        Node* upper = addNode(scene, 1);
        touchListener(lower, "lower", true, true);
        touchListener(upper, "upper", true, true);
        // Settles the starting order, so that the change below is the only thing left to sort.
        drawFrame();
        c.change(lower, upper);
        const Log expected{std::string(c.first) + ":began0", std::string(c.first) + ":ended0"};
        log.clear();
        // No frame is drawn between the change and this touch, so the order can't come from
        // children that a visit has already sorted.
        sendTouches(Code::began, {&touch0});
        sendTouches(Code::ended, {&touch0});
        EXPECT_EQ(log, expected) << "before the frame";
        drawFrame();
        log.clear();
        sendTouches(Code::began, {&touch0});
        sendTouches(Code::ended, {&touch0});
        EXPECT_EQ(log, expected) << "after the frame";
        // Clears the scene for the next case, which would otherwise share it with this case's
        // swallowing listeners.
        lower->removeFromParent();
        upper->removeFromParent();
        drawFrame();
    }
}

TEST_F(EventDispatcherTest, AListenerRegisteredAgainDuringADispatchWaitsForTheNextEvent)
{
    Node* first = addNode(scene, 1);
    Node* second = addNode(scene, 0);
    // Keeps the listener alive between its removal and its second registration inside the
    // callback.
    RefPtr<EventListenerKeyboard> later(keyListener(second, "later"));
    auto* mover = EventListenerKeyboard::create();
    mover->keyPressed = [&](EventKeyboard::KeyCode, Event*) {
        log.push_back("mover");
        dispatcher->removeListener(later.get());
        dispatcher->addNodeListener(later.get(), second); // again, during the dispatch
    };
    dispatcher->addNodeListener(mover, first);
    drawFrame();

    pressKey();
    // It was in line when the event began and is registered again when it ends, yet it isn't
    // called: the new registration counts as an addition, not as the old place in the list.
    EXPECT_EQ(log, Log{"mover"});
    EXPECT_TRUE(later->isRegistered());
    log.clear();
    // Otherwise the mover would register the listener anew on every press and it would never get
    // its turn. Clearing the callback of a registered listener is allowed; it just isn't called.
    mover->keyPressed = nullptr;
    pressKey();
    EXPECT_EQ(log, Log{"later"});
}

TEST_F(EventDispatcherTest, AReusedEventThatWasStoppedReachesListenersAgain)
{
    // The director dispatches its four frame events again every frame.
    int stopsLeft = 1;
    auto* stopper = EventListenerCustom::create("director_after_draw", [&](EventCustom* e) {
        log.push_back("stopper");
        // Stops the event once: the count goes from 1 to 0 in the first frame and is no longer
        // positive after that.
        if (stopsLeft-- > 0)
            e->stopPropagation();
    });
    ASSERT_TRUE(dispatcher->addFixedListener(stopper, -1));
    dispatcher->addCustomListener("director_after_draw", [&](EventCustom*) { log.push_back("after"); });

    drawFrame();
    EXPECT_EQ(log, Log{"stopper"});
    log.clear();
    drawFrame();
    drawFrame();
    // Two frames give two full pairs, so the stop from the earlier frame was reset before the
    // event was sent again.
    EXPECT_EQ(log, (Log{"stopper", "after", "stopper", "after"}));
}

TEST_F(EventDispatcherTest, AListenerMovedToANodeOffTheSceneWaitsForItsEntry)
{
    Node* running = addNode(scene, 0);
    RefPtr<Node> detached(Node::create());
    RefPtr<EventListenerKeyboard> moved(keyListener(running, "moved"));
    pressKey();
    EXPECT_EQ(log, Log{"moved"});

    log.clear();
    // The listener was active on a running node until now. Registering it on a node that isn't
    // running must pause it again, and entering the scene then resumes it.
    dispatcher->removeListener(moved.get());
    dispatcher->addNodeListener(moved.get(), detached.get());
    EXPECT_TRUE(moved->isPaused());
    pressKey();
    EXPECT_TRUE(log.empty());

    scene->addChild(detached.get());
    pressKey();
    EXPECT_EQ(log, Log{"moved"});
    detached->removeFromParent();
}

TEST_F(EventDispatcherTest, RemovalByNodeKindAndAllReleasesTheListeners)
{
    Node* a = addNode(scene, 0);
    Node* b = addNode(scene, 0);
    // The references let the listeners' state be read after the dispatcher has released them.
    RefPtr<EventListener> onA(keyListener(a, "a"));
    RefPtr<EventListener> touchOnA(touchListener(a, "touch", true));
    RefPtr<EventListener> onB(keyListener(b, "b"));

    // Covers every kind of listener on the node, here keyboard and touch, and leaves the other
    // node's listener alone.
    dispatcher->removeNodeListeners(a);
    EXPECT_FALSE(onA->isRegistered());
    EXPECT_FALSE(touchOnA->isRegistered());
    EXPECT_FALSE(dispatcher->hasNodeListeners(a));
    EXPECT_TRUE(onB->isRegistered());

    dispatcher->removeListenersOfType(EventListener::Type::keyboard);
    EXPECT_FALSE(onB->isRegistered());
    EXPECT_EQ(dispatcher->listenerCount(EventListenerKeyboard::groupId), 0u);

    keyListener(a, "again");
    dispatcher->removeAllListeners();
    pressKey();
    EXPECT_TRUE(log.empty());
}

TEST_F(EventDispatcherTest, IncompleteOrDoublyRegisteredListenersAreNotAdded)
{
    Node* node = addNode(scene, 0);
    auto* empty = EventListenerKeyboard::create(); // no callback
    dispatcher->addNodeListener(empty, node);
    EXPECT_FALSE(empty->isRegistered());

    EventListenerKeyboard* once = keyListener(node, "once");
    ScopedLogCapture capture;
    dispatcher->addNodeListener(once, node);
    EXPECT_TRUE(capture.contains("already registered"));
    // One entry, not two: the refused second registration left the first in place and added
    // nothing.
    pressKey();
    EXPECT_EQ(log, Log{"once"});

    // A clone is a separate, unregistered listener with the same callbacks.
    auto* copy = once->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->isRegistered());
    EXPECT_TRUE(copy->isPaused());
    // The same node is accepted because the clone is its own listener object, so the key is heard
    // twice.
    dispatcher->addNodeListener(copy, node);
    log.clear();
    pressKey();
    EXPECT_EQ(log, (Log{"once", "once"}));
}

TEST(EventDispatcherWithoutScene, OrdersEachTreeOfTheListenersByItsDrawingOrder)
{
    // Before any scene runs (or for a tree driven by hand) the listeners' own trees are
    // numbered instead of the running scene.
    Director* director = Director::instance();
    // The director is shared by all tests in the process, so this holds only if the earlier ones
    // have ended their scene.
    ASSERT_EQ(director->runningScene(), nullptr);
    EventDispatcher* dispatcher = director->eventDispatcher();
    RefPtr<Node> root(Node::create());
    Node* back = Node::create();
    Node* front = Node::create();
    root->addChild(back, -1);
    root->addChild(front, 0);
    // Stands in for what a running scene does for its children. Without it the nodes would not be
    // running and their listeners would be skipped.
    root->onEnter(); // running without a scene
    std::vector<std::string> heard;
    for (auto [node, name] :
         {std::pair<Node*, const char*>{root.get(), "root"}, {back, "back"}, {front, "front"}}) {
        auto* l = EventListenerKeyboard::create();
        // Copies the name into a string of its own, since the loop variable is gone by the time
        // the key is pressed.
        l->keyPressed = [&heard, name = std::string(name)](EventKeyboard::KeyCode, Event*) {
            heard.push_back(name);
        };
        dispatcher->addNodeListener(l, node);
    }
    EventKeyboard press(EventKeyboard::KeyCode::escape, true);
    dispatcher->dispatch(&press);
    // The z -1 child is drawn before the root and the z 0 child after it. Keyboard listeners
    // follow the reverse of that order, just as touches do.
    EXPECT_EQ(heard, (std::vector<std::string>{"front", "root", "back"}));

    root->onExit();
    root = nullptr;
    director->end();
    director->frameStep();
}

// Three different points are needed: after only two calls the start and the previous point would
// be the same, and a mix-up between them would go unnoticed.
TEST(TouchInfo, KeepsTheFirstPointAsStartAndTheLastAsPrevious)
{
    Touch touch;
    touch.setTouchInfo(2, 10, 20);
    touch.setTouchInfo(2, 15, 25);
    touch.setTouchInfo(2, 30, 40);
    EXPECT_EQ(touch.id(), 2);
    EXPECT_EQ(touch.startLocationInView(), Point(10, 20));
    EXPECT_EQ(touch.previousLocationInView(), Point(15, 25));
    EXPECT_EQ(touch.locationInView(), Point(30, 40));
}
