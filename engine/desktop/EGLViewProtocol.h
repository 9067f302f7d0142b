// vn::EGLViewProtocol: what every GL view shares: the window's size in points, the design
// resolution that scenes are laid out in and how it maps onto the window (scales and the
// viewport rectangle), the viewport and scissor in design units, and the bookkeeping of up
// to five touches, which it turns into touch events for the director's event dispatcher.
// vn::EGLView (EGLView.h) is the one kind created. Not reference-counted: the program owns
// its view as an automatic object. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/runtime/EventTouch.h"
#include "engine/runtime/Object.h"
#include "engine/runtime/Touch.h"
#include "engine/runtime/Types.h"

namespace vn {

class Event;

// How the design resolution is fitted to the window; the numbers are fixed.
enum class ResolutionPolicy : int32_t {
    Stretch = 0,   // each axis scaled on its own: the design fills the window, distorted
    Cover = 1,     // one scale, the larger: fills the window, the overflow is cut off
    Contain = 2,   // one scale, the smaller: all of the design shows, with borders
    FixHeight = 3, // the height fits; the design width follows the window's shape
    FixWidth = 4,  // the width fits; the design height follows the window's shape
    Unset = 5,     // no design resolution was set: design size = frame size, scale 1
};

class EGLViewProtocol {
public:
    static constexpr int maxTouches = 5; // slots of the touch table; more touches are ignored

    EGLViewProtocol() = default;
    virtual ~EGLViewProtocol();
    EGLViewProtocol(const EGLViewProtocol&) = delete;
    EGLViewProtocol& operator=(const EGLViewProtocol&) = delete;

    // Asks the window to close.
    virtual void end() = 0;
    // True once the window (and so the GL context) exists.
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    virtual void setIMEKeyboardState(bool open) = 0;
    // Nothing here: the application loop polls the window after each frame.
    virtual void pollInputEvents() {}

    virtual Size frameSize() const { return frameSize_; }
    // Sets the frame size and makes it the design resolution too.
    virtual void setFrameSize(float width, float height);

    // The part of the design resolution that is on screen: with Cover it is smaller than
    // the design and centred on it; otherwise the whole design from (0, 0).
    virtual Size visibleSize() const;
    virtual Point visibleOrigin() const;

    // Fits a width x height design onto the frame by the policy (a zero side: nothing, with
    // a log line). When this view is the director's, the director takes the new size,
    // rebuilds its statistics labels and sets its GL defaults again.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    virtual Size designResolutionSize() const { return designResolutionSize_; }

    // x, y, width, height in design units; converted through the scales and the viewport
    // rectangle into the GL viewport / scissor box (integers, truncated).
    virtual void setViewPortInPoints(float x, float y, float width, float height);
    virtual void setScissorInPoints(float x, float y, float width, float height);
    virtual bool isScissorEnabled() const;
    // The current GL scissor box in design units.
    virtual Rect scissorRect() const;

    virtual void setViewName(const std::string& name) { viewName_ = name; }
    const std::string& viewName() const { return viewName_; }

    // Parallel arrays of platform touch ids and positions in frame units (origin top left,
    // y down). Begin gives each new id the lowest free slot 0..4 (an id with no free slot is
    // ignored) and dispatches began for the new touches; move, end and cancel update the
    // touches of known ids and dispatch their code; end and cancel free the slots.
    virtual void handleTouchesBegin(int count, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void handleTouchesMove(int count, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void handleTouchesEnd(int count, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void handleTouchesCancel(int count, const intptr_t ids[], const float xs[], const float ys[]);

    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    // In frame units; the zero rectangle until a design resolution is set.
    const Rect& viewPortRect() const { return viewPortRect_; }
    ResolutionPolicy resolutionPolicy() const { return resolutionPolicy_; }

    // The touch in slot 0..4, or null when the slot is free.
    Touch* touchInSlot(int slot) const;
    int activeTouchCount() const;

protected:
    // Hands the event to the director's dispatcher; dropped while no director exists.
    void dispatchToDirector(Event* event);
    // Frame units (y down) to design units (y down).
    Point toDesignPoint(float x, float y) const;

    Size frameSize_;
    Size designResolutionSize_;
    Rect viewPortRect_;
    std::string viewName_;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    ResolutionPolicy resolutionPolicy_ = ResolutionPolicy::Unset;

private:
    // Move, end and cancel share the walk; releasing frees the slots of the touches found.
    void updateTouches(EventTouch::EventCode code, bool releasing, int count, const intptr_t ids[],
                       const float xs[], const float ys[]);
    int takeFreeSlot();

    RefPtr<Touch> touches_[maxTouches];
    uint32_t usedSlots_ = 0;                // bit i set while slot i holds a touch
    std::map<intptr_t, int> slotByTouchId_; // platform touch id -> slot
};

} // namespace vn
