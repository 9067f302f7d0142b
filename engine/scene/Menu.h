// vn::Menu: a full-window layer holding menu items as children that turns touches into
// item activations: a touch that begins on an enabled, visible item selects it, moving it
// highlights the item under it, lifting it activates the item under it. One touch at a
// time; the menu claims (and swallows) only touches that begin on an item. Made by
// createWithItems (autoreleased); its items are children. Main thread only.
//
//     Menu* menu = Menu::createWithItems({closeItem});
//     menu->setPosition(Point::zero);
//     layer->addChild(menu, 1);
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/scene/Layer.h"

namespace vn {

class MenuItem;

class Menu : public Layer {
public:
    enum class State : int32_t { waiting = 0, trackingTouch = 1 };

    static Menu* create();
    // Items are added with z-orders 0, 1, 2, ... in list order; null entries are skipped.
    static Menu* createWithItems(const std::vector<MenuItem*>& items);
    static Menu* createWithItems(std::initializer_list<MenuItem*> items);
    // A null-terminated list of items: the items up to the first null.
    template <class... Rest> static Menu* createWithItems(MenuItem* first, Rest... rest)
    {
        std::vector<MenuItem*> items{first, static_cast<MenuItem*>(rest)...};
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!items[i]) {
                items.resize(i);
                break;
            }
        }
        return createWithItems(items);
    }

    bool init() override;
    virtual bool initWithItems(const std::vector<MenuItem*>& items);

    // "<Menu | Tag = %d>"
    std::string describe() const override;

    virtual bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled) { enabled_ = enabled; }

    // The touch handlers the menu's one-by-one listener calls.
    bool handleTouchBegin(Touch* touch, Event* event) override;
    void handleTouchMove(Touch* touch, Event* event) override;
    void handleTouchEnd(Touch* touch, Event* event) override;
    void handleTouchCancel(Touch* touch, Event* event) override;

    // A touch in progress is dropped (its item unselected) when the menu leaves the scene.
    void onExit() override;
    // Removing the selected item, by any of the removal paths, forgets it first (the
    // removal may release the item's last reference).
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // The topmost enabled, visible item under the touch, or null.
    MenuItem* itemForTouch(Touch* touch);

    State state() const { return state_; }
    MenuItem* selectedItem() const { return selectedItem_; }

protected:
    template <class U, class Init> friend U* createAutoreleased(Init);
    Menu() = default;

private:
    bool enabled_ = false;
    State state_ = State::waiting;
    MenuItem* selectedItem_ = nullptr; // not retained: a child of the menu
};

} // namespace vn
