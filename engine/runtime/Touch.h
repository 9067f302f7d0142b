// vn::Touch: one finger (here: the mouse's left button) tracked by the GL view in a slot
// 0..4. The view owns its touches and keeps them alive while they are pressed; events and
// listeners hold plain pointers to them. Points are stored in view coordinates (origin top
// left, y down); the location() accessors convert them to GL coordinates through the
// director. Main thread only.
#pragma once

#include <cstdint>

#include "engine/runtime/Object.h"
#include "engine/runtime/Types.h"

namespace vn {

class Touch : public Object {
public:
    Touch() = default;
    static Touch* create();

    // Stores the id, moves point into previousPoint and stores (x, y) as the new point; the
    // first call after construction also takes it as the start point.
    void setTouchInfo(int32_t id, float x, float y);

    int32_t id() const { return id_; }

    // In view coordinates, as the window system gave them.
    Point locationInView() const { return point_; }
    Point previousLocationInView() const { return previousPoint_; }
    Point startLocationInView() const { return startPoint_; }

    // In GL coordinates (Director::convertToGL).
    Point location() const;
    Point previousLocation() const;
    Point startLocation() const;
    // location() - previousLocation().
    Point delta() const;

private:
    int32_t id_ = 0;
    bool startCaptured_ = false;
    Point startPoint_;
    Point point_;
    Point previousPoint_;
};

} // namespace vn
