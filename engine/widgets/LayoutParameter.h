// vn::gui::LayoutParameter: what a layout container reads from a child widget when it
// arranges it: a margin and the kind of arrangement the parameter belongs to (linear or
// relative; the subclasses add the rest). A widget retains the parameters set on it, at
// most one per kind, for its own life. Made by create() (autoreleased); main thread only.
#pragma once

#include <cstdint>

#include "engine/runtime/Object.h"

namespace vn::gui {

// Space kept around a child, in points.
struct Margin {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    Margin() = default;
    Margin(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    bool operator==(const Margin& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const Margin& o) const { return !(*this == o); }
};

class LayoutParameter : public Object {
public:
    // The numbers a widget files its parameters under; fixed by the UI files.
    static constexpr int32_t typeNone = 0;
    static constexpr int32_t typeLinear = 1;
    static constexpr int32_t typeRelative = 2;

    // A parameter of no kind (typeNone): a widget stores it under 0, no layout reads it.
    static LayoutParameter* create();

    LayoutParameter() = default;
    virtual bool init() { return true; }

    void setMargin(const Margin& margin) { margin_ = margin; }
    const Margin& margin() const { return margin_; }
    int32_t parameterType() const { return parameterType_; }

protected:
    explicit LayoutParameter(int32_t type) : parameterType_(type) {}

private:
    Margin margin_;
    int32_t parameterType_ = typeNone;
};

} // namespace vn::gui
