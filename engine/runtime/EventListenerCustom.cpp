/*
 * Binds one callback to one event name, which itself serves as the listener group. Creation
 * refuses an empty name; the lambda handed to the base then passes each event on as an
 * EventCustom.
 */
#include "engine/runtime/EventListenerCustom.h"

#include "engine/runtime/EventCustom.h"
#include "engine/runtime/Log.h"

namespace vn {

EventListenerCustom* EventListenerCustom::create(const std::string& eventName, CustomCallback callback)
{
    if (eventName.empty()) {
        engineLog("EventListenerCustom: the event name is empty");
        return nullptr;
    }
    return createAutoreleased<EventListenerCustom>(
        [&](EventListenerCustom* listener) { return listener->init(eventName, std::move(callback)); });
}

bool EventListenerCustom::init(const std::string& eventName, CustomCallback callback)
{
    callback_ = std::move(callback);
    // The cast relies on this group receiving only EventCustom objects.
    return EventListener::init(Type::custom, eventName, [this](Event* event) {
        if (callback_)
            callback_(static_cast<EventCustom*>(event));
    });
}

bool EventListenerCustom::isComplete() const
{
    return static_cast<bool>(callback_);
}

// Goes through create so that the copy's lambda captures the copy, not this listener.
EventListenerCustom* EventListenerCustom::clone() const
{
    return create(listenerId(), callback_);
}

} // namespace vn
