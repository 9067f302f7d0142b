#include "engine/runtime/EventListenerAcceleration.h"

#include <new>

namespace vn {

EventListenerAcceleration* EventListenerAcceleration::create()
{
    auto* listener = new (std::nothrow) EventListenerAcceleration();
    return finishCreate(listener, listener != nullptr && listener->init());
}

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

}  // namespace vn
