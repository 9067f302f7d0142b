// vn::GroupCommandManager: hands out render queue IDs to group commands. Queue 0 is the
// renderer's main queue and is always in use. Created on first use and kept for the rest of
// the process. It numbers queues itself; the renderer makes the queue for an ID the first time
// it meets it, so IDs stay valid even when a renderer is replaced. Main thread only.
#pragma once

#include <vector>

#include "engine/runtime/Object.h"

namespace vn {

class GroupCommandManager : public Object {
public:
    static GroupCommandManager* instance();

    // The lowest ID not in use (a new one when all are taken), now marked in use.
    int acquireQueueId();
    // Marks the ID free again; the main queue and unknown IDs are ignored.
    void releaseQueueId(int queueId);
    bool isInUse(int queueId) const;

private:
    GroupCommandManager();
    std::vector<bool> inUse_; // indexed by queue ID
};

} // namespace vn
