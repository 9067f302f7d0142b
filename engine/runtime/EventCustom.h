// vn::EventCustom: a named event; it goes to the listeners registered under its name.
// Owned by whoever dispatches it (the director keeps four for its lifetime). The user data
// pointer is not owned.
#pragma once

#include <string>

#include "engine/runtime/Event.h"

namespace vn {

class EventCustom : public Event {
public:
    explicit EventCustom(std::string eventName) : Event(Type::custom), eventName_(std::move(eventName)) {}

    const std::string& eventName() const { return eventName_; }

    void* userData() const { return userData_; }
    void setUserData(void* data) { userData_ = data; }

private:
    void* userData_ = nullptr; // not owned
    std::string eventName_;
};

} // namespace vn
