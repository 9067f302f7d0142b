/*
 * Turns the key frames of one widget into engine actions. readFrames sorts the values of a UI
 * file's node into tracks and binds the widget by its tag; buildAction joins the tracks into one
 * action, which play wraps and runs. seekToTime leaves that action aside and applies single frames
 * directly to the widget. Step lengths are fixed when buildAction runs, and it builds nothing
 * without a target, so binding and setting the unit time come first, and a change to the frames or
 * the unit time needs another build.
 */
#include "engine/uifiles/ActionNode.h"

#include <cfloat>

#include "engine/runtime/ActionInterval.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Node.h"
#include "engine/uifiles/ActionFadeFrame.h"
#include "engine/uifiles/ActionFrame.h"
#include "engine/uifiles/ActionMoveFrame.h"
#include "engine/uifiles/ActionRotationFrame.h"
#include "engine/uifiles/ActionScaleFrame.h"
#include "engine/uifiles/ActionTintFrame.h"
#include "engine/uifiles/JsonAccess.h"
#include "engine/widgets/Widget.h"

namespace uieditor {

namespace {

// Types and tracks are numbered differently: tint is type 3 but track 4, fade is type 4 but track
// 3, so a type cannot serve as a track index. An unknown type gives trackCount, which addFrame
// refuses.
std::size_t trackOfType(int32_t frameType)
{
    switch (frameType) {
    case ActionFrame::typeMove:
        return ActionNode::trackMove;
    case ActionFrame::typeScale:
        return ActionNode::trackScale;
    case ActionFrame::typeRotation:
        return ActionNode::trackRotation;
    case ActionFrame::typeFade:
        return ActionNode::trackFade;
    case ActionFrame::typeTint:
        return ActionNode::trackTint;
    default:
        return ActionNode::trackCount;
    }
}

// Keeps the low eight bits: 255 stays 255, while 256 becomes 0 and -1 becomes 255.
uint8_t byteOf(int32_t value)
{
    return static_cast<uint8_t>(value);
}

} // namespace

ActionNode* ActionNode::create()
{
    return vn::createAutoreleased<ActionNode>([](ActionNode*) { return true; });
}

ActionNode::ActionNode() = default;

ActionNode::~ActionNode() = default;

const std::vector<vn::RefPtr<ActionFrame>>& ActionNode::track(std::size_t index) const
{
    // The result is a reference, so an index out of range needs an empty vector that outlives the
    // call.
    static const std::vector<vn::RefPtr<ActionFrame>> none;
    return index < trackCount ? tracks_[index] : none;
}

bool ActionNode::addFrame(ActionFrame* frame)
{
    if (!frame)
        return false;
    const std::size_t index = trackOfType(frame->frameType());
    if (index >= trackCount || tracks_[index].size() >= maxFramesPerTrack)
        return false;
    tracks_[index].emplace_back(frame);
    return true;
}

std::size_t ActionNode::frameCount() const
{
    std::size_t count = 0;
    for (const auto& frames : tracks_)
        count += frames.size();
    return count;
}

void ActionNode::readFrames(const rapidjson::Value& object, vn::Node* root)
{
    // The tag has to be set before the bindTarget call at the end, which searches by it.
    actionTag_ = jsonInt(object, "ActionTag");
    bool full = false;
    auto add = [&](ActionFrame* frame, int32_t frameIndex) {
        frame->setFrameIndex(frameIndex);
        if (!addFrame(frame))
            full = true;
    };
    // One element can yield a frame on several tracks, all with the same frame index. The first
    // key of each kind decides: an element with "positiony" but no "positionx" adds no move frame.
    // A frame refused by a full track is only noted, so that one log line covers the whole node.
    for (const rapidjson::Value& element : jsonArray(object, "actionframelist").GetArray()) {
        const int32_t frameIndex = jsonInt(element, "frameid");
        if (jsonHas(element, "positionx")) {
            ActionMoveFrame* frame = ActionMoveFrame::create();
            frame->setPosition(vn::Point(jsonFloat(element, "positionx"), jsonFloat(element, "positiony")));
            add(frame, frameIndex);
        }
        if (jsonHas(element, "scalex")) {
            ActionScaleFrame* frame = ActionScaleFrame::create();
            frame->setScaleX(jsonFloat(element, "scalex"));
            frame->setScaleY(jsonFloat(element, "scaley"));
            add(frame, frameIndex);
        }
        if (jsonHas(element, "rotation")) {
            ActionRotationFrame* frame = ActionRotationFrame::create();
            frame->setRotation(jsonFloat(element, "rotation"));
            add(frame, frameIndex);
        }
        if (jsonHas(element, "opacity")) {
            ActionFadeFrame* frame = ActionFadeFrame::create();
            frame->setOpacity(jsonInt(element, "opacity"));
            add(frame, frameIndex);
        }
        if (jsonHas(element, "colorr")) {
            ActionTintFrame* frame = ActionTintFrame::create();
            frame->setColor({byteOf(jsonInt(element, "colorr")), byteOf(jsonInt(element, "colorg")),
                             byteOf(jsonInt(element, "colorb"))});
            add(frame, frameIndex);
        }
    }
    if (full)
        vn::engineLog(
            "ActionNode: a track of action tag %d has more than %zu frames; the later ones are left out",
            actionTag_, maxFramesPerTrack);
    bindTarget(root);
}

void ActionNode::bindTarget(vn::Node* root)
{
    // Kept for the comparison below and not dereferenced. The link is cleared before the search
    // because findTarget leaves it as it is when no widget matches.
    vn::Object* previous = target_.get();
    target_.reset();
    findTarget(root);
    // The action last started belongs to the old target, which may be gone.
    if (target_.get() != previous)
        runningAction_.reset();
}

void ActionNode::findTarget(vn::Node* root)
{
    auto* top = dynamic_cast<vn::gui::Widget*>(root);
    if (!top)
        return;
    // An explicit stack: the tree may come from anywhere, however deep.
    std::vector<vn::gui::Widget*> pending{top};
    while (!pending.empty()) {
        vn::gui::Widget* widget = pending.back();
        pending.pop_back();
        if (widget->actionTag() == actionTag_) {
            target_.reset(widget);
            return;
        }
        // Children are pushed in reverse so that the first is popped first: with children A and B,
        // the whole subtree of A is searched before B. A child that is not a widget is skipped
        // together with everything below it.
        const std::vector<vn::Node*>& children = widget->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (auto* child = dynamic_cast<vn::gui::Widget*>(*it))
                pending.push_back(child);
    }
}

vn::Node* ActionNode::targetNode() const
{
    return dynamic_cast<vn::Node*>(target_.get());
}

vn::ActionInterval* ActionNode::buildAction()
{
    // Dropped before any early return, so that a failed build leaves play() with nothing to run.
    builtAction_.reset();
    if (!target_.get())
        return nullptr;
    bool backwards = false;
    std::vector<vn::FiniteTimeAction*> sequences;
    for (const auto& frames : tracks_) {
        std::vector<vn::FiniteTimeAction*> steps;
        for (std::size_t j = 1; j < frames.size(); ++j) {
            // Each step lasts from the previous frame to this one: frames 0, 10 and 15 at 0.1
            // seconds give steps of 1.0 and 0.5 seconds. The first frame adds no step, so its
            // value is not applied on play. Subtracting as doubles keeps far apart indexes from
            // overflowing int32_t.
            const double span = double(frames[j]->frameIndex()) - double(frames[j - 1]->frameIndex());
            float duration = static_cast<float>(span * double(unitTime_));
            if (duration < 0.0f) {
                // Frames are kept in file order; one that goes back in time is reached at once.
                backwards = true;
                duration = 0.0f;
            } else if (!(duration <= FLT_MAX)) {
                // The negated comparison catches NaN as well as infinity, since NaN fails every
                // ordered comparison.
                duration = FLT_MAX;
            }
            // Played steps use actionFor, so a rotation plays as RotateTo; the RotateBy of
            // actionFrom is reached through applyFrame only.
            if (vn::ActionInterval* step = frames[j]->actionFor(duration))
                steps.push_back(step);
        }
        if (steps.empty())
            continue;
        if (vn::Sequence* sequence = vn::Sequence::createWithArray(steps))
            sequences.push_back(sequence);
    }
    if (backwards)
        vn::engineLog("ActionNode: frames of action tag %d go back in time; those steps take no time",
                      actionTag_);
    if (sequences.empty())
        return nullptr;
    builtAction_ = vn::Spawn::createWithArray(sequences);
    return builtAction_.get();
}

void ActionNode::play()
{
    if (!target_.get() || !builtAction_)
        return;
    // The running sequence shares builtAction, which must not run twice at once.
    if (vn::Node* node = targetNode(); node && runningAction_)
        node->stopAction(runningAction_.get());
    // Each play gets its own wrapper, which stop() and isDone() then refer to, while builtAction_
    // stays for the next play.
    runningAction_ = vn::Sequence::create(builtAction_.get());
    runOnTarget();
}

void ActionNode::stop()
{
    // runningAction_ stays set after the stop, so isDone() goes on answering from that action.
    if (vn::Node* node = targetNode(); node && runningAction_)
        node->stopAction(runningAction_.get());
}

bool ActionNode::isDone() const
{
    // A widget that is gone runs nothing: the action manager keeps alive what it runs on.
    if (!target_.get())
        return true;
    return runningAction_ ? runningAction_->isDone() : true;
}

void ActionNode::runOnTarget()
{
    if (vn::Node* node = targetNode(); node && runningAction_)
        node->runAction(runningAction_.get());
}

bool ActionNode::seekToTime(float time)
{
    if (!targetNode())
        return false;
    bool applied = false;
    for (const auto& frames : tracks_) {
        auto timeOf = [this](const ActionFrame* frame) {
            return static_cast<float>(double(frame->frameIndex()) * double(unitTime_));
        };
        std::size_t j = 0;
        // Finds the first frame at or after the time; this relies on the track's frames being in
        // ascending order.
        while (j < frames.size() && timeOf(frames[j].get()) < time)
            ++j;
        if (j == frames.size())
            continue; // every frame lies before the time
        ActionFrame* frame = frames[j].get();
        const float frameTime = timeOf(frame);
        // On an exact hit, or before the first frame, the frame's value is applied whole, with
        // nothing to blend from.
        if (frameTime == time || j == 0) {
            applyFrame(1.0f, 1.0f, nullptr, frame);
        } else {
            // time lies strictly between the two frames, so the span is positive.
            ActionFrame* previous = frames[j - 1].get();
            const float previousTime = timeOf(previous);
            const float span = frameTime - previousTime;
            // The earlier frame is applied in full first, so that the second action starts from
            // its value and not from whatever the widget shows now. With frames 0 and 10 at 0.1
            // seconds and a time of 0.25, the span is 1.0 and the fraction 0.25.
            applyFrame(span, 1.0f, nullptr, previous);
            applyFrame(span, (time - previousTime) / span, previous, frame);
        }
        applied = true;
    }
    return applied;
}

void ActionNode::applyFrame(float duration, float fraction, ActionFrame* fromFrame, ActionFrame* toFrame)
{
    if (!toFrame)
        return;
    vn::ActionInterval* action = toFrame->actionFrom(duration, fromFrame);
    vn::Node* node = targetNode();
    if (!action || !node)
        return;
    // The action is driven by hand and not given to runAction, so the widget has its new state
    // when this returns and no later frame advances it.
    action->startWithTarget(node);
    action->update(fraction);
    action->stop();
}

} // namespace uieditor
