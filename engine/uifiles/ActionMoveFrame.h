// uieditor::ActionMoveFrame: a key frame of the move track: the position the widget reaches
// at this frame. Retained by its uieditor::ActionNode; main thread only.
#pragma once

#include "engine/runtime/Types.h"
#include "engine/uifiles/ActionFrame.h"

namespace uieditor {

class ActionMoveFrame : public ActionFrame {
public:
    static ActionMoveFrame* create();

    ActionMoveFrame() : ActionFrame(typeMove) {}

    // A MoveTo the position.
    vn::ActionInterval* actionFor(float duration) override;

    const vn::Point& position() const { return position_; }
    void setPosition(const vn::Point& position) { position_ = position; }

private:
    vn::Point position_;
};

} // namespace uieditor
