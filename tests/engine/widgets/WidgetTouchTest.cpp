// Touches on widgets as a user's clicks arrive: through the real GL view's mouse callbacks,
// the dispatcher and the widget's own listener, to the single touch receiver.
#include "engine/widgets/Widget.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "engine/runtime/EventDispatcher.h"
#include "engine/runtime/EventListenerTouchOneByOne.h"
#include "tests/engine/scene/RunningSceneTest.h"
#include "tests/support/ViewPointer.h"

namespace vn::testing {
namespace {

using gui::Widget;

// Receives touch codes the way an application layer does: a member operation of an object.
class Receiver : public Object {
public:
    void onTouch(Widget* sender, int32_t code)
    {
        senders.push_back(sender);
        codes.push_back(code);
        if (removeOnBegan && code == Widget::touchBegan)
            sender->removeFromParent();
        if (onBegan && code == Widget::touchBegan)
            onBegan(sender);
    }
    std::vector<Widget*> senders;
    std::vector<int32_t> codes;
    bool removeOnBegan = false;
    std::function<void(Widget*)> onBegan;
};

// A container that clips: what the layout containers answer when clipping is on.
class ClippingPanel : public Widget {
public:
    static ClippingPanel* create()
    {
        return createAutoreleased<ClippingPanel>([](ClippingPanel* w) { return w->init(); });
    }
    bool isClipping() const override { return clips; }
    bool clips = true;
};

class WidgetTouch : public RunningSceneTest {
protected:
    void SetUp() override
    {
        RunningSceneTest::SetUp();
        if (HasFatalFailure())
            return;
        // Behind every widget: hears what no widget claimed.
        behind = EventListenerTouchOneByOne::create();
        behind->touchBegan = [this](Touch*, Event*) {
            ++heardBehind;
            return false;
        };
        director()->eventDispatcher()->addNodeListener(behind, scene());
        pointer.emplace(view());
    }
    void TearDown() override
    {
        pointer.reset(); // a press a failed test left open ends here
        RunningSceneTest::TearDown();
    }

    // A touchable widget of w x h centred on (x, y), whose codes go to the receiver.
    template <class W = Widget> W* touchable(Node* parent, float x, float y, float w, float h)
    {
        W* widget = W::create();
        widget->setSizeIgnored(false);
        widget->setSize(Size(w, h));
        widget->setPosition(Point(x, y));
        widget->setTouchable(true);
        widget->setTouchReceiver(receiver.get(), &Receiver::onTouch);
        parent->addChild(widget);
        return widget;
    }
    void run() { renderFrames(1); } // new widgets enter the running scene and are heard

    RefPtr<Receiver> receiver = RefPtr<Receiver>::adopt(new Receiver());
    vntest::ViewPointer& mouse() { return *pointer; }
    std::optional<vntest::ViewPointer> pointer;
    EventListenerTouchOneByOne* behind = nullptr;
    int heardBehind = 0;
};

TEST_F(WidgetTouch, ReceiverCodesForATouchThatLeavesAndForOneThatComesBack)
{
    Widget* button = touchable(scene(), 200, 200, 100, 60);
    run();

    mouse().press(220, 210);
    EXPECT_TRUE(button->isFocused());
    EXPECT_EQ(button->brightStyle(), Widget::brightHighlight);
    EXPECT_NEAR(button->touchStartPos().x, 220.0f, 1e-3f); // through the view's float conversion
    EXPECT_NEAR(button->touchStartPos().y, 210.0f, 1e-3f);
    mouse().moveTo(400, 400);
    EXPECT_FALSE(button->isFocused());
    EXPECT_EQ(button->brightStyle(), Widget::brightNormal);
    mouse().release();
    EXPECT_EQ(receiver->codes, (std::vector<int32_t>{0, 1, 3}));
    EXPECT_NEAR(button->touchEndPos().x, 400.0f, 1e-3f);

    receiver->codes.clear();
    mouse().press(151, 229); // near the top-left corner
    mouse().moveTo(100, 100);
    mouse().moveTo(249, 171);
    mouse().release();
    EXPECT_EQ(receiver->codes, (std::vector<int32_t>{0, 1, 1, 2}));
    EXPECT_EQ(receiver->senders.back(), button);
    EXPECT_FALSE(button->isFocused());
    EXPECT_EQ(heardBehind, 0); // claimed and swallowed

    mouse().click(251, 200); // just outside
    EXPECT_EQ(receiver->codes.size(), 4u);
    EXPECT_EQ(heardBehind, 1);
}

TEST_F(WidgetTouch, ATouchOutsideTheClippingAncestorIsNotClaimed)
{
    ClippingPanel* panel = touchable<ClippingPanel>(scene(), 200, 200, 100, 100);
    panel->setTouchable(false);
    Widget* plain = Widget::create();
    panel->addChild(plain);
    Widget* wide = touchable(plain, 0, 0, 300, 40); // reaches far beyond the panel's sides
    run();

    mouse().click(300, 200); // on the child, outside the panel (150..250)
    EXPECT_TRUE(receiver->codes.empty());
    EXPECT_TRUE(wide->isAffectedByClipping());
    EXPECT_EQ(heardBehind, 1);
    mouse().click(240, 200);
    EXPECT_EQ(receiver->codes, (std::vector<int32_t>{0, 2}));

    // Nested: the outer panel cuts what the inner one would let through.
    panel->clips = false;
    mouse().click(300, 200);
    EXPECT_EQ(receiver->codes.size(), 4u);
    EXPECT_FALSE(wide->isAffectedByClipping());
    ClippingPanel* outer = touchable<ClippingPanel>(scene(), 450, 200, 200, 100);
    outer->setTouchable(false);
    panel->retain();
    panel->removeFromParent();
    outer->addChild(panel);
    panel->release();
    // Children sit around their parent's anchor: the panel now spans 500..600 x 200..300,
    // the outer one 350..550 x 150..250, and the wide child 400..700 x 230..270.
    panel->setPosition(Point(100, 50));
    panel->clips = true;
    run();
    mouse().click(560, 240); // inside the panel, outside the outer one
    EXPECT_EQ(receiver->codes.size(), 4u);
    mouse().click(540, 240); // inside both
    EXPECT_EQ(receiver->codes.size(), 6u);
}

TEST_F(WidgetTouch, APassingWidgetGetsBeganAndTheTouchGoesOnBehindIt)
{
    Widget* over = touchable(scene(), 200, 200, 100, 60);
    over->setPassesTouches(true);
    run();
    mouse().click(200, 200);
    EXPECT_EQ(receiver->codes, (std::vector<int32_t>{0})); // not claimed: no ended for it
    EXPECT_EQ(heardBehind, 1);
    EXPECT_TRUE(over->isFocused()); // nothing released it: a passing widget only hears began

    over->setFocused(false);
    over->setPassesTouches(false);
    mouse().click(200, 200);
    EXPECT_EQ(heardBehind, 1);
}

TEST_F(WidgetTouch, DisabledHiddenAndUntouchableWidgetsIgnoreTouches)
{
    Widget* panel = touchable(scene(), 300, 300, 400, 400);
    Widget* child = touchable(panel, 0, 0, 50, 50); // around the panel's anchor: (300, 300)
    child->setPassesTouches(true);                  // heard first, then the panel claims
    run();
    mouse().click(300, 300);
    EXPECT_EQ(receiver->senders, (std::vector<Widget*>{child, panel, panel}));

    struct Step {
        const char* name;
        void (*apply)(Widget* panel, Widget* child);
        void (*undo)(Widget* panel, Widget* child);
    };
    const Step steps[] = {
        {"disabled container", [](Widget* p, Widget*) { p->setEnabled(false); },
         [](Widget* p, Widget*) { p->setEnabled(true); }},
        {"hidden container", [](Widget* p, Widget*) { p->setVisible(false); },
         [](Widget* p, Widget*) { p->setVisible(true); }},
        {"touch switched off",
         [](Widget* p, Widget* c) {
             p->setTouchable(false);
             c->setTouchable(false);
         },
         [](Widget* p, Widget* c) {
             p->setTouchable(true);
             c->setTouchable(true);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        receiver->senders.clear();
        step.apply(panel, child);
        const int before = heardBehind;
        mouse().click(300, 300);
        EXPECT_TRUE(receiver->senders.empty());
        EXPECT_EQ(heardBehind, before + 1);
        step.undo(panel, child);
        mouse().click(300, 300);
        EXPECT_EQ(receiver->senders.size(), 3u);
    }

    // A child added to a disabled container is not drawn, so not touched either.
    receiver->senders.clear();
    panel->setEnabled(false);
    Widget* late = touchable(panel, -150, -150, 20, 20); // centred on (150, 150)
    EXPECT_TRUE(late->isEnabled());
    run();
    mouse().click(150, 150);
    EXPECT_TRUE(receiver->senders.empty());

    // Off the running scene the listener is paused.
    panel->setEnabled(true);
    panel->retain();
    panel->removeFromParent();
    mouse().click(300, 300);
    EXPECT_TRUE(receiver->senders.empty());
    scene()->addChild(panel);
    panel->release();
    mouse().click(300, 300);
    EXPECT_EQ(receiver->senders.size(), 3u);
}

TEST_F(WidgetTouch, ATouchTakenAwayMidwayLeavesNoPressedLookAndNoRelease)
{
    Widget* button = touchable(scene(), 200, 200, 100, 60);
    button->retain(); // taken off the scene by one of the steps
    run();
    struct Step {
        const char* name;
        void (*apply)(Widget*);
        void (*undo)(Widget*, Node* scene);
        std::vector<int32_t> codes; // for a press and a release over the widget
    };
    const Step steps[] = {
        {"touch switched off",
         [](Widget* w) { w->setTouchable(false); },
         [](Widget* w, Node*) { w->setTouchable(true); },
         {0}},
        {"taken off the scene",
         [](Widget* w) { w->removeFromParent(); },
         [](Widget* w, Node* scene) { scene->addChild(w); },
         {0}},
        {"disabled",
         [](Widget* w) { w->setEnabled(false); },
         [](Widget* w, Node*) { w->setEnabled(true); },
         {0, 3}},
        {"hidden",
         [](Widget* w) { w->setVisible(false); },
         [](Widget* w, Node*) { w->setVisible(true); },
         {0, 3}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        receiver->codes.clear();
        receiver->onBegan = step.apply;
        mouse().click(200, 200);
        receiver->onBegan = nullptr;
        EXPECT_EQ(receiver->codes, step.codes) << "no release over a widget that cannot be touched";
        EXPECT_FALSE(button->isFocused());
        EXPECT_EQ(button->brightStyle(), Widget::brightNormal);

        step.undo(button, scene());
        run();
        receiver->codes.clear();
        mouse().click(200, 200);
        EXPECT_EQ(receiver->codes, (std::vector<int32_t>{0, 2}));
    }
    button->release();
}

TEST_F(WidgetTouch, MissingReceiversAreNotCalledAndAReceiverMayRemoveTheWidget)
{
    Widget* button = touchable(scene(), 200, 200, 100, 60);
    button->setTouchReceiver(static_cast<Receiver*>(nullptr), &Receiver::onTouch);
    Widget* second = touchable(scene(), 500, 200, 100, 60);
    second->setTouchReceiver(receiver.get(), nullptr);
    run();
    mouse().click(200, 200);
    mouse().click(500, 200);
    EXPECT_TRUE(receiver->codes.empty());
    EXPECT_EQ(heardBehind, 0);

    // Taken out of the scene (and so destroyed) by its own receiver mid-touch.
    button->setTouchReceiver(receiver.get(), &Receiver::onTouch);
    receiver->removeOnBegan = true;
    mouse().press(200, 200);
    mouse().moveTo(210, 200);
    mouse().release();
    EXPECT_EQ(receiver->codes, (std::vector<int32_t>{0}));
    EXPECT_EQ(scene()->childCount(), 1u);
    run();
}

} // namespace
} // namespace vn::testing
