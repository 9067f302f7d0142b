/*
 * Builds a relative turn when the preceding frame is a rotation frame, and an absolute one
 * otherwise.
 */
#include "engine/uifiles/ActionRotationFrame.h"

#include "engine/runtime/ActionInterval.h"

namespace uieditor {

ActionRotationFrame* ActionRotationFrame::create()
{
    return vn::createAutoreleased<ActionRotationFrame>([](ActionRotationFrame*) { return true; });
}

vn::ActionInterval* ActionRotationFrame::actionFrom(float duration, const ActionFrame* fromFrame)
{
    const auto* from = dynamic_cast<const ActionRotationFrame*>(fromFrame);
    if (!from)
        return actionFor(duration);
    // From 10 to 350 degrees this turns by +340, where RotateTo would go 20 degrees the other way.
    return withEasing(vn::RotateBy::create(duration, rotation_ - from->rotation()));
}

vn::ActionInterval* ActionRotationFrame::actionFor(float duration)
{
    return withEasing(vn::RotateTo::create(duration, rotation_));
}

} // namespace uieditor
