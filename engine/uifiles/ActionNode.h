// uieditor::ActionNode: the animation of one widget within a UI timeline: five tracks of key
// frames (move, scale, rotation, fade, tint), the widget they animate (found by its action
// tag) and the one engine action, prebuilt from the frames, that plays all tracks together.
// Read from a UI file by uieditor::ActionObject, which retains it for the process's life.
// Main thread only.
//
// The target is a weak link into the widget tree that was read: the node outlives that tree,
// and once the widget is destroyed play(), stop() and seekToTime() do nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <rapidjson/document.h>

#include "engine/runtime/Object.h"
#include "engine/runtime/WeakLink.h"

namespace vn {
class Action;
class ActionInterval;
class Node;
} // namespace vn

namespace uieditor {

class ActionFrame;

class ActionNode : public vn::Object {
public:
    // Track numbers.
    static constexpr std::size_t trackMove = 0;
    static constexpr std::size_t trackScale = 1;
    static constexpr std::size_t trackRotation = 2;
    static constexpr std::size_t trackFade = 3;
    static constexpr std::size_t trackTint = 4;
    static constexpr std::size_t trackCount = 5;
    // Frames a track keeps from a file. The prebuilt sequence nests one level per frame, and
    // playing and freeing it recurse that deep.
    static constexpr std::size_t maxFramesPerTrack = 1024;

    static ActionNode* create();

    ActionNode();
    ~ActionNode() override;

    // Shows the widget as it is at `time` seconds on every track that has a frame at or after
    // it (a track whose frames all lie before it is left alone). True when some track was
    // applied to a target.
    virtual bool seekToTime(float time);
    // Starts the prebuilt action on the target (restarting it when it still runs); nothing
    // without a target or a prebuilt action.
    virtual void play();
    // Stops the action last started.
    virtual void stop();
    // The action tag and the frames of `object` (a node of a UI file), then the binding.
    virtual void readFrames(const rapidjson::Value& object, vn::Node* root);
    // The action last started is done; true when none was started or the target is gone.
    virtual bool isDone() const;
    // The target when it is a node.
    virtual vn::Node* targetNode() const;
    // One spawn of one sequence per track of two frames or more (null without a target or
    // without such a track); also kept as builtAction.
    virtual vn::ActionInterval* buildAction();
    // Runs runningAction on the target when both exist.
    virtual void runOnTarget();
    // The first widget, depth first from root itself, whose action tag is this node's.
    virtual void bindTarget(vn::Node* root);
    // toFrame's action from fromFrame (may be null) over duration, started on the target and
    // updated once to fraction.
    virtual void applyFrame(float duration, float fraction, ActionFrame* fromFrame, ActionFrame* toFrame);

    float unitTime() const { return unitTime_; }
    void setUnitTime(float seconds) { unitTime_ = seconds; }
    int32_t actionTag() const { return actionTag_; }
    void setActionTag(int32_t tag) { actionTag_ = tag; }
    vn::ActionInterval* builtAction() const { return builtAction_.get(); }
    vn::Action* runningAction() const { return runningAction_.get(); }
    // The bound widget, or null once it is destroyed.
    vn::Object* target() const { return target_.get(); }
    void setTarget(vn::Object* target) { target_.reset(target); }

    // Frames of a track in file order; an unknown track number reads as an empty track.
    const std::vector<vn::RefPtr<ActionFrame>>& track(std::size_t index) const;
    // Appends the frame to the track of its kind (retained); false when the track is full.
    bool addFrame(ActionFrame* frame);
    std::size_t frameCount() const;

private:
    void findTarget(vn::Node* root);

    float unitTime_ = 0.1f;
    int32_t actionTag_ = 0;
    vn::RefPtr<vn::ActionInterval> builtAction_;
    vn::RefPtr<vn::Action> runningAction_;
    vn::WeakLink<vn::Object> target_; // not retained
    std::array<std::vector<vn::RefPtr<ActionFrame>>, trackCount> tracks_;
};

} // namespace uieditor
