// vn::ActionManager: runs every action of every node. The director owns one and has the
// scheduler call update(dt) first in every frame; nodes retain it and forward runAction,
// stopAction and stopAllActions to it. Retains each action it runs and each node that has
// actions (until its last action is gone). Main thread only. Removing actions from inside
// an action's update is safe: the action being stepped, and its node's entry, stay alive
// until that step has finished.
//
//     ActionManager* am = node->actionManager();
//     am->addAction(MoveBy::create(1.0f, Point(50, 0)), node, !node->isRunning());
//     am->pauseTargetActions(node);    // the node left the running scene
//     am->resumeTargetActions(node);   // ...and came back: the move continues
//     am->removeTargetActions(node);   // cleanup
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

#include "engine/runtime/Object.h"

namespace vn {

class Action;
class Node;

class ActionManager : public Object {
public:
    ActionManager();
    ~ActionManager() override; // removes every action
    static ActionManager* create();

    // Retains action and starts it on target. A target new to the manager is retained and
    // starts paused when paused is true (a node that is not running). Null does nothing.
    void addAction(Action* action, Node* target, bool paused);
    // Removes the action from its initial target's entry; unknown or null does nothing.
    void removeAction(Action* action);
    // The first action with the tag on target; nothing when there is none.
    void removeActionByTag(int32_t tag, Node* target);
    void removeTargetActions(Node* target);
    void removeEveryAction();

    void pauseTargetActions(Node* target);
    void resumeTargetActions(Node* target);

    // The first action with the tag on target, or null.
    Action* actionByTag(int32_t tag, const Node* target) const;
    // Actions on target not yet finished or removed.
    std::size_t runningActionCount(const Node* target) const;

    // Steps every action of every unpaused target by dt seconds and removes the finished.
    void update(float dt) override;

private:
    struct TargetEntry {
        std::vector<Action*> actions; // retained
        Node* target = nullptr;       // retained while the entry exists
        std::ptrdiff_t actionIndex = 0;
        Action* currentAction = nullptr;
        bool currentActionSalvaged = false;
        bool paused = false;
    };
    using EntryList = std::list<TargetEntry>; // in order of arrival, like the update walk

    TargetEntry* findEntry(const Node* target) const;
    void removeActionAtIndex(std::size_t index, TargetEntry& entry);
    void deleteEntry(TargetEntry& entry);
    void releaseAllActions(TargetEntry& entry);

    EntryList entries_;
    std::unordered_map<const Node*, EntryList::iterator> targets_;
    TargetEntry* currentEntry_ = nullptr;
    bool currentEntrySalvaged_ = false;
};

} // namespace vn
