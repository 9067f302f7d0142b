// vn::EventListenerTouchAllAtOnce: hears every touch of an event together, minus the ones
// a swallowing one-by-one listener took. Ownership as for every listener (EventListener.h).
#pragma once

#include <functional>
#include <vector>

#include "engine/runtime/EventListener.h"

namespace vn {

class Touch;

class EventListenerTouchAllAtOnce : public EventListener {
public:
    static constexpr const char* groupId = "__vn_touch_all_at_once";

    using TouchesCallback = std::function<void(const std::vector<Touch*>&, Event*)>;

    static EventListenerTouchAllAtOnce* create();

    bool isComplete() const override; // any of the four is set
    EventListenerTouchAllAtOnce* clone() const override;

    TouchesCallback touchesBegan;
    TouchesCallback touchesMoved;
    TouchesCallback touchesEnded;
    TouchesCallback touchesCancelled;

private:
    template <class U, class Init> friend U* createAutoreleased(Init);
    EventListenerTouchAllAtOnce() = default;
    bool init();
};

} // namespace vn
