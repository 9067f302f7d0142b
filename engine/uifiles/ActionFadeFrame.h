// uieditor::ActionFadeFrame: a key frame of the fade track: the opacity the widget reaches
// at this frame. Retained by its uieditor::ActionNode; main thread only.
#pragma once

#include <cstdint>

#include "engine/uifiles/ActionFrame.h"

namespace uieditor {

class ActionFadeFrame : public ActionFrame {
public:
    static ActionFadeFrame* create();

    ActionFadeFrame() : ActionFrame(typeFade) {}

    // A FadeTo the opacity, taken as a byte.
    vn::ActionInterval* actionFor(float duration) override;

    int32_t opacity() const { return opacity_; }
    void setOpacity(int32_t opacity) { opacity_ = opacity; }

private:
    int32_t opacity_ = 255;
};

} // namespace uieditor
