/*
 * Fills in the kind, group and dispatcher callback that derived listeners pass up.
 */
#include "engine/runtime/EventListener.h"

namespace vn {

bool EventListener::init(Type type, std::string listenerId, Callback onEvent)
{
    type_ = type;
    listenerId_ = std::move(listenerId);
    onEvent_ = std::move(onEvent);
    return true;
}

} // namespace vn
