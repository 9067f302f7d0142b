// vn::gui::LayoutClipper: the stencil clipping of one layout. It queues a group command that
// holds the layout's drawing and three custom commands inside it: the first takes the next
// stencil bit (one per nesting level, counted engine-wide), saves the stencil and depth-write
// state and prepares the bit for the clipping shape; the second makes what follows draw only
// where this bit and every enclosing layout's bit are set; the third restores what the first
// saved. The children's commands go into a group of their own between the second and the
// third, so that their vertex z orders them among themselves and never outside the clip.
// A member of its layout, living as long as it; main thread only.
#pragma once

#include <GL/glew.h>

#include <cstdint>

#include "engine/render/CustomCommand.h"
#include "engine/render/GroupCommand.h"

namespace vn {
class Renderer;
}

namespace vn::gui {

class LayoutClipper {
public:
    // Levels beyond these take no bit whatever the window has: the masks must fit a GLint.
    static constexpr int32_t maxLevels = 31;

    LayoutClipper();
    LayoutClipper(const LayoutClipper&) = delete;
    LayoutClipper& operator=(const LayoutClipper&) = delete;

    // Whether this visit can clip: a level below the window's stencil bits is left. When not
    // (logged once per process), the caller queues nothing of the clipper and draws the
    // layout unclipped, still inside the clipping of the layouts around it.
    bool canClip();
    // Around the layout's visit, with its model-view matrix on the stack: begin queues the
    // group (and makes it current) and the first command; then the caller visits the shape;
    // afterShape queues the second and opens the children's group; the caller visits the
    // children; end leaves that group, queues the third and leaves the layout's group. Only
    // begin's depth places anything: the layout's group among its siblings.
    void begin(Renderer* renderer, int32_t depth);
    void afterShape(Renderer* renderer, int32_t depth);
    void end(Renderer* renderer, int32_t depth);

    // The engine-wide nesting level being drawn: -1 outside every clipping layout.
    static int32_t currentLayer();
    // Whether the line about layouts nested deeper than the stencil bits has been logged.
    static bool tooDeepReported();
    // Whether the last draw took a stencil bit.
    bool hadStencilBit() const { return hadBit_; }

private:
    void takeBitAndPrepareShape();
    void clipToShape();
    void restoreState();

    GroupCommand group_;
    GroupCommand childrenGroup_;
    bool childrenGroupOpen_ = false;
    CustomCommand beforeShape_;
    CustomCommand afterShape_;
    CustomCommand afterChildren_;
    GLuint mask_ = 0;
    GLuint maskAndBelow_ = 0;
    bool hadBit_ = false;
    // What the first command found, put back by the second (depth) and third (stencil).
    GLboolean stencilTestWasOn_ = GL_FALSE;
    GLint savedWriteMask_ = 0;
    GLint savedFunction_ = GL_ALWAYS;
    GLint savedReference_ = 0;
    GLint savedValueMask_ = 0;
    GLint savedFail_ = GL_KEEP;
    GLint savedDepthFail_ = GL_KEEP;
    GLint savedDepthPass_ = GL_KEEP;
    GLboolean savedDepthWriteMask_ = GL_TRUE;
};

} // namespace vn::gui
