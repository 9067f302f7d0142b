/*
 * Turns the stored colour into a tint action that ends on it over the given duration, wrapped by
 * withEasing().
 */
#include "engine/uifiles/ActionTintFrame.h"

#include "engine/runtime/ActionInterval.h"

namespace uieditor {

ActionTintFrame* ActionTintFrame::create()
{
    return vn::createAutoreleased<ActionTintFrame>([](ActionTintFrame*) { return true; });
}

vn::ActionInterval* ActionTintFrame::actionFor(float duration)
{
    return withEasing(vn::TintTo::create(duration, color_.r, color_.g, color_.b));
}

} // namespace uieditor
