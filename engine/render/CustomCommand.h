// vn::CustomCommand: a callback that issues its own OpenGL calls at its place in the frame
// (colour layers, draw nodes, clipping stencils). The renderer finishes the pending quad
// batch before running it, so it draws over everything queued before it. The callback must
// make its state changes through the GL state cache. Main thread only.
//
//     command.init(0, depth);
//     command.func = [this] { onDraw(); };
//     renderer->addCommand(&command);
#pragma once

#include <functional>

#include "engine/render/RenderCommand.h"

namespace vn {

class CustomCommand : public RenderCommand {
public:
    CustomCommand() : RenderCommand(Type::CUSTOM) {}

    void init(int32_t viewport, int32_t depth)
    {
        viewport_ = viewport;
        depth_ = depth;
    }
    // Runs the callback; an empty one does nothing.
    void execute() const
    {
        if (func)
            func();
    }

    std::function<void()> func;
};

} // namespace vn
