/*
 * Holds four callbacks for grouped touches. The base gets no event callback, because the
 * dispatcher picks the field for the phase itself.
 */
#include "engine/runtime/EventListenerTouchAllAtOnce.h"

namespace vn {

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create()
{
    return createAutoreleased<EventListenerTouchAllAtOnce>(
        [](EventListenerTouchAllAtOnce* listener) { return listener->init(); });
}

bool EventListenerTouchAllAtOnce::init()
{
    return EventListener::init(Type::touchAllAtOnce, groupId, nullptr);
}

bool EventListenerTouchAllAtOnce::isComplete() const
{
    // A single callback of any phase is enough, even touchesEnded alone, as no phase here depends
    // on an earlier claim.
    return touchesBegan || touchesMoved || touchesEnded || touchesCancelled;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone() const
{
    EventListenerTouchAllAtOnce* copy = create();
    if (copy == nullptr)
        return nullptr;
    copy->touchesBegan = touchesBegan;
    copy->touchesMoved = touchesMoved;
    copy->touchesEnded = touchesEnded;
    copy->touchesCancelled = touchesCancelled;
    return copy;
}

} // namespace vn
