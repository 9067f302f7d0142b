/*
 * Turns the stored position into a MoveTo of the given duration, passed through withEasing before
 * it is returned.
 */
#include "engine/uifiles/ActionMoveFrame.h"

#include "engine/runtime/ActionInterval.h"

namespace uieditor {

ActionMoveFrame* ActionMoveFrame::create()
{
    return vn::createAutoreleased<ActionMoveFrame>([](ActionMoveFrame*) { return true; });
}

vn::ActionInterval* ActionMoveFrame::actionFor(float duration)
{
    return withEasing(vn::MoveTo::create(duration, position_));
}

} // namespace uieditor
