/*
 * Turns the two stored scales into a ScaleTo of the given duration, passed through withEasing
 * before it is returned.
 */
#include "engine/uifiles/ActionScaleFrame.h"

#include "engine/runtime/ActionInterval.h"

namespace uieditor {

ActionScaleFrame* ActionScaleFrame::create()
{
    return vn::createAutoreleased<ActionScaleFrame>([](ActionScaleFrame*) { return true; });
}

vn::ActionInterval* ActionScaleFrame::actionFor(float duration)
{
    return withEasing(vn::ScaleTo::create(duration, scaleX_, scaleY_));
}

} // namespace uieditor
