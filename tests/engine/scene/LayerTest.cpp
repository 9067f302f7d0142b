/*
 * Checks how a layer fills the window, turns its input switches into listeners on an event
 * dispatcher, and takes those listeners away again. Synthetic key and touch events go through the
 * director's dispatcher, and a layer subclass writes what reaches it into the shared journal,
 * which the tests compare with expected lines. Listener counts per group show that switching on
 * twice, changing the touch mode, destroying the layer or swapping its dispatcher leaves neither
 * duplicates nor leftovers. A layer hears events only once it is in the running scene, so the
 * tests that expect input run a scene and add the layer to it.
 */
#include "engine/scene/Layer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/EventDispatcher.h"
#include "engine/runtime/EventKeyboard.h"
#include "engine/runtime/EventListenerKeyboard.h"
#include "engine/runtime/EventListenerTouchAllAtOnce.h"
#include "engine/runtime/EventListenerTouchOneByOne.h"
#include "engine/runtime/EventTouch.h"
#include "engine/runtime/Touch.h"
#include "tests/support/SceneTestSupport.h"

namespace vn::testing {
namespace {

// Journals the handlers it receives.
class InputLayer : public Layer {
public:
    // Ownership of the new layer passes to the autorelease pool, so a test need not release it. It
    // lives until the pool is drained unless a parent or an explicit retain holds it.
    static InputLayer* create()
    {
        auto* layer = new InputLayer();
        layer->init();
        layer->autorelease();
        return layer;
    }
    // Returning true claims the touch. The later phases of that touch are then delivered here,
    // which is what lets the test see the matching end.
    bool handleTouchBegin(Touch*, Event*) override
    {
        journal().push_back("touch begin");
        return true;
    }
    void handleTouchEnd(Touch*, Event*) override { journal().push_back("touch end"); }
    // The number of touches goes into the line, so a test can tell one call with the whole set
    // from several calls with one touch.
    void handleTouchesBegin(const std::vector<Touch*>& touches, Event*) override
    {
        journal().push_back("touches begin " + std::to_string(touches.size()));
    }
    void handleKeyDown(EventKeyboard::KeyCode code, Event*) override
    {
        journal().push_back("down " + std::to_string(static_cast<int>(code)));
    }
    void handleKeyUp(EventKeyboard::KeyCode code, Event*) override
    {
        journal().push_back("up " + std::to_string(static_cast<int>(code)));
    }
};

class LayerTest : public SceneGraphTest {
protected:
    // The base set-up has to come first, since the director is used right after it. The size fixed
    // here is the one that layers and scenes are later expected to cover.
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        director->setWinSizeInPoints(Size(900, 640));
    }
    // Counts by group id on the director's dispatcher. A layer that has been given another
    // dispatcher does not show up here.
    std::size_t listeners(const char* group) const
    {
        return director->eventDispatcher()->listenerCount(group);
    }
    // The same Touch object is used for the phases of a test, so began and ended belong to one
    // finger. The event lives on the stack, and the handlers have run by the time dispatch
    // returns.
    void touch(EventTouch::EventCode code)
    {
        EventTouch event;
        event.setEventCode(code);
        event.setTouches({finger_.get()});
        director->eventDispatcher()->dispatch(&event);
    }
    void key(EventKeyboard::KeyCode code, bool pressed)
    {
        EventKeyboard event(code, pressed);
        director->eventDispatcher()->dispatch(&event);
    }

    // adopt takes over the reference that new created without adding another, so the touch is
    // freed with the fixture.
    RefPtr<Touch> finger_ = RefPtr<Touch>::adopt(new Touch());
};

// With the anchor honoured, a centre anchor on a 900 points wide node would shift it by -450. The
// translation of 0 shows that the anchor is ignored for placing, although it still reads as (0.5,
// 0.5). scene() climbs to the scene at the root: a scene answers with itself, and a node outside
// any scene with null.
TEST_F(LayerTest, LayersAndScenesCoverTheWindowAndArePlacedByTheirCorner)
{
    Layer* layer = Layer::create();
    Scene* scene = Scene::create();
    for (Node* node : {static_cast<Node*>(layer), static_cast<Node*>(scene)}) {
        EXPECT_EQ(node->contentSize(), Size(900, 640));
        EXPECT_EQ(node->anchor(), Point(0.5f, 0.5f));
        EXPECT_TRUE(node->isAnchorIgnored());
        EXPECT_EQ(node->localAffine().tx, 0.0f);
    }
    layer->setTag(2);
    EXPECT_EQ(layer->describe(), "<Layer | Tag = 2>");
    EXPECT_EQ(scene->scene(), scene);
    scene->addChild(layer);
    EXPECT_EQ(layer->scene(), scene);
    EXPECT_EQ(Node::create()->scene(), nullptr);
    EXPECT_TRUE(layer->isSwallowingTouches()) << "swallowing is the default";
    EXPECT_EQ(layer->currentTouchMode(), Layer::touchAllAtOnce);
}

// Enabling the keyboard registers the listener at once, even for a layer outside the running
// scene, but it stays paused until the layer enters. That is why the count is already 1 while the
// first key leaves no line in the journal.
TEST_F(LayerTest, KeyboardIsHeardOnlyWhileTheLayerRuns)
{
    RecordingScene* scene = runScene();
    InputLayer* layer = InputLayer::create();
    layer->enableKeyboard(true);
    layer->enableKeyboard(true);
    EXPECT_EQ(listeners(EventListenerKeyboard::groupId), 1u) << "enabling twice registers one listener";
    journal().clear();
    key(EventKeyboard::KeyCode::a, true);
    EXPECT_TRUE(journal().empty()) << "not in the running scene: paused";

    scene->addChild(layer);
    // The journal shows the numeric key code, and the code for a is 97. Press and release are two
    // separate events here.
    key(EventKeyboard::KeyCode::a, true);
    key(EventKeyboard::KeyCode::a, false);
    EXPECT_EQ(journal(), (std::vector<std::string>{"down 97", "up 97"}));
    EXPECT_TRUE(layer->isKeypadEnabled());

    // Keypad and keyboard share one switch and one listener, so turning off the keypad also
    // removes what enableKeyboard registered.
    layer->enableKeypad(false);
    EXPECT_EQ(listeners(EventListenerKeyboard::groupId), 0u);
    EXPECT_EQ(layer->keyboardListener(), nullptr);
}

// The touch mode decides which kind of listener the layer owns. Changing the mode while touch is
// enabled must remove the old listener from its group and register one of the other kind,
// otherwise a touch would be reported twice or in the wrong form.
TEST_F(LayerTest, ChangingTheTouchModeReplacesTheListener)
{
    RecordingScene* scene = runScene();
    InputLayer* layer = InputLayer::create();
    scene->addChild(layer);
    layer->enableTouch(true);
    ASSERT_NE(layer->touchListener(), nullptr);
    EXPECT_EQ(layer->touchListener()->type(), EventListener::Type::touchAllAtOnce);
    journal().clear();
    touch(EventTouch::EventCode::began);
    EXPECT_EQ(journal(), (std::vector<std::string>{"touches begin 1"}));

    layer->setTouchMode(Layer::touchOneByOne); // no second enableTouch needed
    ASSERT_NE(layer->touchListener(), nullptr);
    // A fatal check, because the static_cast below is valid only for a one-by-one listener. With a
    // non-fatal one the test would go on and cast an object of another type.
    ASSERT_EQ(layer->touchListener()->type(), EventListener::Type::touchOneByOne);
    EXPECT_TRUE(static_cast<EventListenerTouchOneByOne*>(layer->touchListener())->swallows());
    EXPECT_EQ(listeners(EventListenerTouchAllAtOnce::groupId), 0u);
    EXPECT_EQ(listeners(EventListenerTouchOneByOne::groupId), 1u);

    journal().clear();
    touch(EventTouch::EventCode::began);
    touch(EventTouch::EventCode::ended);
    EXPECT_EQ(journal(), (std::vector<std::string>{"touch begin", "touch end"}));

    // The setting must reach the listener that is already registered, without touch being switched
    // off and on again.
    layer->setSwallowsTouches(false);
    EXPECT_FALSE(static_cast<EventListenerTouchOneByOne*>(layer->touchListener())->swallows());
    layer->enableTouch(false);
    EXPECT_EQ(listeners(EventListenerTouchOneByOne::groupId), 0u);
    EXPECT_EQ(layer->touchListener(), nullptr);
}

// The listeners must not keep their layer alive, and they must go with it: one left behind would
// call into a freed object. Enabling the accelerometer twice also shows that a repeated call adds
// no second listener.
TEST_F(LayerTest, DestroyingALayerRemovesItsListeners)
{
    Layer* layer = Layer::create();
    // The layer now has two references, one from the pool and one from the test. The release below
    // leaves the pool's, so the layer is destroyed inside frameStep.
    layer->retain();
    layer->enableKeyboard(true);
    layer->enableAccelerometer(true);
    layer->enableAccelerometer(true);
    EXPECT_EQ(listeners(EventListenerKeyboard::groupId), 1u);
    EXPECT_EQ(listeners("__vn_acceleration"), 1u);
    layer->release();
    director->frameStep(); // the drain takes the last reference
    EXPECT_EQ(listeners(EventListenerKeyboard::groupId), 0u);
    EXPECT_EQ(listeners("__vn_acceleration"), 0u);
}

// A layer registers with whichever dispatcher it holds at that moment. After the swap, the
// director's dispatcher must have no listener of the layer, and a fresh enableKeyboard must
// register with the new one.
TEST_F(LayerTest, AReplacedDispatcherLeavesNoStaleListener)
{
    Layer* layer = Layer::create();
    layer->enableKeyboard(true);
    RefPtr<EventDispatcher> other = RefPtr<EventDispatcher>::adopt(new EventDispatcher());
    layer->setEventDispatcher(other.get()); // the old dispatcher drops the listener
    EXPECT_EQ(listeners(EventListenerKeyboard::groupId), 0u);
    layer->enableKeyboard(false); // removing a listener the new dispatcher never had is harmless
    EXPECT_EQ(other->listenerCount(EventListenerKeyboard::groupId), 0u);
    layer->enableKeyboard(true);
    EXPECT_EQ(other->listenerCount(EventListenerKeyboard::groupId), 1u);
}

} // namespace
} // namespace vn::testing
