// vn::EventListenerCustom: hears the custom events of one name. Usually registered with a
// fixed priority (EventDispatcher::addCustomListener). Ownership as for every listener
// (EventListener.h).
#pragma once

#include <functional>
#include <string>

#include "engine/runtime/EventListener.h"

namespace vn {

class EventCustom;

class EventListenerCustom : public EventListener {
public:
    using CustomCallback = std::function<void(EventCustom*)>;

    // Null (with a log line) for an empty name.
    static EventListenerCustom* create(const std::string& eventName, CustomCallback callback);

    bool isComplete() const override; // the callback is set
    EventListenerCustom* clone() const override;

private:
    template <class U, class Init> friend U* createAutoreleased(Init);
    EventListenerCustom() = default;
    bool init(const std::string& eventName, CustomCallback callback);

    CustomCallback callback_;
};

} // namespace vn
