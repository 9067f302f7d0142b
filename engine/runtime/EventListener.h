// vn::EventListener: the base of the small callback holders that the EventDispatcher calls.
// A listener is registered either with a node (ordered by the scene's drawing order, topmost
// first) or with a non-zero fixed priority. The dispatcher retains it while registered; the
// caller keeps its own reference only if it retains it. A new listener is paused: the
// dispatcher resumes it when its node is (or enters) the running scene. Main thread only.
//
//     auto* l = EventListenerTouchOneByOne::create();
//     l->touchBegan = [](Touch* t, Event*) { return hits(t->location()); };
//     l->touchEnded = [](Touch*, Event*) { press(); };
//     l->setSwallows(true);
//     node->eventDispatcher()->addNodeListener(l, node);
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/runtime/Object.h"

namespace vn {

class Event;
class EventDispatcher;
class Node;

class EventListener : public Object {
public:
    // Kind numbers; touch one-by-one 1, all-at-once 2, keyboard 3 and acceleration 5 are fixed.
    enum class Type : int32_t {
        unknown = 0,
        touchOneByOne = 1,
        touchAllAtOnce = 2,
        keyboard = 3,
        mouse = 4,
        acceleration = 5,
        custom = 6,
    };

    using Callback = std::function<void(Event*)>;

    // True when the listener has the callbacks it needs; an incomplete listener is not
    // registered.
    virtual bool isComplete() const = 0;
    // A new autoreleased listener of the same class with copies of the callbacks,
    // unregistered and paused; null on failure.
    virtual EventListener* clone() const = 0;

    Type type() const { return type_; }
    // The group of listeners an event goes to (an event's kind or a custom event's name).
    const std::string& listenerId() const { return listenerId_; }

    bool isRegistered() const { return registered_; }
    bool isPaused() const { return paused_; }
    // 0: ordered by node; negative: before every node-ordered listener; positive: after.
    int32_t fixedPriority() const { return fixedPriority_; }
    // The node the listener belongs to (not retained); null for a fixed-priority listener.
    Node* node() const { return node_; }

protected:
    EventListener() = default;
    // Stores the kind, the group and the callback the dispatcher calls for every event.
    bool init(Type type, std::string listenerId, Callback onEvent);

    Callback onEvent_; // empty for touch listeners: the dispatcher calls their callbacks itself

private:
    friend class EventDispatcher;

    Type type_ = Type::unknown;
    std::string listenerId_;
    bool registered_ = false;
    bool waitingToBeAdded_ = false; // registered during a dispatch: not heard until inserted
    int32_t fixedPriority_ = 0;
    Node* node_ = nullptr; // not retained
    bool paused_ = true;
};

} // namespace vn
