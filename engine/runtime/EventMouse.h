// vn::EventMouse: a mouse button press or release, a motion or a scroll. Built by the GL
// view for one dispatch. The cursor is in view units with y up (the view flips the window
// system's y); valid for every type. Scroll offsets are valid only for scroll events.
#pragma once

#include <cstdint>

#include "engine/runtime/Event.h"
#include "engine/runtime/Types.h"

namespace vn {

class EventMouse : public Event {
public:
    enum class MouseEventType : int32_t {
        none = 0,
        down = 1,
        up = 2,
        move = 3,
        scroll = 4,
    };

    explicit EventMouse(MouseEventType mouseEventType) : Event(Type::mouse), mouseEventType_(mouseEventType)
    {
    }

    MouseEventType mouseEventType() const { return mouseEventType_; }

    // The window system's button number; valid for down and up.
    int32_t mouseButton() const { return button_; }
    void setMouseButton(int32_t button) { button_ = button; }

    void setCursorPosition(float x, float y)
    {
        cursorX_ = x;
        cursorY_ = y;
    }
    float cursorX() const { return cursorX_; }
    float cursorY() const { return cursorY_; }
    Point location() const { return {cursorX_, cursorY_}; }

    // Horizontal offset and the window system's vertical offset negated.
    void setScrollData(float x, float y)
    {
        scrollX_ = x;
        scrollY_ = y;
    }
    float scrollX() const { return scrollX_; }
    float scrollY() const { return scrollY_; }

private:
    MouseEventType mouseEventType_;
    int32_t button_ = 0;
    float cursorX_ = 0.0f;
    float cursorY_ = 0.0f;
    float scrollX_ = 0.0f;
    float scrollY_ = 0.0f;
};

} // namespace vn
