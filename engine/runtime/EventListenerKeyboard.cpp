/*
 * Splits keyboard events between a press and a release callback. One lambda, installed at init,
 * looks at the event's state and calls the matching field if it is set.
 */
#include "engine/runtime/EventListenerKeyboard.h"

namespace vn {

EventListenerKeyboard* EventListenerKeyboard::create()
{
    return createAutoreleased<EventListenerKeyboard>(
        [](EventListenerKeyboard* listener) { return listener->init(); });
}

bool EventListenerKeyboard::init()
{
    // The callbacks are read when the event arrives, so setting them after init works.
    return EventListener::init(Type::keyboard, groupId, [this](Event* event) {
        auto* key = static_cast<EventKeyboard*>(event);
        if (key->isPressed()) {
            // A press without keyPressed ends here; it never falls through to keyReleased.
            if (keyPressed)
                keyPressed(key->keyCode(), event);
        } else if (keyReleased) {
            keyReleased(key->keyCode(), event);
        }
    });
}

bool EventListenerKeyboard::isComplete() const
{
    return keyPressed || keyReleased;
}

EventListenerKeyboard* EventListenerKeyboard::clone() const
{
    EventListenerKeyboard* copy = create();
    if (copy == nullptr)
        return nullptr;
    // Only the fields are copied: create already gave the copy a lambda bound to itself.
    copy->keyPressed = keyPressed;
    copy->keyReleased = keyReleased;
    return copy;
}

} // namespace vn
