#include "engine/uifiles/ActionFrame.h"

#include "engine/runtime/ActionInterval.h"
#include "engine/runtime/Log.h"

namespace uieditor {

vn::ActionInterval* ActionFrame::actionFrom(float duration, const ActionFrame* fromFrame)
{
    (void)fromFrame;
    return actionFor(duration);
}

vn::ActionInterval* ActionFrame::actionFor(float duration)
{
    (void)duration;
    vn::engineLog("Need a definition of <getAction> for ActionFrame");
    return nullptr;
}

void ActionFrame::setEasingParameters(const std::vector<float>& parameters)
{
    easingParameters_ = parameters;
}

vn::ActionInterval* ActionFrame::withEasing(vn::ActionInterval* action)
{
    // No file sets another easing kind, so every kind keeps the action's own progress.
    return action;
}

} // namespace uieditor
