/*
 * Keeps the target pointers and supplies do-nothing defaults for progress and stepping.
 */
#include "engine/runtime/Action.h"

#include "engine/runtime/Log.h"

namespace vn {

void Action::update(float t)
{
    (void)t;
}

std::string Action::description() const
{
    return formatString("<Action | Tag = %d", tag_);
}

bool Action::isDone() const
{
    return true;
}

void Action::startWithTarget(Node* target)
{
    initialTarget_ = target;
    target_ = target;
}

void Action::stop()
{
    // initialTarget_ is kept, so it still names the node after the action stops.
    target_ = nullptr;
}

void Action::step(float dt)
{
    (void)dt;
}

} // namespace vn
