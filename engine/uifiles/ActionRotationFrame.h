// uieditor::ActionRotationFrame: a key frame of the rotation track: the rotation in degrees
// the widget reaches at this frame. Retained by its uieditor::ActionNode; main thread only.
#pragma once

#include "engine/uifiles/ActionFrame.h"

namespace uieditor {

class ActionRotationFrame : public ActionFrame {
public:
    static ActionRotationFrame* create();

    ActionRotationFrame() : ActionFrame(typeRotation) {}

    // From a rotation frame: a RotateBy the difference of the two rotations (so a turn of
    // more than half a circle keeps its direction); otherwise actionFor.
    vn::ActionInterval* actionFrom(float duration, const ActionFrame* fromFrame) override;
    // A RotateTo the rotation (the short way round).
    vn::ActionInterval* actionFor(float duration) override;

    float rotation() const { return rotation_; }
    void setRotation(float degrees) { rotation_ = degrees; }

private:
    float rotation_ = 0.0f;
};

} // namespace uieditor
