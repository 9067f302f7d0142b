// uieditor::ActionScaleFrame: a key frame of the scale track: the x and y scales the widget
// reaches at this frame. Retained by its uieditor::ActionNode; main thread only.
#pragma once

#include "engine/uifiles/ActionFrame.h"

namespace uieditor {

class ActionScaleFrame : public ActionFrame {
public:
    static ActionScaleFrame* create();

    ActionScaleFrame() : ActionFrame(typeScale) {}

    // A ScaleTo the two scales.
    vn::ActionInterval* actionFor(float duration) override;

    float scaleX() const { return scaleX_; }
    void setScaleX(float scale) { scaleX_ = scale; }
    float scaleY() const { return scaleY_; }
    void setScaleY(float scale) { scaleY_ = scale; }

private:
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
};

} // namespace uieditor
