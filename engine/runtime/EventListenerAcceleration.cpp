/*
 * Adapts an accelerometer event to a typed callback. The lambda given to the base reads the public
 * field on each event, so the callback may be set or replaced after creation.
 */
#include "engine/runtime/EventListenerAcceleration.h"

namespace vn {

EventListenerAcceleration* EventListenerAcceleration::create()
{
    return createAutoreleased<EventListenerAcceleration>(
        [](EventListenerAcceleration* listener) { return listener->init(); });
}

// Builds through the plain create, then fills the field; an empty callback is accepted, since the
// lambda tests it.
EventListenerAcceleration* EventListenerAcceleration::create(AccelerationCallback callback)
{
    EventListenerAcceleration* listener = create();
    if (listener != nullptr)
        listener->accelerated = std::move(callback);
    return listener;
}

bool EventListenerAcceleration::init()
{
    return EventListener::init(Type::acceleration, groupId, [this](Event* event) {
        if (accelerated)
            accelerated(static_cast<EventAcceleration*>(event)->mutableAcceleration(), event);
    });
}

bool EventListenerAcceleration::isComplete() const
{
    return true;
}

EventListenerAcceleration* EventListenerAcceleration::clone() const
{
    return create(accelerated);
}

} // namespace vn
