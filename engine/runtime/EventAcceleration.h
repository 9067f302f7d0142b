// vn::EventAcceleration: one accelerometer reading. The desktop platform never produces
// one; the type exists so that acceleration listeners have a defined event.
#pragma once

#include "engine/runtime/Event.h"

namespace vn {

// Gravity units on each axis and the reading's time in seconds.
struct Acceleration {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

class EventAcceleration : public Event {
public:
    explicit EventAcceleration(const Acceleration& acceleration)
        : Event(Type::acceleration), acceleration_(acceleration)
    {
    }

    const Acceleration& acceleration() const { return acceleration_; }
    Acceleration* mutableAcceleration() { return &acceleration_; }

private:
    Acceleration acceleration_;
};

} // namespace vn
