/*
 * Keeps the running actions grouped by target node and steps them once per update(). Each entry
 * holds a reference on its node and on its actions, and a map from node to list iterator finds it.
 * Actions may add or remove actions, including themselves, while being stepped. For that reason
 * the action and the entry in use are only marked as salvaged when removed, and update() finishes
 * the job once the step has returned.
 */
#include "engine/runtime/ActionManager.h"

#include <algorithm>

#include "engine/runtime/Action.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Node.h"

namespace vn {

namespace {
constexpr std::size_t reservedActionsPerTarget = 4; // most nodes run one or two actions
}

ActionManager::ActionManager() = default;

// Gives back the references still held on nodes and actions.
ActionManager::~ActionManager()
{
    removeEveryAction();
}

ActionManager* ActionManager::create()
{
    return createAutoreleased<ActionManager>([](ActionManager*) { return true; });
}

// Turns the stored list iterator into a plain pointer. A null target finds nothing, as addAction()
// lets none in.
ActionManager::TargetEntry* ActionManager::findEntry(const Node* target) const
{
    auto it = targets_.find(target);
    return it == targets_.end() ? nullptr : &*it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused)
{
    if (action == nullptr || target == nullptr) {
        engineLog("ActionManager: addAction needs an action and a target");
        return;
    }
    TargetEntry* entry = findEntry(target);
    if (entry == nullptr) {
        entries_.emplace_back();
        auto it = std::prev(entries_.end());
        entry = &*it;
        entry->actions.reserve(reservedActionsPerTarget);
        entry->target = target;
        // The paused argument counts only when the entry is created. An action added to a known
        // target follows the state the entry already has.
        entry->paused = paused;
        target->retain();
        // The map keeps the iterator so that deleteEntry() can erase from the list without
        // searching it.
        targets_[target] = it;
    }
    // Running an action that already runs on this target restarts it instead of stepping
    // it twice per frame.
    if (std::find(entry->actions.begin(), entry->actions.end(), action) == entry->actions.end()) {
        action->retain();
        entry->actions.push_back(action);
    }
    // Runs for new and already listed actions alike; for the latter this is the restart.
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action)
{
    if (action == nullptr)
        return;
    // Only the entry of the action's initialTarget() is searched, so an action that is not listed
    // there is ignored.
    TargetEntry* entry = findEntry(action->initialTarget());
    if (entry == nullptr)
        return;
    auto it = std::find(entry->actions.begin(), entry->actions.end(), action);
    if (it != entry->actions.end())
        removeActionAtIndex(static_cast<std::size_t>(it - entry->actions.begin()), *entry);
}

void ActionManager::removeActionByTag(int32_t tag, Node* target)
{
    if (tag == Action::invalidTag) {
        engineLog("ActionManager: cannot remove by the invalid tag %d", tag);
        return;
    }
    TargetEntry* entry = findEntry(target);
    if (entry == nullptr)
        return;
    // Removes just the first match in the order of adding; others with the same tag keep running.
    auto it = std::find_if(entry->actions.begin(), entry->actions.end(),
                           [tag](const Action* a) { return a != nullptr && a->tag() == tag; });
    if (it != entry->actions.end())
        removeActionAtIndex(static_cast<std::size_t>(it - entry->actions.begin()), *entry);
}

void ActionManager::removeActionAtIndex(std::size_t index, TargetEntry& entry)
{
    Action* action = entry.actions[index];
    // The action being stepped stays alive until its step has returned.
    if (action == entry.currentAction && !entry.currentActionSalvaged) {
        // This extra reference is dropped by update(), which checks the flag after the step. The
        // flag also prevents a second retain within the same step.
        action->retain();
        entry.currentActionSalvaged = true;
    }
    entry.actions.erase(entry.actions.begin() + static_cast<std::ptrdiff_t>(index));
    // Keeps the loop in update() in place. If the action at index 2 is being stepped and index 0
    // is removed, the index drops to 1, and the loop's increment brings it to the action that
    // followed.
    if (entry.actionIndex >= static_cast<std::ptrdiff_t>(index))
        --entry.actionIndex;
    if (entry.actions.empty()) {
        // The entry being walked by update() must outlive the loop, so it is only marked; any
        // other entry can go at once.
        if (&entry == currentEntry_)
            currentEntrySalvaged_ = true;
        else
            deleteEntry(entry); // NOTE: entry is gone from here on
    }
    // Released last, using the local pointer, because the entry may no longer exist.
    action->release();
}

void ActionManager::releaseAllActions(TargetEntry& entry)
{
    // Retains the stepped action only if it is still listed and not yet salvaged, since update()
    // gives back a single reference.
    if (entry.currentAction != nullptr && !entry.currentActionSalvaged &&
        std::find(entry.actions.begin(), entry.actions.end(), entry.currentAction) != entry.actions.end()) {
        entry.currentAction->retain();
        entry.currentActionSalvaged = true;
    }
    std::vector<Action*> actions;
    // The list is emptied before any release, so a destructor that calls back into the manager
    // finds no half-released actions.
    actions.swap(entry.actions);
    for (Action* a : actions)
        a->release();
}

void ActionManager::deleteEntry(TargetEntry& entry)
{
    Node* target = entry.target;
    auto it = targets_.find(target);
    if (it == targets_.end())
        return;
    std::vector<Action*> leftovers;
    leftovers.swap(entry.actions);
    // The list node is erased before the map item, which holds the iterator to it. From here on
    // the entry reference is dangling, so the target and actions were copied out first.
    entries_.erase(it->second);
    targets_.erase(it);
    // Last: releasing may destroy the node, whose destructor may call back into the manager.
    for (Action* a : leftovers)
        a->release();
    target->release();
}

void ActionManager::removeTargetActions(Node* target)
{
    TargetEntry* entry = findEntry(target);
    if (entry == nullptr)
        return;
    // Keep the node alive while its actions are released (their destructors may run code).
    RefPtr<Node> keep(target);
    releaseAllActions(*entry);
    entry = findEntry(target); // a released action's destructor may have removed it
    if (entry == nullptr)
        return;
    // During this target's own steps the deletion is left to update().
    if (entry == currentEntry_)
        currentEntrySalvaged_ = true;
    else
        deleteEntry(*entry);
}

void ActionManager::removeEveryAction()
{
    // Works from a copy of the targets, because removing their actions erases entries from the
    // list.
    std::vector<Node*> targets;
    targets.reserve(entries_.size());
    for (const TargetEntry& entry : entries_)
        targets.push_back(entry.target);
    for (Node* target : targets)
        removeTargetActions(target);
}

// The flag is read once per entry in update(), so pausing a target from one of its own steps takes
// effect on the next frame.
void ActionManager::pauseTargetActions(Node* target)
{
    if (TargetEntry* entry = findEntry(target))
        entry->paused = true;
}

void ActionManager::resumeTargetActions(Node* target)
{
    if (TargetEntry* entry = findEntry(target))
        entry->paused = false;
}

// Returns the earliest added match without adding a reference.
Action* ActionManager::actionByTag(int32_t tag, const Node* target) const
{
    const TargetEntry* entry = findEntry(target);
    if (entry == nullptr)
        return nullptr;
    for (Action* a : entry->actions) {
        if (a != nullptr && a->tag() == tag)
            return a;
    }
    return nullptr;
}

// Paused actions are counted too; an unknown target gives 0.
std::size_t ActionManager::runningActionCount(const Node* target) const
{
    const TargetEntry* entry = findEntry(target);
    return entry == nullptr ? 0 : entry->actions.size();
}

void ActionManager::update(float dt)
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        TargetEntry& entry = *it;
        currentEntry_ = &entry;
        currentEntrySalvaged_ = false;

        if (!entry.paused) {
            // The length is re-read on every pass: steps may add or remove actions.
            for (entry.actionIndex = 0; entry.actionIndex < static_cast<std::ptrdiff_t>(entry.actions.size());
                 ++entry.actionIndex) {
                Action* action = entry.actions[static_cast<std::size_t>(entry.actionIndex)];
                entry.currentAction = action;
                if (action == nullptr)
                    continue;
                entry.currentActionSalvaged = false;
                // The list may look different once this returns, so the code below goes by the
                // salvage flag and a new search.
                action->step(dt);
                if (entry.currentActionSalvaged) {
                    // Removed during its own step: drop the reference that kept it alive.
                    entry.currentAction = nullptr;
                    action->release();
                } else if (action->isDone()) {
                    action->stop();
                    entry.currentAction = nullptr; // so that the removal does not salvage it
                    auto found = std::find(entry.actions.begin(), entry.actions.end(), action);
                    if (found != entry.actions.end())
                        removeActionAtIndex(static_cast<std::size_t>(found - entry.actions.begin()), entry);
                }
                entry.currentAction = nullptr;
            }
        }

        // Taken after the steps, so entries that they appended are visited in this same pass, and
        // before the deletion, which would invalidate the iterator.
        auto next = std::next(it);
        // The list is checked as well as the flag: a step that removes the last action and then
        // adds another keeps its entry.
        if (currentEntrySalvaged_ && entry.actions.empty()) {
            currentEntry_ = nullptr;
            deleteEntry(entry);
        }
        it = next;
    }
    currentEntry_ = nullptr;
}

} // namespace vn
