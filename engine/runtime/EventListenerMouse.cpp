/*
 * Routes each mouse event to one of four callbacks by its type. A single lambda installed at init
 * picks the field when the event arrives, so callbacks may be set or changed after creation.
 */
#include "engine/runtime/EventListenerMouse.h"

#include "engine/runtime/EventMouse.h"

namespace vn {

EventListenerMouse* EventListenerMouse::create()
{
    return createAutoreleased<EventListenerMouse>(
        [](EventListenerMouse* listener) { return listener->init(); });
}

bool EventListenerMouse::init()
{
    return EventListener::init(Type::mouse, groupId, [this](Event* event) {
        auto* mouse = static_cast<EventMouse*>(event);
        // Points at the chosen field rather than copying the std::function; it stays null for
        // none.
        const MouseCallback* callback = nullptr;
        switch (mouse->mouseEventType()) {
        case EventMouse::MouseEventType::down:
            callback = &mouseDown;
            break;
        case EventMouse::MouseEventType::up:
            callback = &mouseUp;
            break;
        case EventMouse::MouseEventType::move:
            callback = &mouseMove;
            break;
        case EventMouse::MouseEventType::scroll:
            callback = &mouseScroll;
            break;
        case EventMouse::MouseEventType::none:
            break;
        }
        // Two tests are needed: the pointer is null for an event of type none, and the field
        // itself may be empty, which would throw when called.
        if (callback != nullptr && *callback)
            (*callback)(mouse);
    });
}

bool EventListenerMouse::isComplete() const
{
    return true;
}

EventListenerMouse* EventListenerMouse::clone() const
{
    EventListenerMouse* copy = create();
    if (copy == nullptr)
        return nullptr;
    copy->mouseDown = mouseDown;
    copy->mouseUp = mouseUp;
    copy->mouseMove = mouseMove;
    copy->mouseScroll = mouseScroll;
    return copy;
}

} // namespace vn
