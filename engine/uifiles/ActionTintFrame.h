// uieditor::ActionTintFrame: a key frame of the tint track: the colour the widget reaches at
// this frame. Retained by its uieditor::ActionNode; main thread only.
#pragma once

#include "engine/runtime/Types.h"
#include "engine/uifiles/ActionFrame.h"

namespace uieditor {

class ActionTintFrame : public ActionFrame {
public:
    static ActionTintFrame* create();

    ActionTintFrame() : ActionFrame(typeTint) {}

    // A TintTo the colour.
    vn::ActionInterval* actionFor(float duration) override;

    const vn::ColorRGB& color() const { return color_; }
    void setColor(const vn::ColorRGB& color) { color_ = color; }

private:
    vn::ColorRGB color_ = vn::ColorRGB::white;
};

} // namespace uieditor
