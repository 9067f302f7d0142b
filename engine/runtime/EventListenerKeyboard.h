// vn::EventListenerKeyboard: hears key presses (and auto-repeats) and releases.
// Ownership as for every listener (EventListener.h).
#pragma once

#include <functional>

#include "engine/runtime/EventKeyboard.h"
#include "engine/runtime/EventListener.h"

namespace vn {

class EventListenerKeyboard : public EventListener {
public:
    static constexpr const char* groupId = "__vn_keyboard";

    using KeyCallback = std::function<void(EventKeyboard::KeyCode, Event*)>;

    static EventListenerKeyboard* create();

    bool isComplete() const override; // either callback is set
    EventListenerKeyboard* clone() const override;

    KeyCallback keyPressed;
    KeyCallback keyReleased;

private:
    template <class U, class Init> friend U* createAutoreleased(Init);
    EventListenerKeyboard() = default;
    bool init();
};

} // namespace vn
