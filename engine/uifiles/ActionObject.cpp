/*
 * Plays the nodes of one timeline together and, when it loops, starts them again through a check
 * on each frame. readTimeline or rebind prepares the nodes; play() starts them and registers a
 * looping timeline with the director's scheduler, which then calls update(). The registration ends
 * through stop() or cancelLoop(), or when update() finds the loop flag cleared or every target
 * gone.
 */
#include "engine/uifiles/ActionObject.h"

#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Scheduler.h"
#include "engine/uifiles/ActionNode.h"
#include "engine/uifiles/JsonAccess.h"

namespace uieditor {

ActionObject* ActionObject::create()
{
    return vn::createAutoreleased<ActionObject>([](ActionObject*) { return true; });
}

ActionObject::ActionObject() = default;

// A scheduled loop retains this object, so it cannot still be scheduled here.
ActionObject::~ActionObject() = default;

void ActionObject::readTimeline(const rapidjson::Value& object, vn::Node* root, std::size_t& nodeBudget,
                                std::size_t& frameBudget)
{
    name_ = jsonText(object, "name");
    loop_ = jsonBool(object, "loop");
    unitTime_ = jsonFloat(object, "unittime");
    for (const rapidjson::Value& element : jsonArray(object, "actionnodelist").GetArray()) {
        if (nodeBudget == 0 || frameBudget == 0) {
            vn::engineLog(
                "ActionObject: timeline '%s' is cut short: the file has more animated widgets or frames "
                "than a file may have",
                name_.c_str());
            return;
        }
        ActionNode* node = ActionNode::create();
        // The order matters: readFrames binds the target that buildAction requires, and the unit
        // time must replace the node's default of 0.1 before the step lengths are computed.
        node->readFrames(element, root);
        node->setUnitTime(unitTime_);
        node->buildAction();
        addNode(node);
        --nodeBudget;
        // Frames are counted after the node is read whole, so the subtraction is clamped: 100 left
        // and 150 read gives 0, where the unsigned difference would wrap to a huge number.
        const std::size_t frames = node->frameCount();
        frameBudget = frames < frameBudget ? frameBudget - frames : 0;
    }
}

void ActionObject::rebind(vn::Node* root)
{
    for (const auto& node : nodes_) {
        node->bindTarget(root);
        // Built again because a node that had no target before has no action yet.
        node->buildAction();
    }
}

void ActionObject::addNode(ActionNode* node)
{
    if (node)
        nodes_.emplace_back(node);
}

void ActionObject::play()
{
    for (const auto& node : nodes_)
        node->play();
    // The hasUpdate check keeps a second play() from scheduling the timeline twice.
    if (loop_ && vn::Director::exists())
        if (vn::Scheduler* scheduler = vn::Director::instance()->scheduler();
            scheduler && !scheduler->hasUpdate(this))
            scheduler->scheduleUpdate(this, 0, false);
}

void ActionObject::stop()
{
    for (const auto& node : nodes_)
        node->stop();
    cancelLoop();
}

bool ActionObject::isDone() const
{
    for (const auto& node : nodes_)
        if (!node->isDone())
            return false;
    return true;
}

bool ActionObject::seekToTime(float time)
{
    bool applied = false;
    for (const auto& node : nodes_)
        applied = node->seekToTime(time) || applied;
    return applied;
}

void ActionObject::update(float dt)
{
    (void)dt;
    if (!loop_) {
        cancelLoop();
        return;
    }
    bool anyTarget = false;
    for (const auto& node : nodes_)
        anyTarget = anyTarget || node->target();
    if (!anyTarget) {
        // The widgets it animated are gone: nothing can play again.
        cancelLoop();
        return;
    }
    // Nodes wait for the slowest: with lengths of 1.0 and 2.5 seconds, both start again only after
    // 2.5.
    if (isDone())
        for (const auto& node : nodes_)
            node->play();
}

void ActionObject::cancelLoop()
{
    // The director's scheduler, asked anew each time: a purged director took its own along.
    if (vn::Director::exists())
        if (vn::Scheduler* scheduler = vn::Director::instance()->scheduler();
            scheduler && scheduler->hasUpdate(this))
            scheduler->unscheduleUpdate(this);
}

} // namespace uieditor
