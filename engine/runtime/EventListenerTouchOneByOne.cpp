/*
 * Holds the per-touch callbacks and swallowing flag that the dispatcher reads directly; creation
 * installs no event callback in the base.
 */
#include "engine/runtime/EventListenerTouchOneByOne.h"

namespace vn {

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create()
{
    return createAutoreleased<EventListenerTouchOneByOne>(
        [](EventListenerTouchOneByOne* listener) { return listener->init(); });
}

bool EventListenerTouchOneByOne::init()
{
    // The dispatcher calls the four callbacks itself, so there is no onEvent.
    return EventListener::init(Type::touchOneByOne, groupId, nullptr);
}

bool EventListenerTouchOneByOne::isComplete() const
{
    // Without touchBegan no touch could be claimed, so the other three callbacks would never be
    // reached; they are optional.
    return static_cast<bool>(touchBegan);
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone() const
{
    EventListenerTouchOneByOne* copy = create();
    if (copy == nullptr)
        return nullptr;
    copy->touchBegan = touchBegan;
    copy->touchMoved = touchMoved;
    copy->touchEnded = touchEnded;
    copy->touchCancelled = touchCancelled;
    copy->claimedTouches_ = claimedTouches_;
    copy->swallows_ = swallows_;
    return copy;
}

} // namespace vn
