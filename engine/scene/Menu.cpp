/*
 * Shows menu items as children and lets one touch at a time choose among them. A touch that begins
 * on an item selects it and moves the state from waiting to tracking; moving shifts the selection,
 * and lifting activates the item selected at that moment and returns to waiting. Leaving the scene
 * or removing children clears the selection, so that later touch events do not reach an item that
 * has gone.
 */
#include "engine/scene/Menu.h"

#include "engine/runtime/Director.h"
#include "engine/runtime/EventDispatcher.h"
#include "engine/runtime/EventListenerTouchOneByOne.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Touch.h"
#include "engine/scene/MenuItem.h"

namespace vn {

Menu* Menu::create()
{
    return createWithItems(std::vector<MenuItem*>());
}

Menu* Menu::createWithItems(std::initializer_list<MenuItem*> items)
{
    return createWithItems(std::vector<MenuItem*>(items));
}

Menu* Menu::createWithItems(const std::vector<MenuItem*>& items)
{
    // The list holds a reference on each item while the menu is made.
    std::vector<RefPtr<MenuItem>> held(items.begin(), items.end());
    return createAutoreleased<Menu>([&](Menu* menu) { return menu->initWithItems(items); });
}

bool Menu::init()
{
    return initWithItems(std::vector<MenuItem*>());
}

bool Menu::initWithItems(const std::vector<MenuItem*>& items)
{
    // Fails without a director, so the instance used below exists.
    if (!Layer::init())
        return false;
    enabled_ = true;
    const Size size = Director::instance()->winSize();
    setAnchorIgnored(true);
    setAnchor(Point(0.5f, 0.5f));
    setContentSize(size);
    // With the anchor ignored, this puts the menu's corner in the middle of the window: (400, 300)
    // for 800 x 600. Item positions therefore count from there.
    setPosition(Point(size.width / 2.0f, size.height / 2.0f));
    int32_t z = 0;
    for (MenuItem* item : items) {
        if (item)
            addChild(item, z);
        // A null entry is skipped but still uses up a number: {a, null, b} gives a z of 0 and b z
        // of 2.
        ++z;
    }
    selectedItem_ = nullptr;
    state_ = State::waiting;
    setColorCascaded(true);
    setOpacityCascaded(true);

    EventDispatcher* dispatcher = eventDispatcher();
    EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
    if (!dispatcher || !listener) {
        engineLog("Menu: no touch listener (tag %d)", tag());
        return true; // a menu without input still shows its items
    }
    // This listener does not go into the layer's own touch slot, so isTouchEnabled() stays false
    // and enableTouch(false) does not remove it. The menu's enabled_ flag is what turns touches
    // away.
    listener->setSwallows(true);
    listener->touchBegan = [this](Touch* t, Event* e) { return handleTouchBegin(t, e); };
    listener->touchMoved = [this](Touch* t, Event* e) { handleTouchMove(t, e); };
    listener->touchEnded = [this](Touch* t, Event* e) { handleTouchEnd(t, e); };
    listener->touchCancelled = [this](Touch* t, Event* e) { handleTouchCancel(t, e); };
    dispatcher->addNodeListener(listener, this);
    return true;
}

std::string Menu::describe() const
{
    return formatString("<Menu | Tag = %d>", tag());
}

MenuItem* Menu::itemForTouch(Touch* touch)
{
    if (!touch)
        return nullptr;
    const Point location = touch->location();
    const std::vector<Node*>& list = children();
    // Goes from the last child to the first, so where items overlap the later one in the list
    // wins. Children that are not menu items, are hidden or are disabled let the search go on to
    // those before them.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (!item || !item->isVisible() || !item->isEnabled())
            continue;
        // In the item's own space its rectangle starts at (0, 0), whatever its position in the
        // menu.
        const Point local = item->worldToLocal(location);
        const Size& size = item->contentSize();
        if (Rect(0.0f, 0.0f, size.width, size.height).containsPoint(local))
            return item;
    }
    return nullptr;
}

bool Menu::handleTouchBegin(Touch* touch, Event*)
{
    // A second finger is refused while the first is being tracked.
    if (state_ != State::waiting || !isVisible() || !enabled_)
        return false;
    // isVisible() on the menu does not cover its parents, so each one up to the root is checked; a
    // menu under a hidden node takes no touches.
    for (Node* up = parent(); up; up = up->parent()) {
        if (!up->isVisible())
            return false;
    }
    selectedItem_ = itemForTouch(touch);
    // Answering false leaves a touch that hit no item unclaimed.
    if (!selectedItem_)
        return false;
    state_ = State::trackingTouch;
    selectedItem_->markSelected();
    return true;
}

void Menu::handleTouchMove(Touch* touch, Event*)
{
    MenuItem* current = itemForTouch(touch);
    if (current == selectedItem_)
        return;
    if (selectedItem_)
        selectedItem_->markUnselected();
    // May become null when the finger slides off the items. Lifting it there activates nothing,
    // and sliding back selects again.
    selectedItem_ = current;
    if (selectedItem_)
        selectedItem_->markSelected();
}

void Menu::handleTouchEnd(Touch*, Event*)
{
    // The callback may take the menu out of the scene: it lives until this handler ends.
    RefPtr<Menu> self(this);
    if (MenuItem* item = selectedItem_) {
        // The callback may remove the item from the menu, which clears selectedItem_ and may drop
        // the last other reference; the local pointer and this reference keep it usable until
        // activate() returns.
        RefPtr<MenuItem> keep(item);
        item->markUnselected();
        item->activate();
    }
    // Set after the callback, so a touch that begins while it runs is normally still refused.
    state_ = State::waiting;
}

void Menu::handleTouchCancel(Touch*, Event*)
{
    RefPtr<Menu> self(this);
    // A cancelled touch takes back the selection but does not activate the item.
    if (selectedItem_)
        selectedItem_->markUnselected();
    state_ = State::waiting;
}

void Menu::onExit()
{
    // A menu that leaves the scene in mid-touch may never hear the end of it. Left in the tracking
    // state, it would refuse every new touch after coming back.
    if (state_ == State::trackingTouch) {
        if (selectedItem_) {
            selectedItem_->markUnselected();
            selectedItem_ = nullptr;
        }
        state_ = State::waiting;
    }
    Layer::onExit();
}

void Menu::removeChild(Node* child, bool cleanup)
{
    // Cleared before the base call, which may release the item. The state stays as it is, so a
    // finger still down can move on to another item.
    if (child && child == selectedItem_)
        selectedItem_ = nullptr;
    Layer::removeChild(child, cleanup);
}

void Menu::removeAllChildrenWithCleanup(bool cleanup)
{
    // Any selected item is among the children about to go, so the pointer is cleared first here
    // too.
    selectedItem_ = nullptr;
    Layer::removeAllChildrenWithCleanup(cleanup);
}

} // namespace vn
