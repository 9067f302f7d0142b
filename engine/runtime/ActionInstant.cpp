/*
 * clone and reverse both return a fresh instance, carrying over neither tag nor duration.
 */
#include "engine/runtime/ActionInstant.h"

namespace vn {

ExtraAction* ExtraAction::create()
{
    return createAutoreleased<ExtraAction>([](ExtraAction*) { return true; });
}

ExtraAction* ExtraAction::clone() const
{
    return create();
}

ExtraAction* ExtraAction::reverse() const
{
    return create();
}

} // namespace vn
