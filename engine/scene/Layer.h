// vn::Layer: a full-window node that switches touch, keyboard and accelerometer input on
// and off for itself by making listeners and registering them with its event dispatcher
// for this node. The listeners are heard only while the layer is in the running scene (the
// dispatcher pauses them otherwise), so input may be enabled before the layer is added.
// The title menu, the simulation layer and menus derive from it. Main thread only.
//
//     class Board : public vn::Layer {
//         bool handleTouchBegin(vn::Touch* t, vn::Event*) override { return hit(t); }
//     };
//     board->setTouchMode(Layer::touchOneByOne);   // swallowing by default
//     board->enableTouch(true);
//     board->enableKeyboard(true);                  // handleKeyDown / handleKeyUp
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/runtime/EventAcceleration.h"
#include "engine/runtime/EventKeyboard.h"
#include "engine/scene/Node.h"

namespace vn {

class Event;
class EventListener;
class Touch;

class Layer : public Node {
public:
    static constexpr int32_t touchAllAtOnce = 0;
    static constexpr int32_t touchOneByOne = 1; // any non-zero mode

    static Layer* create(); // autoreleased; null when init fails

    ~Layer() override;

    // Content size = the director's window size; false without a director.
    bool init() override;
    // "<Layer | Tag = %d>"
    std::string describe() const override;

    // One-by-one handlers (touch mode non-zero); began claims the touch by answering true.
    virtual bool handleTouchBegin(Touch* touch, Event* event);
    virtual void handleTouchMove(Touch* touch, Event* event);
    virtual void handleTouchEnd(Touch* touch, Event* event);
    virtual void handleTouchCancel(Touch* touch, Event* event);
    // All-at-once handlers (touch mode 0).
    virtual void handleTouchesBegin(const std::vector<Touch*>& touches, Event* event);
    virtual void handleTouchesMove(const std::vector<Touch*>& touches, Event* event);
    virtual void handleTouchesEnd(const std::vector<Touch*>& touches, Event* event);
    virtual void handleTouchesCancel(const std::vector<Touch*>& touches, Event* event);

    virtual void handleAcceleration(Acceleration* acceleration, Event* event);

    // Changing the mode or the swallowing of an enabled layer replaces its listener.
    virtual void setTouchMode(int32_t mode);
    virtual int32_t currentTouchMode() const { return touchMode_; }
    virtual void setSwallowsTouches(bool swallows);
    virtual bool isSwallowingTouches() const { return swallowsTouches_; }
    virtual bool isAccelerometerEnabled() const { return accelerometerEnabled_; }
    virtual void enableAccelerometer(bool enabled);
    virtual void setAccelerometerInterval(double) {} // no accelerometer on the desktop
    virtual bool isKeyboardEnabled() const { return keyboardEnabled_; }
    virtual void enableKeyboard(bool enabled);

    virtual void handleKeyDown(EventKeyboard::KeyCode keyCode, Event* event);
    virtual void handleKeyUp(EventKeyboard::KeyCode keyCode, Event* event);

    virtual bool isKeypadEnabled() const { return keyboardEnabled_; }
    virtual void enableKeypad(bool enabled) { enableKeyboard(enabled); }

    void enableTouch(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }

    // The listeners this layer registered, or null.
    EventListener* touchListener() const { return touchListener_.get(); }
    EventListener* keyboardListener() const { return keyboardListener_.get(); }
    EventListener* accelerationListener() const { return accelerationListener_.get(); }

protected:
    template <class U, class Init> friend U* createAutoreleased(Init);
    Layer();

private:
    void dropListener(RefPtr<EventListener>& listener);
    void registerListener(RefPtr<EventListener>& slot, EventListener* listener);

    bool touchEnabled_ = false;
    bool accelerometerEnabled_ = false;
    bool keyboardEnabled_ = false;
    // Retained here as well as by the dispatcher, so that a dispatcher that dropped them on
    // its own (a new dispatcher, removeAllListeners) never leaves a dangling pointer.
    RefPtr<EventListener> touchListener_;
    RefPtr<EventListener> keyboardListener_;
    RefPtr<EventListener> accelerationListener_;
    int32_t touchMode_ = touchAllAtOnce;
    bool swallowsTouches_ = true;
};

} // namespace vn
