/*
 * Maps design units to frame points and turns raw pointer input into touch events.
 * setDesignResolutionSize derives the two scales and viewPortRect_ from the frame size, so the
 * frame size has to be set first; the viewport, scissor and touch conversions all read that
 * result. A touch takes a slot when it begins and keeps it until it ends or is cancelled. Its
 * state is spread over usedSlots_, touches_ and slotByTouchId_, which must change together.
 * Finished events go to the director's dispatcher.
 */
#include "engine/desktop/EGLViewProtocol.h"

#include <GL/glew.h>

#include <cmath>

#include "engine/desktop/EGLView.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/EventDispatcher.h"
#include "engine/runtime/Log.h"

namespace vn {

EGLViewProtocol::~EGLViewProtocol() = default;

void EGLViewProtocol::setFrameSize(float width, float height)
{
    // The scales and viewPortRect_ keep their old values here; setDesignResolutionSize has to run
    // afterwards to fit them to the new frame.
    frameSize_ = Size(width, height);
    designResolutionSize_ = frameSize_;
}

Size EGLViewProtocol::visibleSize() const
{
    // Cover lets the design area overhang the frame, so only the part inside the frame counts. A
    // 900 x 640 frame with a 480 x 320 design has scale 2, which leaves 450 x 320 visible.
    if (resolutionPolicy_ == ResolutionPolicy::Cover)
        return Size(frameSize_.width / scaleX_, frameSize_.height / scaleY_);
    return designResolutionSize_;
}

Point EGLViewProtocol::visibleOrigin() const
{
    // Half of the overhang on each axis: in the 480 x 320 example, (480 - 450) / 2 = 15 units are
    // cut off at the left and none at the bottom.
    if (resolutionPolicy_ == ResolutionPolicy::Cover)
        return Point((designResolutionSize_.width - frameSize_.width / scaleX_) / 2.0f,
                     (designResolutionSize_.height - frameSize_.height / scaleY_) / 2.0f);
    return Point::zero;
}

void EGLViewProtocol::setDesignResolutionSize(float width, float height, ResolutionPolicy policy)
{
    // Both sides are divisors below; on a zero the previous resolution, scales and policy stay in
    // force.
    if (width == 0.0f || height == 0.0f) {
        engineLog("EGLView: design resolution %g x %g ignored, neither side may be 0", width, height);
        return;
    }

    designResolutionSize_ = Size(width, height);
    scaleX_ = frameSize_.width / width;
    scaleY_ = frameSize_.height / height;

    // For a 900 x 640 frame and a 480 x 320 design the raw scales are 1.875 and 2. Cover takes 2
    // for both, Contain 1.875, while Stretch and Unset keep the two apart.
    switch (policy) {
    case ResolutionPolicy::Cover:
        scaleX_ = scaleY_ = std::fmax(scaleX_, scaleY_);
        break;
    case ResolutionPolicy::Contain:
        scaleX_ = scaleY_ = std::fmin(scaleX_, scaleY_);
        break;
    case ResolutionPolicy::FixHeight:
        scaleX_ = scaleY_;
        // The design width gives way to the frame's shape: 900 / 2 = 450 replaces 480. Rounding up
        // keeps the view from falling short of the frame's edge.
        designResolutionSize_.width = std::ceil(frameSize_.width / scaleX_);
        break;
    case ResolutionPolicy::FixWidth:
        scaleY_ = scaleX_;
        designResolutionSize_.height = std::ceil(frameSize_.height / scaleY_);
        break;
    case ResolutionPolicy::Stretch:
    case ResolutionPolicy::Unset:
        break;
    }

    const float viewWidth = designResolutionSize_.width * scaleX_;
    const float viewHeight = designResolutionSize_.height * scaleY_;
    // Centres the view in the frame. The origin turns negative when the view is larger: Cover's
    // 960 x 640 view in a 900 x 640 frame starts at x = -30, while Contain's 900 x 600 view starts
    // at y = 20.
    viewPortRect_ = Rect((frameSize_.width - viewWidth) / 2.0f, (frameSize_.height - viewHeight) / 2.0f,
                         viewWidth, viewHeight);
    resolutionPolicy_ = policy;

    // Only the director's own view decides its window size.
    if (Director::exists()) {
        Director* director = Director::instance();
        if (director->glView() && static_cast<EGLViewProtocol*>(director->glView()) == this)
            director->onDesignResolutionChanged();
    }
}

void EGLViewProtocol::setViewPortInPoints(float x, float y, float width, float height)
{
    // Only positions get the view's origin added; sizes are just scaled. The casts drop fractions
    // towards zero.
    glViewport(static_cast<GLint>(x * scaleX_ + viewPortRect_.origin.x),
               static_cast<GLint>(y * scaleY_ + viewPortRect_.origin.y),
               static_cast<GLsizei>(width * scaleX_), static_cast<GLsizei>(height * scaleY_));
}

void EGLViewProtocol::setScissorInPoints(float x, float y, float width, float height)
{
    glScissor(static_cast<GLint>(x * scaleX_ + viewPortRect_.origin.x),
              static_cast<GLint>(y * scaleY_ + viewPortRect_.origin.y), static_cast<GLsizei>(width * scaleX_),
              static_cast<GLsizei>(height * scaleY_));
}

bool EGLViewProtocol::isScissorEnabled() const
{
    return glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
}

Rect EGLViewProtocol::scissorRect() const
{
    GLfloat box[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetFloatv(GL_SCISSOR_BOX, box);
    // Inverse of setScissorInPoints, except for the fractions lost there when the box was cut to
    // whole pixels.
    return Rect((box[0] - viewPortRect_.origin.x) / scaleX_, (box[1] - viewPortRect_.origin.y) / scaleY_,
                box[2] / scaleX_, box[3] / scaleY_);
}

Touch* EGLViewProtocol::touchInSlot(int slot) const
{
    // The pointer is borrowed from the slot, which drops its reference when the touch ends; an
    // empty slot or a number out of range gives null.
    return slot >= 0 && slot < maxTouches ? touches_[slot].get() : nullptr;
}

int EGLViewProtocol::activeTouchCount() const
{
    return static_cast<int>(slotByTouchId_.size());
}

Point EGLViewProtocol::toDesignPoint(float x, float y) const
{
    return Point((x - viewPortRect_.origin.x) / scaleX_, (y - viewPortRect_.origin.y) / scaleY_);
}

int EGLViewProtocol::takeFreeSlot()
{
    // The lowest clear bit wins: with slots 0 and 2 taken (mask 101 in binary) slot 1 is returned
    // and the mask becomes 111.
    for (int slot = 0; slot < maxTouches; ++slot) {
        if (!(usedSlots_ & (1u << slot))) {
            usedSlots_ |= 1u << slot;
            return slot;
        }
    }
    return -1;
}

void EGLViewProtocol::handleTouchesBegin(int count, const intptr_t ids[], const float xs[], const float ys[])
{
    std::vector<Touch*> began;
    for (int i = 0; i < count; ++i) {
        // A second begin for an id still held is skipped, so the running touch keeps its slot and
        // position.
        if (slotByTouchId_.count(ids[i]))
            continue;
        const int slot = takeFreeSlot();
        if (slot < 0)
            continue; // all five slots busy: this touch is ignored
        Touch* touch = Touch::create();
        if (!touch) {
            // No id maps to this slot yet, so no later end or cancel could give the bit back.
            usedSlots_ &= ~(1u << slot);
            continue;
        }
        const Point p = toDesignPoint(xs[i], ys[i]);
        touch->setTouchInfo(slot, p.x, p.y);
        touches_[slot] = touch;
        slotByTouchId_[ids[i]] = slot;
        began.push_back(touch);
    }
    // No event goes out when every touch was a duplicate or found no slot.
    if (began.empty())
        return;

    EventTouch event;
    event.setEventCode(EventTouch::EventCode::began);
    event.setTouches(began);
    dispatchToDirector(&event);
}

void EGLViewProtocol::handleTouchesMove(int count, const intptr_t ids[], const float xs[], const float ys[])
{
    updateTouches(EventTouch::EventCode::moved, false, count, ids, xs, ys);
}

void EGLViewProtocol::handleTouchesEnd(int count, const intptr_t ids[], const float xs[], const float ys[])
{
    updateTouches(EventTouch::EventCode::ended, true, count, ids, xs, ys);
}

void EGLViewProtocol::handleTouchesCancel(int count, const intptr_t ids[], const float xs[], const float ys[])
{
    updateTouches(EventTouch::EventCode::cancelled, true, count, ids, xs, ys);
}

// Shared path of move, end and cancel: looks up each id's slot, updates its touch and sends one
// event for the whole batch. With releasing set, the slots are already free when listeners run, so
// a touch begun from a listener can reuse them.
void EGLViewProtocol::updateTouches(EventTouch::EventCode code, bool releasing, int count,
                                    const intptr_t ids[], const float xs[], const float ys[])
{
    std::vector<Touch*> touches;
    // Freed slots give their reference here, so the touches outlive the dispatch.
    std::vector<RefPtr<Touch>> released;
    for (int i = 0; i < count; ++i) {
        auto found = slotByTouchId_.find(ids[i]);
        // Ids with no open touch are skipped, such as the release of a press that was never begun.
        if (found == slotByTouchId_.end())
            continue;
        const int slot = found->second;
        RefPtr<Touch>& entry = touches_[slot];
        if (!entry)
            return; // the tables disagree: dispatch nothing
        const Point p = toDesignPoint(xs[i], ys[i]);
        entry->setTouchInfo(slot, p.x, p.y);
        // The raw pointer has to be read before the move below, which empties entry.
        touches.push_back(entry.get());
        if (releasing) {
            released.push_back(std::move(entry));
            usedSlots_ &= ~(1u << slot);
            slotByTouchId_.erase(found);
        }
    }
    if (touches.empty())
        return;

    EventTouch event;
    event.setEventCode(code);
    event.setTouches(touches);
    dispatchToDirector(&event);
}

void EGLViewProtocol::dispatchToDirector(Event* event)
{
    // Asking for the instance would create a director, so its existence is tested first and the
    // event is dropped without one. Events built in this class live on the caller's stack and are
    // gone once the dispatch returns.
    if (!Director::exists())
        return;
    if (EventDispatcher* dispatcher = Director::instance()->eventDispatcher())
        dispatcher->dispatch(event);
}

} // namespace vn
