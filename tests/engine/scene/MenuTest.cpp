// Menus on the real GL view, with touches fed through the event dispatcher as the view
// would send them (view coordinates: origin top left, y down).
#include "engine/scene/Menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/EventDispatcher.h"
#include "engine/runtime/EventListenerTouchOneByOne.h"
#include "engine/runtime/EventTouch.h"
#include "engine/runtime/Touch.h"
#include "engine/scene/MenuItemImage.h"
#include "engine/scene/Sprite.h"
#include "tests/support/SpriteTestSupport.h"

namespace vn::testing {
namespace {

using Code = EventTouch::EventCode;

// Each image is filled with its own colour, green for normal, red for selected and gray for
// disabled, so a single pixel at an item's centre tells which image is shown. The item callbacks
// write into activated and senders, whose order is the order of activation.
class MenuTest : public SpriteSceneTest {
protected:
    void SetUp() override
    {
        SpriteSceneTest::SetUp();
        // A fatal assertion in the base set-up returns only from that function, so without this
        // check the pictures would be written on top of a fixture that is not ready.
        if (HasFatalFailure())
            return;
        normalFile = png("normal.png", Picture(40, 20, ColorRGBA::green));
        selectedFile = png("selected.png", Picture(40, 20, ColorRGBA::red));
        disabledFile = png("disabled.png", Picture(40, 20, ColorRGBA::gray));
    }

    // An item whose callback records its name, placed with its centre at (x, y).
    MenuItemImage* item(const std::string& name, float x, float y)
    {
        // The name is captured by value because the callback runs long after the argument is gone.
        // The vectors are reached through this, so the items may be activated only while the
        // fixture lives.
        MenuItemImage* made =
            MenuItemImage::create(normalFile, selectedFile, disabledFile, [this, name](Object* sender) {
                activated.push_back(name);
                senders.push_back(sender);
            });
        // Fatal assertions can only be used in functions that return void, so a failed creation is
        // reported here with the non-fatal form.
        EXPECT_NE(made, nullptr);
        made->setPosition(Point(x, y));
        return made;
    }
    // A menu at (0, 0), as the application places its menus, in the running scene.
    Menu* menuWith(std::initializer_list<MenuItem*> items)
    {
        Menu* menu = Menu::createWithItems(items);
        EXPECT_NE(menu, nullptr);
        // A new menu stands at the centre of the window, (450, 320). Moved to the origin, it lets
        // the items' positions be read directly as scene points, which the touches below rely on.
        menu->setPosition(Point::zero);
        scene()->addChild(menu, 1);
        renderFrames(1); // the scene runs: its listeners are heard
        return menu;
    }
    // One phase of the finger at (x, y) in scene points.
    void touch(Code code, float x, float y)
    {
        // Turns a scene point, with y up, into view coordinates, with y down, in a window 640
        // points high: scene y 200 becomes 440.
        finger->setTouchInfo(0, x, 640.0f - y);
        EventTouch event;
        event.setEventCode(code);
        event.setTouches({finger.get()});
        director()->eventDispatcher()->dispatch(&event);
    }

    std::string normalFile, selectedFile, disabledFile;
    std::vector<std::string> activated;
    std::vector<Object*> senders;
    // One Touch object stands for the finger in the phases of a gesture, so a moved or ended phase
    // continues the touch that began.
    RefPtr<Touch> finger = RefPtr<Touch>::adopt(new Touch());
};

// An item of 40 x 20 centred at (200, 200) covers x 180 to 220 and y 190 to 210, so (210, 205) is
// a hit. The press only selects the item and puts the menu into tracking; the callback waits for
// the release, and then the item and the menu are both back in their resting state.
TEST_F(MenuTest, ReleaseOverTheItemActivatesItWithItselfAsSender)
{
    MenuItemImage* a = item("a", 200, 200);
    Menu* menu = menuWith({a});
    EXPECT_EQ(a->contentSize(), Size(40, 20));

    touch(Code::began, 210, 205);
    EXPECT_TRUE(a->isSelected());
    EXPECT_EQ(menu->state(), Menu::State::trackingTouch);
    vntest::FrameImage frame = renderFrames(1);
    EXPECT_EQ(frame.pixel(200, 200), ColorRGBA::red); // the selected image while held
    EXPECT_TRUE(activated.empty());

    touch(Code::ended, 210, 205);
    EXPECT_EQ(activated, (std::vector<std::string>{"a"}));
    EXPECT_EQ(senders, (std::vector<Object*>{a}));
    EXPECT_FALSE(a->isSelected());
    EXPECT_EQ(menu->state(), Menu::State::waiting);
    frame = renderFrames(1);
    EXPECT_EQ(frame.pixel(200, 200), ColorRGBA::green);
}

// What counts is the item under the finger at the release. Moving away takes the selection off,
// and a release over empty ground calls nothing but still ends the tracking, so the next touch is
// accepted.
TEST_F(MenuTest, ReleasedElsewhereActivatesNothing)
{
    MenuItemImage* a = item("a", 200, 200);
    menuWith({a});
    touch(Code::began, 200, 200);
    touch(Code::moved, 400, 400);
    EXPECT_FALSE(a->isSelected());
    touch(Code::ended, 400, 400);
    EXPECT_TRUE(activated.empty());
    EXPECT_FALSE(a->isSelected());

    // Edges belong to the item: (180, 190) is its bottom-left corner.
    touch(Code::began, 180, 190);
    touch(Code::ended, 180, 190);
    EXPECT_EQ(activated, (std::vector<std::string>{"a"}));
}

// Item a covers x 180 to 220 and item b 280 to 320, so 250 hits neither. The touch begins on a and
// ends on b, and only b is activated: the menu looks for the item anew on every move instead of
// staying with the first.
TEST_F(MenuTest, HighlightFollowsTheTouchAndTheLastItemWins)
{
    MenuItemImage* a = item("a", 200, 200);
    MenuItemImage* b = item("b", 300, 200);
    menuWith({a, b});
    touch(Code::began, 200, 200);
    EXPECT_TRUE(a->isSelected());
    touch(Code::moved, 300, 200);
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
    const vntest::FrameImage frame = renderFrames(1);
    EXPECT_EQ(frame.pixel(200, 200), ColorRGBA::green);
    EXPECT_EQ(frame.pixel(300, 200), ColorRGBA::red);
    touch(Code::moved, 250, 200); // between them
    EXPECT_FALSE(b->isSelected());
    touch(Code::moved, 301, 201);
    touch(Code::ended, 301, 201);
    EXPECT_EQ(activated, (std::vector<std::string>{"b"}));

    // Overlapping items: the one added last is on top and is hit.
    MenuItemImage* under = item("under", 600, 200);
    // The two items cover x 580 to 620 and 590 to 630, so x = 605 lies in both. The check uses
    // back(), since the earlier activation of b is still in the list.
    MenuItemImage* over = item("over", 610, 200);
    menuWith({under, over});
    touch(Code::began, 605, 200);
    touch(Code::ended, 605, 200);
    EXPECT_EQ(activated.back(), "over");
}

// An item that cannot be hit must not make the menu claim the touch, or nodes behind it would
// never hear of it. The counting listener on the scene shows which touches got past the menu.
TEST_F(MenuTest, DisabledAndInvisibleItemsAreNotHitAndTouchesPassBehind)
{
    MenuItemImage* a = item("a", 200, 200);
    MenuItemImage* b = item("b", 300, 200);
    Menu* menu = menuWith({a, b});
    int behind = 0;
    EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
    // Returning false declines the touch. The listener therefore counts each beginning without
    // tracking the finger any further.
    listener->touchBegan = [&behind](Touch*, Event*) {
        ++behind;
        return false;
    };
    director()->eventDispatcher()->addNodeListener(listener, scene()); // drawn first: heard after the menu

    a->setEnabled(false);
    b->setVisible(false);
    vntest::FrameImage frame = renderFrames(1);
    EXPECT_EQ(frame.pixel(200, 200), ColorRGBA::gray); // the disabled image
    // One touch on the disabled item and one on the hidden item: both must pass the menu, which
    // makes the count 2.
    for (float x : {200.0f, 300.0f}) {
        touch(Code::began, x, 200);
        touch(Code::ended, x, 200);
    }
    EXPECT_TRUE(activated.empty());
    EXPECT_EQ(behind, 2);
    EXPECT_EQ(menu->state(), Menu::State::waiting);

    // A disabled menu, or one under a hidden parent, ignores its enabled items too.
    a->setEnabled(true);
    frame = renderFrames(1);
    EXPECT_EQ(frame.pixel(200, 200), ColorRGBA::green);
    // Adds the third touch that passes through. The menu is enabled again afterwards, so that the
    // hidden parent alone explains the fourth.
    menu->setEnabled(false);
    touch(Code::began, 200, 200);
    touch(Code::ended, 200, 200);
    menu->setEnabled(true);
    Node* holder = Node::create();
    scene()->addChild(holder);
    // After the rendered frames the scene may hold the last reference to the menu. The extra one
    // keeps it alive between leaving the scene and joining the holder, which then has its own.
    menu->retain();
    // No cleanup is asked for, because the menu goes straight on to another parent and has to keep
    // hearing touches there.
    menu->removeFromParentWithCleanup(false);
    holder->addChild(menu);
    menu->release();
    holder->setVisible(false);
    touch(Code::began, 200, 200);
    touch(Code::ended, 200, 200);
    EXPECT_TRUE(activated.empty());
    EXPECT_EQ(behind, 4);
    holder->setVisible(true);
    touch(Code::began, 200, 200);
    touch(Code::ended, 200, 200);
    EXPECT_EQ(activated, (std::vector<std::string>{"a"}));
}

// The second finger has id 1 and lies on the same item: view y 440 is scene y 200. It is handed to
// the menu directly, so the return value can be checked: a menu that tracks one touch must decline
// another. Cancelling the first then resets the menu as a release would, but without the callback.
TEST_F(MenuTest, OneTouchAtATimeAndCancelActivatesNothing)
{
    MenuItemImage* a = item("a", 200, 200);
    Menu* menu = menuWith({a});
    touch(Code::began, 200, 200);
    RefPtr<Touch> second = RefPtr<Touch>::adopt(new Touch());
    second->setTouchInfo(1, 200, 440);
    EventTouch event;
    event.setEventCode(Code::began);
    event.setTouches({second.get()});
    EXPECT_FALSE(menu->handleTouchBegin(second.get(), &event)); // tracking already

    touch(Code::cancelled, 200, 200);
    EXPECT_FALSE(a->isSelected());
    EXPECT_EQ(menu->state(), Menu::State::waiting);
    EXPECT_TRUE(activated.empty());
}

TEST_F(MenuTest, LeavingTheSceneWhileTrackingDropsTheTouch)
{
    MenuItemImage* a = item("a", 200, 200);
    Menu* menu = menuWith({a});
    // The scene would otherwise hold the last reference, and the checks after the removal would
    // read a freed menu.
    RefPtr<Menu> keep(menu);
    touch(Code::began, 200, 200);
    ASSERT_TRUE(a->isSelected());
    // The end of this touch will not be seen by a menu outside the scene, so leaving it has to
    // clear the selection and the state. If it did not, the menu would come back still tracking
    // and decline new touches.
    menu->removeFromParentWithCleanup(false);
    EXPECT_FALSE(a->isSelected());
    EXPECT_EQ(menu->selectedItem(), nullptr);
    EXPECT_EQ(menu->state(), Menu::State::waiting);
}

// Every way of taking the held item out of the menu forgets it, so the rest of the touch
// never reaches a freed item (the menu's reference was the item's last).
struct RemovalCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing. Each
    // one gets the menu and the held item and uses what its way of removal needs.
    void (*remove)(Menu* menu, MenuItem* held);
};

// Covers removal started by the menu and by the item, of one child and of all, and with and
// without cleanup. The number 5 is the tag that the test gives to the held item.
const RemovalCase removalCases[] = {
    {"removeChild", [](Menu* menu, MenuItem* held) { menu->removeChild(held, true); }},
    {"removeChildByTag", [](Menu* menu, MenuItem*) { menu->removeChildByTag(5, false); }},
    {"the item's removeFromParent", [](Menu*, MenuItem* held) { held->removeFromParent(); }},
    {"removeAllChildren", [](Menu* menu, MenuItem*) { menu->removeAllChildren(); }},
    {"removeAllChildrenWithCleanup(false)",
     [](Menu* menu, MenuItem*) { menu->removeAllChildrenWithCleanup(false); }},
};

// By the time of the removal, rendering has drained the pool, so held may point to a freed item
// afterwards. The checks below therefore ask the menu and never use held again.
TEST_F(MenuTest, RemovingTheHeldItemByAnyPathForgetsIt)
{
    for (const RemovalCase& c : removalCases) {
        SCOPED_TRACE(c.name);
        activated.clear();
        MenuItemImage* held = item("held", 200, 200);
        held->setTag(5);
        Menu* menu = menuWith({held});
        touch(Code::began, 200, 200);
        // The cases mean something only if the item is really held at this point, so a failure
        // here ends the test.
        ASSERT_EQ(menu->selectedItem(), held);

        c.remove(menu, held);
        EXPECT_EQ(menu->selectedItem(), nullptr);
        touch(Code::moved, 210, 200);
        touch(Code::ended, 210, 200);
        EXPECT_TRUE(activated.empty());
        EXPECT_EQ(menu->state(), Menu::State::waiting);
        // Takes the emptied menu out, so that the next case has a single menu under the finger.
        menu->removeFromParent();
    }
}

TEST_F(MenuTest, CallbackMayRemoveTheMenu)
{
    Menu* menu = nullptr;
    // The menu does not exist yet when the callback is created, so the variable is captured by
    // reference and filled in further down. Captured by value it would still be null when the item
    // is activated.
    MenuItemImage* a = MenuItemImage::create(normalFile, selectedFile, [&menu, this](Object*) {
        menu->removeFromParent(); // the last reference: the menu goes with it
        // Runs after the menu has been removed and still uses a capture. The item and its callback
        // must therefore stay alive until the call returns, and the menu must not touch its own
        // members after it.
        activated.push_back("removed");
    });
    ASSERT_NE(a, nullptr);
    a->setPosition(Point(200, 200));
    menu = menuWith({a});
    touch(Code::began, 200, 200);
    touch(Code::ended, 200, 200);
    EXPECT_EQ(activated, (std::vector<std::string>{"removed"}));
    EXPECT_EQ(scene()->childCount(), 0u);
    // One more frame would bring out a dangling node or listener left by the removal.
    renderFrames(1);
}

// Covers what an item does when images or callbacks are absent, and how item and menu take their
// sizes. The rectangle follows from the centre anchor: at (100, 50) an image of 40 x 20 starts at
// 100 - 20 = 80 and 50 - 10 = 40.
TEST_F(MenuTest, ItemImagesAndLayout)
{
    MenuItemImage* a = MenuItemImage::create(normalFile, path("missing.png"), nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a->normalImage(), nullptr);
    EXPECT_EQ(a->selectedImage(), nullptr); // a file that cannot be loaded leaves the role empty
    EXPECT_EQ(a->normalImage()->tag(), MenuItemSprite::normalTag);
    EXPECT_EQ(a->normalImage()->anchor(), Point(0, 0));
    a->markSelected(); // no selected image: the normal one stays
    EXPECT_TRUE(a->normalImage()->isVisible());
    a->setPosition(Point(100, 50));
    EXPECT_EQ(a->itemRect(), Rect(80, 40, 40, 20));
    EXPECT_EQ(a->describe(), "<MenuItem | tag = -1>");

    Sprite* replacement = Sprite::create(selectedFile);
    // A size unlike that of the other pictures shows that the item takes its content size from the
    // new normal image. The child count of 1 shows that the old image was removed, not merely
    // covered.
    replacement->setTextureRect(Rect(0, 0, 30, 10));
    a->setNormalImage(replacement);
    EXPECT_EQ(a->contentSize(), Size(30, 10));
    EXPECT_EQ(a->childCount(), 1u);

    // The list is ended by a null item pointer. The child count of 1 below shows that this end
    // mark is not added as a child.
    Menu* menu = Menu::createWithItems(a, static_cast<MenuItem*>(nullptr));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->childCount(), 1u);
    EXPECT_EQ(menu->contentSize(), Size(900, 640));
    EXPECT_EQ(menu->position(), Point(450, 320));
    EXPECT_EQ(menu->describe(), "<Menu | Tag = -1>");
    a->activate(); // no callback: nothing happens
}

} // namespace
} // namespace vn::testing
