/*
 * Switches a node's touch, keyboard and accelerometer input on and off. For each kind the layer
 * keeps a flag and a slot with the registered listener; an enable method compares the flag,
 * empties the slot or fills it with a new listener, and registers that for this node. The
 * listener's callbacks forward to the virtual handlers, which do nothing here except that a
 * beginning touch is claimed, so subclasses override the ones they need. A change of touch mode or
 * swallowing goes back through enableTouch to build a fresh listener.
 */
#include "engine/scene/Layer.h"

#include "engine/runtime/Director.h"
#include "engine/runtime/EventDispatcher.h"
#include "engine/runtime/EventListenerAcceleration.h"
#include "engine/runtime/EventListenerKeyboard.h"
#include "engine/runtime/EventListenerTouchAllAtOnce.h"
#include "engine/runtime/EventListenerTouchOneByOne.h"
#include "engine/runtime/Log.h"

namespace vn {

Layer* Layer::create()
{
    return createAutoreleased<Layer>([](Layer* layer) { return layer->init(); });
}

Layer::Layer()
{
    // The centre anchor is stored but ignored for placement, so a layer's position is that of its
    // corner.
    setAnchor(Point(0.5f, 0.5f));
    setAnchorIgnored(true);
}

Layer::~Layer() = default; // the node's destructor removes the listeners from the dispatcher

bool Layer::init()
{
    if (!Director::exists()) {
        engineLog("Layer: init needs a director");
        return false;
    }
    setContentSize(Director::instance()->winSize());
    return true;
}

std::string Layer::describe() const
{
    return formatString("<Layer | Tag = %d>", tag());
}

// Claims each touch it is offered. A subclass in one-by-one mode that wants only some touches must
// override this and answer false for the rest.
bool Layer::handleTouchBegin(Touch*, Event*)
{
    return true;
}
void Layer::handleTouchMove(Touch*, Event*) {}
void Layer::handleTouchEnd(Touch*, Event*) {}
void Layer::handleTouchCancel(Touch*, Event*) {}
void Layer::handleTouchesBegin(const std::vector<Touch*>&, Event*) {}
void Layer::handleTouchesMove(const std::vector<Touch*>&, Event*) {}
void Layer::handleTouchesEnd(const std::vector<Touch*>&, Event*) {}
void Layer::handleTouchesCancel(const std::vector<Touch*>&, Event*) {}
void Layer::handleAcceleration(Acceleration*, Event*) {}
void Layer::handleKeyDown(EventKeyboard::KeyCode, Event*) {}
void Layer::handleKeyUp(EventKeyboard::KeyCode, Event*) {}

// Takes the slot by reference and leaves it empty. The listener is removed from the dispatcher
// while the slot still holds its reference, so it stays alive through the removal; with no
// dispatcher it is just released.
void Layer::dropListener(RefPtr<EventListener>& listener)
{
    if (!listener)
        return;
    if (EventDispatcher* dispatcher = eventDispatcher())
        dispatcher->removeListener(listener.get());
    listener.reset();
}

// Fills the slot only after the listener has been registered. On failure it logs the reason and
// leaves the slot as it was. The enable methods pass on a null listener on purpose, so that this
// one place reports it.
void Layer::registerListener(RefPtr<EventListener>& slot, EventListener* listener)
{
    EventDispatcher* dispatcher = eventDispatcher();
    if (!listener || !dispatcher) {
        engineLog("Layer: no listener registered (tag %d): %s", tag(),
                  listener ? "the layer has no event dispatcher" : "the listener could not be made");
        return;
    }
    dispatcher->addNodeListener(listener, this);
    slot = listener;
}

// The flag is the guard: a call with the current value returns at once, so repeated calls never
// register a second listener.
void Layer::enableTouch(bool enabled)
{
    if (enabled == touchEnabled_)
        return;
    touchEnabled_ = enabled;
    if (!enabled) {
        dropListener(touchListener_);
        return;
    }
    // A listener still in the slot would be kept with its old mode and swallowing, which is why
    // setTouchMode and setSwallowsTouches empty the slot before they call this.
    if (touchListener_)
        return;
    if (touchMode_ != touchAllAtOnce) {
        EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
        if (listener) {
            // Swallowing reaches the one-by-one listener only; in mode 0 the setting is just
            // stored until the mode changes.
            listener->setSwallows(swallowsTouches_);
            // The callbacks hold a plain this: a counted reference would form a cycle, as the
            // layer itself retains the listener. They call virtual methods, so a subclass's
            // override runs.
            listener->touchBegan = [this](Touch* t, Event* e) { return handleTouchBegin(t, e); };
            listener->touchMoved = [this](Touch* t, Event* e) { handleTouchMove(t, e); };
            listener->touchEnded = [this](Touch* t, Event* e) { handleTouchEnd(t, e); };
            listener->touchCancelled = [this](Touch* t, Event* e) { handleTouchCancel(t, e); };
        }
        registerListener(touchListener_, listener);
    } else {
        EventListenerTouchAllAtOnce* listener = EventListenerTouchAllAtOnce::create();
        if (listener) {
            listener->touchesBegan = [this](const std::vector<Touch*>& t, Event* e) {
                handleTouchesBegin(t, e);
            };
            listener->touchesMoved = [this](const std::vector<Touch*>& t, Event* e) {
                handleTouchesMove(t, e);
            };
            listener->touchesEnded = [this](const std::vector<Touch*>& t, Event* e) {
                handleTouchesEnd(t, e);
            };
            listener->touchesCancelled = [this](const std::vector<Touch*>& t, Event* e) {
                handleTouchesCancel(t, e);
            };
        }
        registerListener(touchListener_, listener);
    }
}

void Layer::setTouchMode(int32_t mode)
{
    if (mode == touchMode_)
        return;
    touchMode_ = mode;
    if (touchEnabled_) {
        // Clearing the flag gets enableTouch(true) past its check for an unchanged value. While
        // touch is off, the new mode is only stored and takes effect at the next enabling.
        touchEnabled_ = false;
        dropListener(touchListener_);
        enableTouch(true); // a listener of the new shape
    }
}

void Layer::setSwallowsTouches(bool swallows)
{
    if (swallows == swallowsTouches_)
        return;
    swallowsTouches_ = swallows;
    if (touchEnabled_) {
        // The same forced rebuild as in setTouchMode, because a listener is given its swallowing
        // only when it is made.
        touchEnabled_ = false;
        dropListener(touchListener_);
        enableTouch(true);
    }
}

void Layer::enableKeyboard(bool enabled)
{
    if (enabled == keyboardEnabled_)
        return;
    keyboardEnabled_ = enabled;
    // Dropped when enabling too, so that a listener left in the slot cannot stay registered beside
    // the new one.
    dropListener(keyboardListener_);
    if (!enabled)
        return;
    EventListenerKeyboard* listener = EventListenerKeyboard::create();
    if (listener) {
        listener->keyPressed = [this](EventKeyboard::KeyCode code, Event* e) { handleKeyDown(code, e); };
        listener->keyReleased = [this](EventKeyboard::KeyCode code, Event* e) { handleKeyUp(code, e); };
    }
    registerListener(keyboardListener_, listener);
}

void Layer::enableAccelerometer(bool enabled)
{
    if (enabled == accelerometerEnabled_)
        return;
    accelerometerEnabled_ = enabled;
    // Emptied in both directions, as for the keyboard.
    dropListener(accelerationListener_);
    if (!enabled)
        return;
    EventListenerAcceleration* listener = EventListenerAcceleration::create();
    if (listener)
        listener->accelerated = [this](Acceleration* a, Event* e) { handleAcceleration(a, e); };
    registerListener(accelerationListener_, listener);
}

} // namespace vn
