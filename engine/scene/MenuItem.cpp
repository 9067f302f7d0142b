/*
 * Sets up menu items and runs their callbacks: both create forms and init end in initWithCallback,
 * whose stored callback activate later calls with the item as sender.
 */
#include "engine/scene/MenuItem.h"

#include "engine/runtime/Log.h"

namespace vn {

MenuItem* MenuItem::create()
{
    return create(MenuCallback());
}

MenuItem* MenuItem::create(const MenuCallback& callback)
{
    return createAutoreleased<MenuItem>([&](MenuItem* item) { return item->initWithCallback(callback); });
}

bool MenuItem::init()
{
    return initWithCallback(MenuCallback());
}

bool MenuItem::initWithCallback(const MenuCallback& callback)
{
    if (!Node::init())
        return false;
    setAnchor(Point(0.5f, 0.5f));
    callback_ = callback;
    selected_ = false;
    enabled_ = true;
    return true;
}

std::string MenuItem::describe() const
{
    return formatString("<MenuItem | tag = %d>", tag());
}

void MenuItem::activate()
{
    if (!enabled_ || !callback_)
        return;
    // The callback may remove this item from the scene: both stay alive until it returns.
    RefPtr<MenuItem> self(this);
    // A copy, so a callback that calls setCallback on this item replaces only the member, not the
    // function now running.
    const MenuCallback callback = callback_;
    callback(this);
}

Rect MenuItem::itemRect() const
{
    const Point& p = position();
    const Size& size = contentSize();
    const Point& a = anchor();
    // Position (100, 50), size 40 x 20 and anchor (0.5, 0.5) give origin (80, 40); scale and
    // rotation do not enter.
    return Rect(p.x - size.width * a.x, p.y - size.height * a.y, size.width, size.height);
}

} // namespace vn
