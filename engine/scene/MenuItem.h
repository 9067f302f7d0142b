// vn::MenuItem: a node that a vn::Menu can select and activate; activating an enabled item
// calls its callback with the item as sender. The base class only keeps the selected and
// enabled flags; vn::MenuItemSprite shows them. Made by create() (autoreleased); a menu
// holds its items as children. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "engine/runtime/Types.h"
#include "engine/scene/Node.h"

namespace vn {

// Called with the activated item; may remove the menu (or the item) from the scene.
using MenuCallback = std::function<void(Object* sender)>;

class MenuItem : public Node {
public:
    static MenuItem* create();
    static MenuItem* create(const MenuCallback& callback);

    // Anchor (0.5, 0.5), not selected, enabled.
    bool init() override;
    virtual bool initWithCallback(const MenuCallback& callback);

    // "<MenuItem | tag = %d>"
    std::string describe() const override;

    // Calls the callback with this item when enabled and a callback is set.
    virtual void activate();
    virtual void markSelected() { selected_ = true; }
    virtual void markUnselected() { selected_ = false; }
    virtual bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled) { enabled_ = enabled; }
    virtual bool isSelected() const { return selected_; }

    void setCallback(const MenuCallback& callback) { callback_ = callback; }
    const MenuCallback& callback() const { return callback_; }

    // The item's rectangle in its parent's space.
    Rect itemRect() const;

protected:
    template <class U, class Init> friend U* createAutoreleased(Init);
    MenuItem() = default;

    bool selected_ = false;
    bool enabled_ = false;
    MenuCallback callback_;
};

} // namespace vn
