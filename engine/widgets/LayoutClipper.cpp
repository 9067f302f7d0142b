#include "engine/widgets/LayoutClipper.h"

#include <algorithm>

#include "engine/render/GLCalls.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Matrix4.h"
#include "engine/runtime/MatrixStack.h"
#include "engine/scene/DrawPrimitives.h"

namespace vn::gui {

namespace {

// Engine-wide: nested layouts run their commands strictly nested, so one counter gives each
// level its bit.
int32_t stencilLayer = -1;
// The clipping layouts being visited around the current one; their commands nest the same way.
int32_t visitDepth = 0;
bool depthWarningLogged = false;
// The depth of the shape's command (the draw node's vertex z, never set) and so of the
// commands around it: equal keys keep them in the order queued, whatever the layout's own
// depth, which orders only its group among its siblings.
constexpr int32_t shapeDepth = 0;

int32_t usableLevels()
{
    return std::min(GLStateCache::stencilBits(), LayoutClipper::maxLevels);
}

void warnTooDeep(int32_t depth)
{
    if (depthWarningLogged)
        return;
    depthWarningLogged = true;
    engineLog("Layout: clipping layouts nested %d deep, but the window has %d stencil bits; the deeper ones "
              "draw without their own clipping, inside that of the layouts around them",
              depth, GLStateCache::stencilBits());
}

// Writes only the stencil (the function is NEVER while it runs), so any colour does.
void fillWholeViewport()
{
    MatrixStack& modelView = MatrixStack::get(MatrixMode::modelView);
    MatrixStack& projection = MatrixStack::get(MatrixMode::projection);
    modelView.push(Matrix4::identity());
    projection.push(Matrix4::identity());
    DrawPrimitives::drawSolidRect(Point(-1.0f, -1.0f), Point(1.0f, 1.0f), ColorRGBAF::white);
    projection.pop();
    modelView.pop();
}

} // namespace

LayoutClipper::LayoutClipper()
{
    beforeShape_.func = [this] { takeBitAndPrepareShape(); };
    afterShape_.func = [this] { clipToShape(); };
    afterChildren_.func = [this] { restoreState(); };
}

int32_t LayoutClipper::currentLayer()
{
    return stencilLayer;
}

bool LayoutClipper::tooDeepReported()
{
    return depthWarningLogged;
}

bool LayoutClipper::canClip()
{
    if (visitDepth < usableLevels())
        return true;
    warnTooDeep(visitDepth + 1);
    hadBit_ = false;
    return false;
}

void LayoutClipper::begin(Renderer* renderer, int32_t depth)
{
    ++visitDepth;
    group_.init(0, depth);
    renderer->addCommand(&group_);
    renderer->pushGroup(group_.queueId());
    beforeShape_.init(0, shapeDepth);
    renderer->addCommand(&beforeShape_);
}

void LayoutClipper::afterShape(Renderer* renderer, int32_t)
{
    afterShape_.init(0, shapeDepth);
    renderer->addCommand(&afterShape_);
    // Sorted by their depths in a queue of their own, the children cannot sort before the
    // clip is set up or after it is taken down.
    childrenGroup_.init(0, shapeDepth);
    renderer->addCommand(&childrenGroup_);
    renderer->pushGroup(childrenGroup_.queueId());
    childrenGroupOpen_ = true;
}

void LayoutClipper::end(Renderer* renderer, int32_t)
{
    if (childrenGroupOpen_) {
        renderer->popGroup();
        childrenGroupOpen_ = false;
    }
    afterChildren_.init(0, shapeDepth);
    renderer->addCommand(&afterChildren_);
    renderer->popGroup();
    --visitDepth;
}

void LayoutClipper::takeBitAndPrepareShape()
{
    const int32_t level = ++stencilLayer;
    hadBit_ = level < usableLevels();

    glGetBooleanv(GL_DEPTH_WRITEMASK, &savedDepthWriteMask_);
    if (!hadBit_) {
        // Only when the renderer's sort nested the commands deeper than the visit did. The
        // shape still draws, fully transparent; it must leave no depth either.
        warnTooDeep(level + 1);
        glDepthMask(GL_FALSE);
        return;
    }

    mask_ = 1u << level;
    maskAndBelow_ = mask_ | (mask_ - 1u);
    stencilTestWasOn_ = glIsEnabled(GL_STENCIL_TEST);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &savedWriteMask_);
    glGetIntegerv(GL_STENCIL_FUNC, &savedFunction_);
    glGetIntegerv(GL_STENCIL_REF, &savedReference_);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &savedValueMask_);
    glGetIntegerv(GL_STENCIL_FAIL, &savedFail_);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &savedDepthFail_);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &savedDepthPass_);

    const auto mask = static_cast<GLint>(mask_);
    gl::enable(GL_STENCIL_TEST);
    glStencilMask(mask_);
    glDepthMask(GL_FALSE);
    // Every fragment fails and zeroes this level's bit: a bit left by an earlier layout of
    // the same level (this frame or the last) must not let children through.
    glStencilFunc(GL_NEVER, mask, mask_);
    glStencilOp(GL_ZERO, GL_KEEP, GL_KEEP);
    fillWholeViewport();
    // The shape that follows sets the bit where it covers.
    glStencilFunc(GL_NEVER, mask, mask_);
    glStencilOp(GL_REPLACE, GL_KEEP, GL_KEEP);
}

void LayoutClipper::clipToShape()
{
    glDepthMask(savedDepthWriteMask_);
    if (!hadBit_)
        return;
    glStencilFunc(GL_EQUAL, static_cast<GLint>(maskAndBelow_), maskAndBelow_);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void LayoutClipper::restoreState()
{
    if (hadBit_) {
        glStencilFunc(static_cast<GLenum>(savedFunction_), savedReference_,
                      static_cast<GLuint>(savedValueMask_));
        glStencilOp(static_cast<GLenum>(savedFail_), static_cast<GLenum>(savedDepthFail_),
                    static_cast<GLenum>(savedDepthPass_));
        glStencilMask(static_cast<GLuint>(savedWriteMask_));
        if (!stencilTestWasOn_)
            gl::disable(GL_STENCIL_TEST);
    }
    --stencilLayer;
}

} // namespace vn::gui
