// vn::EventTouch: one phase (began, moved, ended, cancelled) of one or more touches. Built
// by the GL view for one dispatch; holds plain pointers to the view's touches.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/runtime/Event.h"

namespace vn {

class Touch;

class EventTouch : public Event {
public:
    static constexpr std::size_t maxTouches = 5; // slots the GL view hands out

    enum class EventCode : int32_t {
        began = 0,
        moved = 1,
        ended = 2,
        cancelled = 3,
    };

    EventTouch() : Event(Type::touch) { touches_.reserve(maxTouches); }

    EventCode eventCode() const { return code_; }
    void setEventCode(EventCode code) { code_ = code; }

    const std::vector<Touch*>& touches() const { return touches_; }
    void setTouches(const std::vector<Touch*>& touches) { touches_ = touches; }

private:
    EventCode code_ = EventCode::began;
    std::vector<Touch*> touches_; // not owned
};

} // namespace vn
