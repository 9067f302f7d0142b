// vn::gui::LinearLayoutParameter: where a child sits across a column or a row (its
// gravity), read by vertical and horizontal layouts. Retained by the widget it is set on;
// made by create() (autoreleased); main thread only.
#pragma once

#include <cstdint>

#include "engine/widgets/LayoutParameter.h"

namespace vn::gui {

class LinearLayoutParameter : public LayoutParameter {
public:
    // Gravity numbers, fixed by the UI files.
    static constexpr int32_t gravityNone = 0;
    static constexpr int32_t gravityLeft = 1;
    static constexpr int32_t gravityTop = 2;
    static constexpr int32_t gravityRight = 3;
    static constexpr int32_t gravityBottom = 4;
    static constexpr int32_t gravityCentreVertical = 5;
    static constexpr int32_t gravityCentreHorizontal = 6;

    static LinearLayoutParameter* create();

    LinearLayoutParameter() : LayoutParameter(typeLinear) {}

    void setGravity(int32_t gravity) { gravity_ = gravity; }
    int32_t gravity() const { return gravity_; }

private:
    int32_t gravity_ = gravityNone;
};

} // namespace vn::gui
