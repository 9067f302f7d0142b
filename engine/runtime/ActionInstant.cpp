#include "engine/runtime/ActionInstant.h"

#include <new>

namespace vn {

ExtraAction* ExtraAction::create()
{
    auto* action = new (std::nothrow) ExtraAction();
    if (action != nullptr)
        action->autorelease();
    return action;
}

ExtraAction* ExtraAction::clone() const
{
    return create();
}

ExtraAction* ExtraAction::reverse() const
{
    return create();
}

}  // namespace vn
