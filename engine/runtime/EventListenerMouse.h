// vn::EventListenerMouse: hears mouse buttons, motion and scrolling (group "__vn_mouse").
// Ownership as for every listener (EventListener.h).
#pragma once

#include <functional>

#include "engine/runtime/EventListener.h"

namespace vn {

class EventMouse;

class EventListenerMouse : public EventListener {
public:
    static constexpr const char* groupId = "__vn_mouse";

    using MouseCallback = std::function<void(EventMouse*)>;

    static EventListenerMouse* create();

    bool isComplete() const override; // always: a listener without callbacks hears nothing
    EventListenerMouse* clone() const override;

    MouseCallback mouseDown;
    MouseCallback mouseUp;
    MouseCallback mouseMove;
    MouseCallback mouseScroll;

private:
    template <class U, class Init> friend U* createAutoreleased(Init);
    EventListenerMouse() = default;
    bool init();
};

} // namespace vn
