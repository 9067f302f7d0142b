/*
 * Ties a render queue ID to the lifetime of a group command: acquired on construction, exchanged
 * by init() and released on destruction.
 */
#include "engine/render/GroupCommand.h"

#include "engine/render/GroupCommandManager.h"

namespace vn {

GroupCommand::GroupCommand()
    : RenderCommand(Type::GROUP), queueId_(GroupCommandManager::instance()->acquireQueueId())
{
}

GroupCommand::~GroupCommand()
{
    GroupCommandManager::instance()->releaseQueueId(queueId_);
}

void GroupCommand::init(int32_t viewport, int32_t depth)
{
    viewport_ = viewport;
    depth_ = depth;
    GroupCommandManager* manager = GroupCommandManager::instance();
    // Released before acquiring, so the same ID may come straight back.
    manager->releaseQueueId(queueId_);
    queueId_ = manager->acquireQueueId();
}

} // namespace vn
