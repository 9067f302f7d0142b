// uieditor::ActionFrame: one key frame of a UI animation track: its kind, its frame number
// and the engine action that moves a widget to the frame's value. The five kinds are the
// subclasses (move, scale, rotation, fade, tint). Frames are read from UI files by
// uieditor::ActionNode, which retains them for its life (that of the process). Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/runtime/Object.h"

namespace vn {
class ActionInterval;
} // namespace vn

namespace uieditor {

class ActionFrame : public vn::Object {
public:
    // frameType values, fixed by the editor.
    static constexpr int32_t typeMove = 0;
    static constexpr int32_t typeScale = 1;
    static constexpr int32_t typeRotation = 2;
    static constexpr int32_t typeTint = 3;
    static constexpr int32_t typeFade = 4;
    // The only easing the files know: the action's own progress.
    static constexpr int32_t easingLinear = 0;

    // The action that brings a widget from fromFrame's state (may be null) to this frame's
    // over duration seconds; the base ignores fromFrame.
    virtual vn::ActionInterval* actionFrom(float duration, const ActionFrame* fromFrame);
    // The action towards this frame's value from whatever state the widget has; an
    // autoreleased, unstarted action, or null.
    virtual vn::ActionInterval* actionFor(float duration);
    virtual void setEasingParameters(const std::vector<float>& parameters);
    // The action shaped by the frame's easing (linear: the action itself).
    virtual vn::ActionInterval* withEasing(vn::ActionInterval* action);

    int32_t frameType() const { return frameType_; }
    int32_t frameIndex() const { return frameIndex_; }
    void setFrameIndex(int32_t index) { frameIndex_ = index; }
    // Seconds; kept for the editor, nothing reads it.
    float time() const { return time_; }
    void setTime(float time) { time_ = time; }
    int32_t easingType() const { return easingType_; }
    void setEasingType(int32_t type) { easingType_ = type; }
    const std::vector<float>& easingParameters() const { return easingParameters_; }

protected:
    explicit ActionFrame(int32_t type) : frameType_(type) {}

private:
    int32_t frameType_;
    int32_t frameIndex_ = 0;
    float time_ = 0.0f;
    int32_t easingType_ = easingLinear;
    std::vector<float> easingParameters_;
};

} // namespace uieditor
