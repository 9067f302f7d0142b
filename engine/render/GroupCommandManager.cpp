/*
 * Allocates queue IDs from a vector of flags indexed by ID; freed IDs are reused before the vector
 * grows, and it never shrinks.
 */
#include "engine/render/GroupCommandManager.h"

namespace vn {

GroupCommandManager* GroupCommandManager::instance()
{
    // Kept to the end of the process: group commands live in nodes that may die late.
    static GroupCommandManager* manager = new GroupCommandManager();
    return manager;
}

GroupCommandManager::GroupCommandManager() : inUse_{true} {}

int GroupCommandManager::acquireQueueId()
{
    // Starts at 1 because slot 0 is the main queue. With 0, 1 and 3 taken out of four slots this
    // returns 2; with all four taken, 4 is appended.
    for (std::size_t id = 1; id < inUse_.size(); ++id) {
        if (!inUse_[id]) {
            inUse_[id] = true;
            return static_cast<int>(id);
        }
    }
    inUse_.push_back(true);
    return static_cast<int>(inUse_.size() - 1);
}

void GroupCommandManager::releaseQueueId(int queueId)
{
    if (queueId <= 0 || static_cast<std::size_t>(queueId) >= inUse_.size())
        return;
    inUse_[static_cast<std::size_t>(queueId)] = false;
}

bool GroupCommandManager::isInUse(int queueId) const
{
    return queueId >= 0 && static_cast<std::size_t>(queueId) < inUse_.size() &&
           inUse_[static_cast<std::size_t>(queueId)];
}

} // namespace vn
