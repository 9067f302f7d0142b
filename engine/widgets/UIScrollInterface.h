// vn::gui::UIScrollInterface: what the scrolling containers (scroll, list and page views)
// answer besides being layouts: the pointer's press, drag and release in GL coordinates,
// and whether a child widget's touch is taken over by the container. A pure interface with
// no state; each container implements it for itself. Main thread only.
#pragma once

#include <cstdint>

#include "engine/runtime/Types.h"

namespace vn::gui {

class Widget;

class UIScrollInterface {
public:
    virtual ~UIScrollInterface() = default;

    // point in GL (world) coordinates; the container converts it into its own space.
    virtual void pressAt(const Point& point) = 0;
    virtual void dragTo(const Point& point) = 0;
    virtual void releaseAt(const Point& point) = 0;
    // A child's touch as its widget handlers report it: state is one of the widget touch
    // codes (0 began, 1 moved, 2 ended, 3 cancelled), point in GL coordinates.
    virtual void interceptChildTouch(int32_t state, Widget* sender, const Point& point) = 0;
};

} // namespace vn::gui
