// vn::gui::LayoutClipper: the clipping of one layout. It queues a group command that holds
// the layout's drawing and custom commands inside it. Each clipping layout takes one nesting
// level (counted engine-wide). A layout that lies on screen as an upright rectangle is clipped
// by the scissor box alone (its window rectangle within those of the layouts around it);
// any other (rotated, skewed, or with an edge on a pixel centre) also takes the level's
// stencil bit: the first command saves the stencil and depth-write state, clears the bit
// inside the scissor box and prepares it for the clipping shape, the second makes what
// follows draw only where this bit and every enclosing stencil bit are set, the last puts back
// what the first saved. The children's commands go into a group of their own inside the clip,
// so that their vertex z orders them among themselves and never outside it. A member of its
// layout, living as long as it; main thread only.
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

    // Where a layout's rectangle lands in the window, worked out when it is visited.
    struct Placement {
        bool onScreen = false;       // some of it lies inside the viewport
        bool upright = false;        // an axis-aligned rectangle whose edges miss pixel centres
        GLint box[4] = {0, 0, 0, 0}; // the pixels it covers: x, y, width, height
    };
    // The rectangle (0, 0, width, height) under the current model-view and projection
    // matrices, in the current GL viewport.
    static Placement place(float width, float height);

    // Whether this visit can clip: a level below the window's stencil bits is left. When not
    // (logged once per process), the caller queues nothing of the clipper and draws the
    // layout unclipped, still inside the clipping of the layouts around it.
    bool canClip();
    // Whether a layout visited inside the one about to begin would get a level.
    static bool levelAvailableBelow();
    // Around the layout's visit, with its model-view matrix on the stack: begin queues the
    // group (and makes it current) and the first command; with the stencil, the caller then
    // visits the shape and afterShape queues the second and opens the children's group (with
    // scissorOnly the shape is neither visited nor needed, and begin opens that group); the
    // caller visits the children; end leaves the children's group, queues the last and leaves
    // the layout's group. Only begin's depth places anything: the layout's group among its
    // siblings.
    void begin(Renderer* renderer, int32_t depth, const Placement& placement, bool scissorOnly);
    void afterShape(Renderer* renderer, int32_t depth);
    void end(Renderer* renderer, int32_t depth);
    // Instead of begin and end when the layout's content stays inside it: the level is
    // counted for the layouts inside, and nothing is queued.
    void beginUnneeded();
    void endUnneeded();

    // The engine-wide nesting level being drawn: -1 outside every clipping layout.
    static int32_t currentLayer();
    // Whether the line about layouts nested deeper than the stencil bits has been logged.
    static bool tooDeepReported();
    // Whether the last draw took a clipping level (and with it, if it needed one, its
    // stencil bit).
    bool hadStencilBit() const { return hadBit_; }
    // Whether the last draw clipped by the scissor box alone.
    bool wasScissorOnly() const { return scissorOnly_; }

private:
    void takeLevelAndPrepare();
    void clipToShape();
    void restoreState();
    void enterScissorBox();
    void leaveScissorBox();
    void openChildrenGroup(Renderer* renderer);

    GroupCommand group_;
    GroupCommand childrenGroup_;
    bool childrenGroupOpen_ = false;
    CustomCommand beforeShape_;
    CustomCommand afterShape_;
    CustomCommand afterChildren_;
    GLuint mask_ = 0;
    GLuint maskAndBelow_ = 0;
    bool hadBit_ = false;
    bool scissorOnly_ = false;
    GLint box_[4] = {0, 0, 0, 0}; // this layout's window rectangle, from the visit
    // What the scissor was before the outermost clipping layout (found there, put back there).
    GLboolean scissorWasOn_ = GL_FALSE;
    GLint savedScissor_[4] = {0, 0, 0, 0};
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
