// vn::EventListenerAcceleration: hears accelerometer readings (none on the desktop).
// Ownership as for every listener (EventListener.h).
#pragma once

#include <functional>

#include "engine/runtime/EventAcceleration.h"
#include "engine/runtime/EventListener.h"

namespace vn {

class EventListenerAcceleration : public EventListener {
public:
    static constexpr const char* groupId = "__vn_acceleration";

    using AccelerationCallback = std::function<void(Acceleration*, Event*)>;

    static EventListenerAcceleration* create();
    static EventListenerAcceleration* create(AccelerationCallback callback);

    bool isComplete() const override; // always
    EventListenerAcceleration* clone() const override;

    AccelerationCallback accelerated;

private:
    template <class U, class Init> friend U* createAutoreleased(Init);
    EventListenerAcceleration() = default;
    bool init();
};

} // namespace vn
