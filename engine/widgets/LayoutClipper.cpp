#include "engine/widgets/LayoutClipper.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/GLCalls.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Matrix4.h"
#include "engine/runtime/MatrixStack.h"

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

// The window boxes of the clipping layouts being drawn (render time), outermost first: each
// holds its layout's rectangle within all those around it.
struct ScissorBox {
    GLint x, y, width, height;
};
std::vector<ScissorBox> scissorBoxes;

// Bits written by the stencil-clipping layouts being drawn: a level clipped by the scissor
// box alone leaves its bit unset, so what follows is tested against the written ones only.
GLuint writtenBits = 0;

// How close to a pixel centre (in pixels) an edge may come before the pixel's side of it
// is left to the rasteriser, through the stencil shape.
constexpr float centreMargin = 1e-3f;
// How far from upright (in pixels) a corner may lie and still count as upright.
constexpr float uprightMargin = 1e-3f;

bool nearPixelCentre(float edge)
{
    const float fraction = edge - std::floor(edge);
    return std::fabs(fraction - 0.5f) < centreMargin;
}

ScissorBox intersect(const ScissorBox& a, const ScissorBox& b)
{
    const GLint x0 = std::max(a.x, b.x);
    const GLint y0 = std::max(a.y, b.y);
    const GLint x1 = std::min(a.x + a.width, b.x + b.width);
    const GLint y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

} // namespace

LayoutClipper::LayoutClipper()
{
    beforeShape_.func = [this] { takeLevelAndPrepare(); };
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
    scissorOnly_ = false;
    return false;
}

bool LayoutClipper::levelAvailableBelow()
{
    return visitDepth + 1 < usableLevels();
}

void LayoutClipper::beginUnneeded()
{
    ++visitDepth;
    hadBit_ = true; // the level is there; nothing had to be drawn into it
    scissorOnly_ = false;
}

void LayoutClipper::endUnneeded()
{
    --visitDepth;
}

LayoutClipper::Placement LayoutClipper::place(float width, float height)
{
    Placement placement;
    if (!(width > 0.0f) || !(height > 0.0f))
        return placement; // no area: nothing of it shows
    const Matrix4 mvp =
        MatrixStack::get(MatrixMode::projection).top() * MatrixStack::get(MatrixMode::modelView).top();
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const Vec3 local[4] = {
        {0.0f, 0.0f, 0.0f}, {width, 0.0f, 0.0f}, {width, height, 0.0f}, {0.0f, height, 0.0f}};
    float xs[4];
    float ys[4];
    for (int i = 0; i < 4; ++i) {
        const Vec3 ndc = mvp.transformPoint(local[i]);
        xs[i] = static_cast<float>(viewport[0]) + (ndc.x + 1.0f) * 0.5f * static_cast<float>(viewport[2]);
        ys[i] = static_cast<float>(viewport[1]) + (ndc.y + 1.0f) * 0.5f * static_cast<float>(viewport[3]);
    }
    const float minX = std::min({xs[0], xs[1], xs[2], xs[3]});
    const float maxX = std::max({xs[0], xs[1], xs[2], xs[3]});
    const float minY = std::min({ys[0], ys[1], ys[2], ys[3]});
    const float maxY = std::max({ys[0], ys[1], ys[2], ys[3]});
    if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) || !std::isfinite(maxY))
        return placement;
    // A pixel belongs to the rectangle when its centre lies inside it.
    const float x0 = std::ceil(minX - 0.5f);
    const float x1 = std::ceil(maxX - 0.5f);
    const float y0 = std::ceil(minY - 0.5f);
    const float y1 = std::ceil(maxY - 0.5f);
    const auto vx0 = static_cast<float>(viewport[0]);
    const auto vy0 = static_cast<float>(viewport[1]);
    const float vx1 = vx0 + static_cast<float>(viewport[2]);
    const float vy1 = vy0 + static_cast<float>(viewport[3]);
    placement.onScreen = x1 > x0 && y1 > y0 && x1 > vx0 && x0 < vx1 && y1 > vy0 && y0 < vy1;
    if (!placement.onScreen)
        return placement;
    // The box is kept to the viewport, so it fits a GLint whatever the layout's size.
    const float bx0 = std::max(x0, vx0);
    const float by0 = std::max(y0, vy0);
    placement.box[0] = static_cast<GLint>(bx0);
    placement.box[1] = static_cast<GLint>(by0);
    placement.box[2] = static_cast<GLint>(std::min(x1, vx1) - bx0);
    placement.box[3] = static_cast<GLint>(std::min(y1, vy1) - by0);
    // Upright: each edge is vertical or horizontal (corners 0-1 and 2-3 share a y, or they
    // share an x when the rectangle is turned by a right angle).
    const bool straight =
        std::fabs(ys[0] - ys[1]) < uprightMargin && std::fabs(ys[2] - ys[3]) < uprightMargin &&
        std::fabs(xs[1] - xs[2]) < uprightMargin && std::fabs(xs[3] - xs[0]) < uprightMargin;
    const bool turned = std::fabs(xs[0] - xs[1]) < uprightMargin &&
                        std::fabs(xs[2] - xs[3]) < uprightMargin &&
                        std::fabs(ys[1] - ys[2]) < uprightMargin && std::fabs(ys[3] - ys[0]) < uprightMargin;
    placement.upright = (straight || turned) && !nearPixelCentre(minX) && !nearPixelCentre(maxX) &&
                        !nearPixelCentre(minY) && !nearPixelCentre(maxY);
    return placement;
}

void LayoutClipper::begin(Renderer* renderer, int32_t depth, const Placement& placement, bool scissorOnly)
{
    ++visitDepth;
    scissorOnly_ = scissorOnly;
    std::copy(placement.box, placement.box + 4, box_);
    group_.init(0, depth);
    renderer->addCommand(&group_);
    renderer->pushGroup(group_.queueId());
    beforeShape_.init(0, shapeDepth);
    renderer->addCommand(&beforeShape_);
    if (scissorOnly)
        openChildrenGroup(renderer); // no shape follows, so no afterShape either
}

void LayoutClipper::afterShape(Renderer* renderer, int32_t)
{
    afterShape_.init(0, shapeDepth);
    renderer->addCommand(&afterShape_);
    openChildrenGroup(renderer);
}

void LayoutClipper::openChildrenGroup(Renderer* renderer)
{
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

void LayoutClipper::enterScissorBox()
{
    ScissorBox box{box_[0], box_[1], box_[2], box_[3]};
    if (scissorBoxes.empty()) {
        // The outermost clipping layout: whatever scissor the frame had stays in force.
        scissorWasOn_ = glIsEnabled(GL_SCISSOR_TEST);
        glGetIntegerv(GL_SCISSOR_BOX, savedScissor_);
        if (scissorWasOn_)
            box = intersect(
                box, ScissorBox{savedScissor_[0], savedScissor_[1], savedScissor_[2], savedScissor_[3]});
        else
            gl::enable(GL_SCISSOR_TEST);
    } else {
        box = intersect(box, scissorBoxes.back());
    }
    scissorBoxes.push_back(box);
    glScissor(box.x, box.y, box.width, box.height);
}

void LayoutClipper::leaveScissorBox()
{
    if (scissorBoxes.empty())
        return;
    scissorBoxes.pop_back();
    if (!scissorBoxes.empty()) {
        const ScissorBox& outer = scissorBoxes.back();
        glScissor(outer.x, outer.y, outer.width, outer.height);
        return;
    }
    glScissor(savedScissor_[0], savedScissor_[1], savedScissor_[2], savedScissor_[3]);
    if (!scissorWasOn_)
        gl::disable(GL_SCISSOR_TEST);
}

void LayoutClipper::takeLevelAndPrepare()
{
    const int32_t level = ++stencilLayer;
    hadBit_ = level < usableLevels();
    if (!hadBit_) {
        // Only when the renderer's sort nested the commands deeper than the visit did. A
        // queued shape still draws, fully transparent; it must leave no depth either.
        warnTooDeep(level + 1);
        if (!scissorOnly_) {
            glGetBooleanv(GL_DEPTH_WRITEMASK, &savedDepthWriteMask_);
            glDepthMask(GL_FALSE);
        }
        return;
    }
    enterScissorBox();
    if (scissorOnly_)
        return; // the box is the whole clip: the level's bit stays as it is, unread

    glGetBooleanv(GL_DEPTH_WRITEMASK, &savedDepthWriteMask_);
    mask_ = 1u << level;
    maskAndBelow_ = mask_ | writtenBits;
    stencilTestWasOn_ = glIsEnabled(GL_STENCIL_TEST);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &savedWriteMask_);
    glGetIntegerv(GL_STENCIL_FUNC, &savedFunction_);
    glGetIntegerv(GL_STENCIL_REF, &savedReference_);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &savedValueMask_);
    glGetIntegerv(GL_STENCIL_FAIL, &savedFail_);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &savedDepthFail_);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &savedDepthPass_);

    const auto mask = static_cast<GLint>(mask_);
    if (!stencilTestWasOn_)
        gl::enable(GL_STENCIL_TEST);
    glStencilMask(mask_);
    glDepthMask(GL_FALSE);
    // This level's bit is zeroed inside the box, the only place anything of the layout can
    // draw: a bit left by an earlier layout of the same level must not let children through.
    GLint clearValue = 0;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &clearValue);
    if (clearValue != 0)
        glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    if (clearValue != 0)
        glClearStencil(clearValue);
    // Every fragment of the shape that follows fails and sets the bit where it covers.
    glStencilFunc(GL_NEVER, mask, mask_);
    glStencilOp(GL_REPLACE, GL_KEEP, GL_KEEP);
    writtenBits |= mask_;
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
        if (!scissorOnly_) {
            glStencilFunc(static_cast<GLenum>(savedFunction_), savedReference_,
                          static_cast<GLuint>(savedValueMask_));
            glStencilOp(static_cast<GLenum>(savedFail_), static_cast<GLenum>(savedDepthFail_),
                        static_cast<GLenum>(savedDepthPass_));
            glStencilMask(static_cast<GLuint>(savedWriteMask_));
            if (!stencilTestWasOn_)
                gl::disable(GL_STENCIL_TEST);
            writtenBits &= ~mask_;
        }
        leaveScissorBox();
    }
    --stencilLayer;
}

} // namespace vn::gui
