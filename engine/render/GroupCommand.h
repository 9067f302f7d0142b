// vn::GroupCommand: stands for a whole nested render queue at its place in the parent queue
// (clipping containers). It takes an unused queue ID when constructed and gives it back when
// destroyed; the owner adds the group, then pushes its queue on the renderer, adds the
// children's commands and pops. Not copyable: the queue ID belongs to one command. Main thread.
//
//     group.init(0, depth);
//     renderer->addCommand(&group);
//     renderer->pushGroup(group.queueId());
//     ... children add their commands ...
//     renderer->popGroup();
#pragma once

#include "engine/render/RenderCommand.h"

namespace vn {

class GroupCommand : public RenderCommand {
public:
    GroupCommand();
    ~GroupCommand() override;
    GroupCommand(const GroupCommand&) = delete;
    GroupCommand& operator=(const GroupCommand&) = delete;

    // Stores viewport and depth, gives the current queue ID back and takes a new one.
    void init(int32_t viewport, int32_t depth);
    int queueId() const { return queueId_; }

private:
    int queueId_;
};

} // namespace vn
